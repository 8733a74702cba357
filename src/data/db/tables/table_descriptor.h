#pragma once

#include "data/db/query_executor.h"
#include "data/db/sql_value.h"
#include "data/db/write_answer.h"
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

    // Deletes the rows matched by `where`, which must not be empty; answers their number.
    WriteAnswer deleteWhere(const Expression &where) const;
    // Deletes every row of the table.
    WriteAnswer deleteAll() const;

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
    WriteAnswer insertChecked(const ColumnMap &map, const TextForm &text) const;
    // As insertChecked, with the column `number` (of expression `numberExpression`) numbered
    // after the rows matched by `scope` (insertNumberedStatement).
    WriteAnswer insertNumberedChecked(const ColumnMap &map, const QString &number,
        const Expression &numberExpression, const Expression &scope, const TextForm &text) const;
    // As insertChecked, with the column `idColumn` taking the id `id` answered. When that id
    // has not come yet and its insert is the caller's last write in its transaction, the
    // statement takes the id of the row inserted last (insertTakingLastIdStatement) and waits
    // for nothing; otherwise it waits for the id.
    WriteAnswer insertReferringChecked(const ColumnMap &map, const QString &idColumn,
        const WriteAnswer &id, const TextForm &text) const;
    void upsertChecked(const ColumnMap &map, const TextForm &text) const;
    WriteAnswer updateChecked(
        const ColumnMap &map, const Expression &where, const TextForm &text) const;
    // The checked insert and update added to `batch` instead of run (AppDatabase::writeBatch).
    void insertCheckedInto(WriteBatch &batch, const ColumnMap &map, const TextForm &text) const;
    void updateCheckedInto(WriteBatch &batch, const ColumnMap &map, const Expression &where,
        const TextForm &text) const;
    SqlResult runSelect(const SqlStatement &statement) const;

    AppDatabase *owner() const { return owner_; }

private:
    WriteAnswer runDelete(const Expression &where) const;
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
