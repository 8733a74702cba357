#pragma once

#include "data/db/sql_value.h"
#include "data/db/tables/data_errors.h"
#include "data/db/tables/expression.h"
#include "data/db/tables/table.h"
#include "data/db/tables/table_descriptor.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

// One row of a joined select: each selected table is read through its prefixed result
// columns ("orders.id"), each added expression by itself.
class JoinedRow
{
public:
    JoinedRow(SqlRow row, std::shared_ptr<const QList<Expression>> expressions)
        : row_(std::move(row))
        , expressions_(std::move(expressions))
    { }

    // The row of `table`. Throws RowReadError when the select did not include its columns, or
    // when it has none here (an unmatched outer join).
    template<class Def> typename Def::Row readTable(const Table<Def> &table) const
    {
        return table.readRow(row_, table.alias());
    }

    // The row of `table`, or none when an outer join matched no row of it.
    template<class Def>
    std::optional<typename Def::Row> readTableOrNull(const Table<Def> &table) const
    {
        if (!hasRowOf(table))
            return std::nullopt;
        return table.readRow(row_, table.alias());
    }

    // The value of an expression that was added to the select.
    template<class R> R read(const TypedExpression<R> &expression) const
    {
        const QString name = resultName(expression.expression());
        return expression.read(valueOf(name), name);
    }

    const SqlRow &raw() const { return row_; }

private:
    bool hasRowOf(const TableDescriptor &table) const;
    QString resultName(const Expression &expression) const;
    SqlValue valueOf(const QString &name) const;

    SqlRow row_;
    std::shared_ptr<const QList<Expression>> expressions_;
};

// A select over several tables joined on conditions, with every column of the tables that
// ask for it and any added expressions (columns, COUNT, COUNT(*), MAX, SUM). Like SimpleSelect
// it gives its statement and the tables it reads, so that a live query can run it again.
//
//   const auto &o = db.orders();
//   const auto &i = db.orderItems();
//   const auto lines = i.id.count();
//   JoinedSelect q(o);
//   q.leftOuterJoin(i, i.orderId.equalsColumn(o.id), false).addColumn(lines)
//       .groupBy({o.id.expression()});
//   for (const JoinedRow &row : q.get()) { row.readTable(o); row.read(lines); }
class JoinedSelect
{
public:
    // A select from `from`, with all its columns unless `withColumns` is false.
    explicit JoinedSelect(const TableDescriptor &from, bool withColumns = true);

    JoinedSelect &innerJoin(
        const TableDescriptor &table, const Expression &on, bool withColumns = true);
    JoinedSelect &leftOuterJoin(
        const TableDescriptor &table, const Expression &on, bool withColumns = true);

    template<class R> JoinedSelect &addColumn(const TypedExpression<R> &expression)
    {
        return addExpression(expression.expression());
    }

    // Adds a condition; several are joined with AND.
    JoinedSelect &where(const Expression &condition);
    JoinedSelect &groupBy(const QList<Expression> &expressions);
    JoinedSelect &orderBy(const QList<OrderingTerm> &terms);
    JoinedSelect &limit(qint64 count, std::optional<qint64> offset = std::nullopt);

    SqlStatement statement() const;
    QStringList readsTables() const;
    QList<JoinedRow> read(const SqlResult &result) const;

    QList<JoinedRow> get() const;
    // Throws SingleRowError unless exactly one row comes back.
    JoinedRow getSingle() const;
    // None for no row; throws SingleRowError for several.
    std::optional<JoinedRow> getSingleOrNull() const;

private:
    struct Source
    {
        const TableDescriptor *table;
        QString join; // empty for the first table
        Expression on;
        bool withColumns;
    };

    JoinedSelect &addExpression(const Expression &expression);
    JoinedSelect &join(
        const QString &kind, const TableDescriptor &table, const Expression &on, bool withColumns);

    QList<Source> sources_;
    std::shared_ptr<QList<Expression>> expressions_ = std::make_shared<QList<Expression>>();
    Expression where_;
    QList<Expression> groupBy_;
    QList<OrderingTerm> orderBy_;
    std::optional<qint64> limit_;
    std::optional<qint64> offset_;
};
