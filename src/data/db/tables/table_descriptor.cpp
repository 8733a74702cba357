/*
 * Turns column maps and filters into SQL statements for one table and sends them to its database,
 * together with a report of the table and the kind of change. Writes that carry a column map pass
 * checkIntegrity before their statement is built; deletes carry none, so only their filter is
 * looked at. The private statement builders are shared, so a plain insert or update goes through
 * the same check whether it runs at once or joins a WriteBatch. Nothing here changes the
 * descriptor itself: its schema, alias and owner stay as constructed.
 */
#include "data/db/tables/table_descriptor.h"

#include "data/db/app_database.h"
#include "data/db/tables/statements.h"
#include "data/db/tables/data_errors.h"
#include "data/db/write_batch.h"

#include <algorithm>

// The schema is kept by address and not copied, so it must outlive the descriptor. An empty alias
// falls back to the table's own name.
TableDescriptor::TableDescriptor(
    const TableSchema &schema, const QString &alias, AppDatabase *owner)
    : schema_(&schema)
    , alias_(alias.isEmpty() ? schema.name : alias)
    , owner_(owner)
{ }

// Needs a non-null owner: the constructor stores the pointer without testing it, and every read or
// write here goes through this reference.
AppDatabase &TableDescriptor::database() const
{
    return *owner_;
}

static TableUpdates reported(const QString &table, UpdateKind kind)
{
    return {TableUpdate {table, kind}};
}

// The check hands nothing back, so it can stop a write only by throwing, before any statement
// exists. Its third argument is true for inserts and false for updates.
SqlStatement TableDescriptor::checkedInsert(const ColumnMap &map, const TextForm &text) const
{
    checkIntegrity(*schema_, map, true, text);
    return insertStatement(*schema_, map);
}

std::optional<SqlStatement> TableDescriptor::checkedUpdate(
    const ColumnMap &map, const Expression &where, const TextForm &text) const
{
    // Runs before the empty test, so even an update that will write nothing goes through the
    // check.
    checkIntegrity(*schema_, map, false, text);
    if (map.isEmpty())
        return std::nullopt; // nothing to write
    return updateStatement(*schema_, alias_, map, where);
}

WriteAnswer TableDescriptor::insertChecked(const ColumnMap &map, const TextForm &text) const
{
    const SqlStatement statement = checkedInsert(map, text);
    return database().write(statement.sql, statement.args, AppDatabase::Answer::newId,
        reported(sqlName(), UpdateKind::insert));
}

// Throws DataError `what` when `map` does not give `column`, which the statement computes from.
static void requireColumn(const ColumnMap &map, const QString &column, const QString &what)
{
    if (std::none_of(map.cbegin(), map.cend(),
            [&](const ColumnValue &entry) { return entry.column == column; }))
        throw DataError(what);
}

SqlStatement TableDescriptor::checkedNumberedInsert(const ColumnMap &map, const QString &number,
    const Expression &numberExpression, const Expression &scope, const TextForm &text) const
{
    checkIntegrity(*schema_, map, true, text);
    // The numbered statement works from the value the map gives for this column, so a map without
    // it is refused here, before any SQL is built.
    requireColumn(map, number,
        QStringLiteral("A numbered insert into %1 without its first %2").arg(sqlName(), number));
    return insertNumberedStatement(*schema_, alias_, map, number, numberExpression, scope);
}

WriteAnswer TableDescriptor::insertNumberedChecked(const ColumnMap &map, const QString &number,
    const Expression &numberExpression, const Expression &scope, const TextForm &text) const
{
    const SqlStatement statement = checkedNumberedInsert(map, number, numberExpression, scope, text);
    return database().write(statement.sql, statement.args, AppDatabase::Answer::newId,
        reported(sqlName(), UpdateKind::insert));
}

WriteAnswer TableDescriptor::insertReferringChecked(const ColumnMap &map,
    const QString &idColumn, const WriteAnswer &id, const TextForm &text) const
{
    // Outside a transaction another machine's insert, or another job's, may come between the
    // row whose id it takes and this one.
    if (!database().inTransaction())
        throw DatabaseError(
            QStringLiteral("An insert into %1 taking the last row's id outside a transaction")
                .arg(sqlName()));
    // A null id is how the statement refuses to take one after anything but one row's write.
    const ColumnSpec *taking = schema_->column(idColumn);
    // A name the schema does not have gives a null pointer and is refused with the same error as a
    // nullable column.
    if (!taking || taking->isNullable())
        throw DataError(
            QStringLiteral("An insert into %1 taking the last row's id into a column that may "
                           "be null")
                .arg(sqlName()));
    // The map is checked as the caller gave it, so it must already hold an entry for idColumn,
    // with a value that passes the check, although the id will take that value's place.
    checkIntegrity(*schema_, map, true, text);
    requireColumn(
        map, idColumn, QStringLiteral("An insert into %1 without its %2").arg(sqlName(), idColumn));
    if (database().isLastInsertPending(id)) {
        const SqlStatement statement = insertTakingLastIdStatement(*schema_, map, idColumn);
        return database().write(statement.sql, statement.args, AppDatabase::Answer::newId,
            reported(sqlName(), UpdateKind::insert));
    }
    // Here the id is taken as a number and written into a copy, since the caller's map is const.
    // With an entry of 0 and an id of 17, the copy holds 17. insertChecked then checks the copy
    // again, this time with the real id.
    ColumnMap named = map;
    for (ColumnValue &entry : named) {
        if (entry.column == idColumn)
            entry.value = SqlValue(id.value());
    }
    return insertChecked(named, text);
}

// Checked like an insert, and reported as an insert even when the statement updates an existing
// row.
void TableDescriptor::upsertChecked(const ColumnMap &map, const TextForm &text) const
{
    checkIntegrity(*schema_, map, true, text);
    const SqlStatement statement = upsertStatement(*schema_, map);
    // Its answer is nobody's: an upsert that updated a row makes no id to take.
    database().write(statement.sql, statement.args, AppDatabase::Answer::changedRows,
        reported(sqlName(), UpdateKind::insert));
}

WriteAnswer TableDescriptor::updateChecked(
    const ColumnMap &map, const Expression &where, const TextForm &text) const
{
    const std::optional<SqlStatement> statement = checkedUpdate(map, where, text);
    // With no column to write, the answer is 0 changed rows; the database is not called and no
    // change is reported.
    if (!statement)
        return WriteAnswer(0);
    return database().write(statement->sql, statement->args, AppDatabase::Answer::changedRows,
        reported(sqlName(), UpdateKind::update));
}

// Only the statement and its report go into the batch. The check happens now, so a bad map throws
// here and not when the batch is run.
void TableDescriptor::insertCheckedInto(
    WriteBatch &batch, const ColumnMap &map, const TextForm &text) const
{
    batch.add(checkedInsert(map, text), TableUpdate {sqlName(), UpdateKind::insert});
}

void TableDescriptor::updateCheckedInto(
    WriteBatch &batch, const ColumnMap &map, const Expression &where, const TextForm &text) const
{
    // An update of no column adds nothing, so a batch can hold fewer statements than there were
    // calls.
    if (std::optional<SqlStatement> statement = checkedUpdate(map, where, text))
        batch.add(std::move(*statement), TableUpdate {sqlName(), UpdateKind::update});
}

qint64 TableDescriptor::insertColumns(const ColumnMap &map) const
{
    // The text form is passed as a callable, so it is built only if something calls it. The return
    // turns the answer into the id itself.
    return insertChecked(map, [&] { return columnMapText(*schema_, map); });
}

void TableDescriptor::upsertColumns(const ColumnMap &map) const
{
    upsertChecked(map, [&] { return columnMapText(*schema_, map); });
}

namespace {

// An empty filter would empty the table: that must be asked for by name.
void requireDeleteFilter(const Expression &where, const QString &table)
{
    if (where.isEmpty())
        throw DataError(
            QStringLiteral("A delete from %1 without a filter; use deleteAll()").arg(table));
}

} // namespace

WriteAnswer TableDescriptor::deleteWhere(const Expression &where) const
{
    requireDeleteFilter(where, sqlName());
    return runDelete(where);
}

WriteAnswer TableDescriptor::deleteAll() const
{
    // Goes straight to runDelete with an empty filter, which deleteWhere would refuse.
    return runDelete(Expression());
}

// Takes an empty filter to mean every row, so a caller with a filter from outside must test it
// first, as deleteWhere does.
WriteAnswer TableDescriptor::runDelete(const Expression &where) const
{
    const SqlStatement statement = deleteStatement(*schema_, alias_, where);
    return database().write(statement.sql, statement.args, AppDatabase::Answer::changedRows,
        reported(sqlName(), UpdateKind::remove));
}

SqlResult TableDescriptor::runSelect(const SqlStatement &statement) const
{
    return database().select(statement.sql, statement.args);
}

// Schemas are compared by address, not by content. Equal descriptors therefore share one schema
// and its name, which keeps them consistent with qHash, which hashes the name.
bool operator==(const TableDescriptor &a, const TableDescriptor &b)
{
    return a.schema_ == b.schema_ && a.alias_ == b.alias_ && a.owner_ == b.owner_;
}
