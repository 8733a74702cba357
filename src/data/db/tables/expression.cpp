/*
 * Holds an SQL fragment as a flat list of parts, each either literal text or a bound argument. The
 * operators and helpers only concatenate such lists, and no placeholder has a number until
 * render() walks the parts, writing the text and the argument list together. The same fragment can
 * therefore be used in several statements, since its numbers depend on where it is rendered.
 */
#include "data/db/tables/expression.h"

Expression Expression::sql(const QString &text)
{
    Expression e;
    e.parts_.append({text, std::nullopt});
    return e;
}

Expression Expression::argument(const SqlValue &value)
{
    Expression e;
    e.parts_.append({QString(), value});
    return e;
}

Expression &Expression::operator+=(const Expression &other)
{
    parts_ += other.parts_;
    return *this;
}

static Expression parenthesised(const Expression &e)
{
    return Expression::sql(QStringLiteral("(")) + e + Expression::sql(QStringLiteral(")"));
}

// An empty side gives back the other one bare, so a condition can grow from an empty Expression.
// Otherwise both sides are parenthesised, which keeps the grouping: a && (b || c) becomes (a) AND
// ((b) OR (c)).
static Expression joined(const Expression &a, const QString &op, const Expression &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return parenthesised(a) + Expression::sql(op) + parenthesised(b);
}

Expression operator&&(const Expression &a, const Expression &b)
{
    return joined(a, QStringLiteral(" AND "), b);
}

Expression operator||(const Expression &a, const Expression &b)
{
    return joined(a, QStringLiteral(" OR "), b);
}

Expression operator!(const Expression &a)
{
    return Expression::sql(QStringLiteral("NOT ")) + parenthesised(a);
}

void Expression::render(QString &sql, SqlArgs &args) const
{
    for (const Part &part : parts_) {
        if (part.argument) {
            // Appended before the text is written, so size() is already this argument's number,
            // counted from 1: with two arguments in `args`, the next is ?3.
            args.append(*part.argument);
            sql += QLatin1Char('?') + QString::number(args.size());
        } else {
            sql += part.sql;
        }
    }
}

namespace expression_detail {

Expression binary(const Expression &left, const char16_t *op, const Expression &right)
{
    return left + Expression::sql(QLatin1Char(' ') + QString::fromUtf16(op) + QLatin1Char(' '))
        + right;
}

// For an empty list the constant replaces `left` altogether, so even a NULL column passes NOT IN.
Expression inList(const Expression &left, const SqlArgs &values, bool negate)
{
    // An empty list matches nothing (and NOT IN of it everything), as in SQL.
    if (values.isEmpty())
        return Expression::sql(negate ? QStringLiteral("1") : QStringLiteral("0"));
    Expression e
        = left + Expression::sql(negate ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            e += Expression::sql(QStringLiteral(", "));
        e += Expression::argument(values.at(i));
    }
    return e + Expression::sql(QStringLiteral(")"));
}

Expression between(const Expression &subject, const SqlValue &low, const SqlValue &high)
{
    return subject + Expression::sql(QStringLiteral(" BETWEEN ")) + Expression::argument(low)
        + Expression::sql(QStringLiteral(" AND ")) + Expression::argument(high);
}

// `op` brings its own leading space, unlike in binary().
Expression postfix(const Expression &subject, const char16_t *op)
{
    return subject + Expression::sql(QString::fromUtf16(op));
}

Expression call(const char16_t *function, const Expression &argument)
{
    return Expression::sql(QString::fromUtf16(function) + QLatin1Char('(')) + argument
        + Expression::sql(QStringLiteral(")"));
}

} // namespace expression_detail

TypedExpression<qint64> countAll()
{
    return TypedExpression<qint64>(Expression::sql(QStringLiteral("COUNT(*)")));
}
