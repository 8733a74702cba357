#pragma once

#include "data/db/query_executor.h"
#include "data/db/sql_value.h"
#include "data/db/tables/column_map.h"
#include "data/db/tables/expression.h"
#include "data/db/tables/table_schema.h"

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;
class WriteBatch;

// What every table descriptor has, whatever its row type: the table's schema, the alias that
// statements use for it, the database it belongs to, and the checked writes of column maps
// that the typed operations (Table<Def>) call.
class TableDescriptor
{
public:
    const TableSchema &schema() const { return *schema_; }
    const QString &sqlName() const { return schema_->name; }
    const QString &alias() const { return alias_; }
    AppDatabase &database() const;

    // Checked writes of plain column maps, for callers that hold stored values rather than a
    // change set (a restore of a backup file). Same checks and reports as the typed writes.
    qint64 insertColumns(const ColumnMap &map) const;
    void upsertColumns(const ColumnMap &map) const;

    // Deletes the rows matched by `where`, which must not be empty; returns their number.
    qint64 deleteWhere(const Expression &where) const;
    // As deleteWhere(), for a caller that does not read the number: inside a transaction a LAN
    // client sends it without waiting for the host (AppDatabase::writeUnanswered).
    void deleteUnanswered(const Expression &where) const;
    // Deletes every row of the table.
    qint64 deleteAll() const;

    // Two descriptors are equal when they describe the same table, under the same alias, of
    // the same database object.
    friend bool operator==(const TableDescriptor &a, const TableDescriptor &b);
    friend size_t qHash(const TableDescriptor &table, size_t seed = 0)
    {
        return qHashMulti(seed, table.alias_, table.sqlName(), quintptr(table.owner_));
    }

protected:
    TableDescriptor(const TableSchema &schema, const QString &alias, AppDatabase *owner);

    using TextForm = std::function<QString()>;
    qint64 insertChecked(const ColumnMap &map, const TextForm &text) const;
    // As insertChecked, for a caller that reads no row id (AppDatabase::writeUnanswered).
    void insertUnansweredChecked(const ColumnMap &map, const TextForm &text) const;
    // As insertChecked, with the column `number` (of expression `numberExpression`) numbered
    // after the rows matched by `scope` (insertNumberedStatement).
    qint64 insertNumberedChecked(const ColumnMap &map, const QString &number,
        const Expression &numberExpression, const Expression &scope, const TextForm &text) const;
    // As insertNumberedChecked, for a caller that reads the id after its transaction commits
    // (AppDatabase::insertIdLater).
    QueryExecutor::LaterId insertNumberedLaterChecked(const ColumnMap &map, const QString &number,
        const Expression &numberExpression, const Expression &scope, const TextForm &text) const;
    // As insertUnansweredChecked, with the column `idColumn` taking the id of the row inserted
    // last (insertTakingLastIdStatement).
    void insertUnansweredTakingLastIdChecked(
        const ColumnMap &map, const QString &idColumn, const TextForm &text) const;
    void upsertChecked(const ColumnMap &map, const TextForm &text) const;
    qint64 updateChecked(const ColumnMap &map, const Expression &where, const TextForm &text) const;
    // As updateChecked, for a caller that reads no count (AppDatabase::writeUnanswered).
    void updateUnansweredChecked(
        const ColumnMap &map, const Expression &where, const TextForm &text) const;
    // The checked insert and update added to `batch` instead of run (AppDatabase::writeBatch).
    void insertCheckedInto(WriteBatch &batch, const ColumnMap &map, const TextForm &text) const;
    void updateCheckedInto(WriteBatch &batch, const ColumnMap &map, const Expression &where,
        const TextForm &text) const;
    SqlResult runSelect(const SqlStatement &statement) const;

    AppDatabase *owner() const { return owner_; }

private:
    qint64 runDelete(const Expression &where) const;
    // The statements of the checked writes; an update of no column is none.
    SqlStatement checkedInsert(const ColumnMap &map, const TextForm &text) const;
    SqlStatement checkedNumberedInsert(const ColumnMap &map, const QString &number,
        const Expression &numberExpression, const Expression &scope, const TextForm &text) const;
    std::optional<SqlStatement> checkedUpdate(
        const ColumnMap &map, const Expression &where, const TextForm &text) const;

    const TableSchema *schema_;
    QString alias_;
    AppDatabase *owner_;
};
