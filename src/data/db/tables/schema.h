#pragma once

#include "data/db/tables/table_definitions.h"
#include "data/db/tables/table_schema.h"

#include <QList>
#include <QStringList>

// The schema of the shop database as statements: what the opening runs to create a new file
// or to bring an older one up to the current version.

// The tables, one enumerator each, in creation order.
enum class TableId {
#define KORVANE_TABLE_ID(Class, Row, accessor, sql, since, COLUMNS, unique) Class,
    KORVANE_TABLES(KORVANE_TABLE_ID)
#undef KORVANE_TABLE_ID
};

inline constexpr int tableCount = 23;
inline constexpr int indexCount = 10;

const TableSchema &tableSchema(TableId table);

// The 23 table schemas in creation order.
const QList<const TableSchema *> &tableSchemas();

// The table with that SQL name, or null.
const TableSchema *findTableSchema(QStringView sqlName);

// The 23 SQL table names in creation order.
QStringList tableNames();

// The 11 indexes in creation order, each with its exact creation statement. An index missing
// from a file of the current version is made when the file is opened.
const QList<IndexDefinition> &indexDefinitions();

// The condition "the stock movements a person entered" (every kind but sales and their
// returns) in the exact words of the partial index idx_stock_mov_by_hand: SQLite uses that
// index only for a select that states this very condition.
QString enteredByHandCondition();

// The condition "the stock movement is a reversal" in the exact words of the partial index
// idx_stock_mov_reversal, which SQLite uses only for a select that states this very condition.
QString reversalCondition();

// The create step of a file without schema: the 23 CREATE TABLE statements in creation order,
// the 13 CREATE INDEX statements, then the insert of the default shop profile row.
QStringList createSchemaStatements();

// The upgrade step of a file at `fromVersion` (1 to 6): the statements of every upgrade block
// above it, in order. Tables are created at their current form; added columns are appended
// with their full declaration. Empty for the current version and above.
QStringList upgradeStatements(int fromVersion);
