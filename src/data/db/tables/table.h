#pragma once

#include "data/db/tables/data_errors.h"
#include "data/db/tables/expression.h"
#include "data/db/tables/record_forms.h"
#include "data/db/tables/statements.h"
#include "data/db/tables/table_descriptor.h"

#include <QList>
#include <QStringList>

#include <optional>

template<class Def> class Table;

// A select over one table: conditions, ordering, a limit; read as a list, exactly one row,
// or one row or none. statement(), readsTables() and read() let a live query run it again
// whenever its table changes. It refers to its descriptor, which must outlive it (the
// database's own descriptors live as long as the database).
template<class Def> class SimpleSelect
{
public:
    using Row = typename Def::Row;

    explicit SimpleSelect(const Table<Def> &table)
        : table_(&table)
    { }

    // Adds a condition; several are joined with AND.
    SimpleSelect &where(const Expression &condition)
    {
        where_ = where_ && condition;
        return *this;
    }
    SimpleSelect &orderBy(const QList<OrderingTerm> &terms)
    {
        orderBy_ += terms;
        return *this;
    }
    SimpleSelect &limit(qint64 count, std::optional<qint64> offset = std::nullopt)
    {
        limit_ = count;
        offset_ = offset;
        return *this;
    }

    SqlStatement statement() const
    {
        SelectParts parts;
        parts.columns = QStringLiteral("*");
        parts.from = Expression::sql(tableReference(table_->schema(), table_->alias()));
        parts.where = where_;
        parts.orderBy = orderBy_;
        parts.limit = limit_;
        parts.offset = offset_;
        return selectStatement(parts);
    }
    QStringList readsTables() const { return {table_->sqlName()}; }
    QList<Row> read(const SqlResult &result) const { return table_->readRows(result); }

    QList<Row> get() const { return read(table_->selectRows(statement())); }

    // Throws SingleRowError unless exactly one row matches.
    Row getSingle() const
    {
        const QList<Row> rows = get();
        if (rows.size() != 1)
            throw SingleRowError(table_->sqlName(), rows.size());
        return rows.first();
    }

    // None when no row matches; throws SingleRowError when several do.
    std::optional<Row> getSingleOrNull() const
    {
        const QList<Row> rows = get();
        if (rows.size() > 1)
            throw SingleRowError(table_->sqlName(), rows.size());
        return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
    }

private:
    const Table<Def> *table_;
    Expression where_;
    QList<OrderingTerm> orderBy_;
    std::optional<qint64> limit_;
    std::optional<qint64> offset_;
};

// The descriptor of one table: its column objects (one member per column, named as the row
// field: `orders.status`), its reader, and the typed statements on it. Def names the row
// and change-set classes and the column objects (table_classes.h).
template<class Def> class Table : public TableDescriptor, public Def::Columns
{
public:
    using Row = typename Def::Row;
    using Companion = typename Def::Companion;

    Table(AppDatabase *owner, const QString &alias)
        : TableDescriptor(tableSchema(Def::sourceTable), alias, owner)
        , Def::Columns(this->TableDescriptor::alias())
    { }

    // The same table under another alias ("excluded" in an upsert).
    Table createAlias(const QString &alias) const { return Table(owner(), alias); }

    SimpleSelect<Def> select() const { return SimpleSelect<Def>(*this); }

    // Reads one result row; columns are looked up as "prefix.column" when a prefix is given.
    // Throws RowReadError on NULL in a non-nullable column, an enum index out of range, a
    // value of the wrong storage class or a missing column.
    Row readRow(const SqlRow &row, QStringView prefix = {}) const
    {
        return readRecord<Row>(row, prefix);
    }
    QList<Row> readRows(const SqlResult &result) const
    {
        return readRecords<Row>(result);
    }

    // Throws InvalidDataError when `values` breaks a nullability or length bound, or, for an
    // insert, lacks a required column. Typed writes run it before any SQL.
    void checkIntegrity(const Companion &values, bool isInsert) const
    {
        ::checkIntegrity(
            schema(), companionColumns(values), isInsert, [&] { return values.toString(); });
    }

    // Inserts the present columns (the others take their defaults); answers the new row id.
    WriteAnswer insert(const Companion &values) const
    {
        return insertChecked(companionColumns(values), [&] { return values.toString(); });
    }

    // As insert(), except that `number` takes one above its largest value among the rows
    // matched by `scope`, or the value `values` gives it when no row matches. The largest
    // value is read by the insert itself, so no other write comes between the two. Throws
    // DataError when `values` does not give `number`.
    WriteAnswer insertNumbered(
        const Companion &values, const Column<qint64> &number, const Expression &scope) const
    {
        return insertNumberedChecked(companionColumns(values), number.name(), number.expression(),
            scope, [&] { return values.toString(); });
    }

    // As insert(), except that the column `refers` takes `id`, the id an insert answered
    // (whatever `values` gives it, which must give it): a row and the rows that refer to it,
    // inserted one after the other in a transaction, as though the id were in hand.
    WriteAnswer insertReferring(
        const Companion &values, const Column<qint64> &refers, const WriteAnswer &id) const
    {
        return insertReferringChecked(
            companionColumns(values), refers.name(), id, [&] { return values.toString(); });
    }

    // Inserts, or on a conflict of the primary key updates the existing row with the present
    // columns.
    void insertOnConflictUpdate(const Companion &values) const
    {
        upsertChecked(companionColumns(values), [&] { return values.toString(); });
    }

    // Writes the present columns to the rows matched by `where` (which must not be empty);
    // answers the number of rows changed.
    WriteAnswer update(const Companion &values, const Expression &where) const
    {
        requireFilter(where);
        return updateChecked(companionColumns(values), where, [&] { return values.toString(); });
    }
    // As insert() and update(), added to `batch` with the same checks: they run, in
    // the batch's order, when it is written (AppDatabase::writeBatch). An insert's id is not
    // read. The checks throw here, before anything of the batch runs.
    void insertInto(WriteBatch &batch, const Companion &values) const
    {
        insertCheckedInto(batch, companionColumns(values), [&] { return values.toString(); });
    }
    void updateInto(WriteBatch &batch, const Companion &values, const Expression &where) const
    {
        requireFilter(where);
        updateCheckedInto(
            batch, companionColumns(values), where, [&] { return values.toString(); });
    }
    WriteAnswer updateAll(const Companion &values) const
    {
        return updateChecked(
            companionColumns(values), Expression(), [&] { return values.toString(); });
    }

    SqlResult selectRows(const SqlStatement &statement) const { return runSelect(statement); }

private:
    // An update without a filter would change every row: that must be asked for by name.
    void requireFilter(const Expression &where) const
    {
        if (where.isEmpty())
            throw DataError(
                QStringLiteral("An update of %1 without a filter; use updateAll()").arg(sqlName()));
    }
};
