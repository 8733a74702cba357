#pragma once

#include "data/db/sql_value.h"
#include "data/db/tables/data_errors.h"
#include "data/db/tables/table_schema.h"

#include <QList>
#include <QString>

#include <functional>

// The present fields of a change set as stored values, in column order. An insert writes
// exactly these columns; an update writes exactly these to every matched row.
struct ColumnValue
{
    QString column;
    SqlValue value;

    friend bool operator==(const ColumnValue &, const ColumnValue &) = default;
};
using ColumnMap = QList<ColumnValue>;

size_t qHash(const ColumnMap &map, size_t seed = 0);

// A change set's text form made from its column map alone: "CategoriesCompanion(id: absent,
// name: Trà, …)", secrets hidden and long texts shortened. The typed change sets have a richer
// form of their own (booleans, enums and times by name).
QString columnMapText(const TableSchema &schema, const ColumnMap &map);

// The write check run before every typed insert and update. In column order: a present NULL in
// a non-nullable column, a present text outside its length bounds (UTF-16 code units, as given,
// untrimmed), and on insert a required column that is absent. Throws InvalidDataError naming
// every failure; `changeSetText` is asked for only then.
void checkIntegrity(const TableSchema &schema, const ColumnMap &map, bool isInsert,
    const std::function<QString()> &changeSetText);
