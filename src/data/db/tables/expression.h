#pragma once

#include "data/db/sql_value.h"
#include "data/db/tables/sql_conversion.h"
#include "data/db/tables/table_schema.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>

// Pieces of SQL that the typed statements are built from. An expression is text in which
// every value is a bound argument: values never enter the SQL text, and identifiers come
// only from table descriptors.
class Expression
{
public:
    Expression() = default; // empty: no condition

    static Expression sql(const QString &text);
    static Expression argument(const SqlValue &value);

    bool isEmpty() const { return parts_.isEmpty(); }

    Expression &operator+=(const Expression &other);
    friend Expression operator+(Expression a, const Expression &b) { return a += b; }

    friend Expression operator&&(const Expression &a, const Expression &b);
    friend Expression operator||(const Expression &a, const Expression &b);
    friend Expression operator!(const Expression &a);

    // Each argument appended as ?n, numbered after the arguments already in `args`.
    void render(QString &sql, SqlArgs &args) const;

    friend bool operator==(const Expression &, const Expression &) = default;

private:
    struct Part
    {
        QString sql;
        std::optional<SqlValue> argument;
        friend bool operator==(const Part &, const Part &) = default;
    };
    QList<Part> parts_;
};

// An expression whose result is read as R (a field type: std::optional<T> when it may be NULL).
template<class R> class TypedExpression
{
public:
    TypedExpression() = default;
    explicit TypedExpression(Expression expression)
        : expression_(std::move(expression))
    { }

    const Expression &expression() const { return expression_; }
    R read(const SqlValue &stored, const QString &name) const
    {
        return fromSqlValue<R>(stored, name);
    }

private:
    Expression expression_;
};

template<class T> struct ValueTypeOf
{
    using type = T;
};
template<class T> struct ValueTypeOf<std::optional<T>>
{
    using type = T;
};

// One ordering term of ORDER BY.
struct OrderingTerm
{
    Expression expression;
    bool descending = false;
};

namespace expression_detail {
Expression binary(const Expression &left, const char16_t *op, const Expression &right);
Expression inList(const Expression &left, const SqlArgs &values, bool negate);
Expression between(const Expression &subject, const SqlValue &low, const SqlValue &high);
Expression postfix(const Expression &subject, const char16_t *op);
Expression call(const char16_t *function, const Expression &argument);
} // namespace expression_detail

// A column of a table, as statements refer to it: "alias"."name". F is the field type, so a
// nullable column is a Column<std::optional<T>>; comparisons take the value type T.
template<class F> class Column : public TypedExpression<F>
{
public:
    using ValueType = typename ValueTypeOf<F>::type;

    Column(const QString &alias, const ColumnSpec &spec)
        : TypedExpression<F>(
            Expression::sql(quoteIdentifier(alias) + QLatin1Char('.') + quoteIdentifier(spec.name)))
        , spec_(&spec)
    { }

    const ColumnSpec &spec() const { return *spec_; }
    const QString &name() const { return spec_->name; }

    Expression equals(const ValueType &v) const { return compare(u"=", v); }
    Expression notEquals(const ValueType &v) const { return compare(u"<>", v); }
    Expression isSmallerThan(const ValueType &v) const { return compare(u"<", v); }
    Expression isSmallerOrEqual(const ValueType &v) const { return compare(u"<=", v); }
    Expression isBiggerThan(const ValueType &v) const { return compare(u">", v); }
    Expression isBiggerOrEqual(const ValueType &v) const { return compare(u">=", v); }
    // Both ends belong to the range.
    Expression isBetween(const ValueType &low, const ValueType &high) const
    {
        return expression_detail::between(this->expression(), toSqlValue(low), toSqlValue(high));
    }
    Expression isIn(const QList<ValueType> &values) const { return in(values, false); }
    Expression isNotIn(const QList<ValueType> &values) const { return in(values, true); }
    Expression isNull() const
    {
        return expression_detail::postfix(this->expression(), u" IS NULL");
    }
    Expression isNotNull() const
    {
        return expression_detail::postfix(this->expression(), u" IS NOT NULL");
    }

    // Comparisons with another column, as join conditions use them.
    template<class G> Expression equalsColumn(const Column<G> &other) const
    {
        return expression_detail::binary(this->expression(), u"=", other.expression());
    }

    OrderingTerm asc() const { return {this->expression(), false}; }
    OrderingTerm desc() const { return {this->expression(), true}; }

    // Aggregates. COUNT of no rows is 0; MAX and SUM of no rows are none.
    TypedExpression<qint64> count() const
    {
        return TypedExpression<qint64>(expression_detail::call(u"COUNT", this->expression()));
    }
    TypedExpression<std::optional<ValueType>> max() const
    {
        return TypedExpression<std::optional<ValueType>>(
            expression_detail::call(u"MAX", this->expression()));
    }
    TypedExpression<std::optional<ValueType>> min() const
    {
        return TypedExpression<std::optional<ValueType>>(
            expression_detail::call(u"MIN", this->expression()));
    }
    TypedExpression<std::optional<qint64>> sum() const requires std::is_same_v<ValueType, qint64>
    {
        return TypedExpression<std::optional<qint64>>(
            expression_detail::call(u"SUM", this->expression()));
    }

private:
    Expression compare(const char16_t *op, const ValueType &v) const
    {
        return expression_detail::binary(
            this->expression(), op, Expression::argument(toSqlValue(v)));
    }
    Expression in(const QList<ValueType> &values, bool negate) const
    {
        SqlArgs stored;
        for (const ValueType &v : values)
            stored.append(toSqlValue(v));
        return expression_detail::inList(this->expression(), stored, negate);
    }

    const ColumnSpec *spec_;
};

// COUNT(*): the number of rows, 0 for none.
TypedExpression<qint64> countAll();
