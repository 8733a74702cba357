#pragma once

#include "data/db/sql_value.h"
#include "data/db/tables/data_errors.h"
#include "data/db/tables/schema.h"
#include "data/db/tables/sql_conversion.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <tuple>
#include <type_traits>

// The row reader: turns result rows into typed rows. The positions of a table's columns in a
// result are resolved once per result; every row is then read by position, and error texts
// are built only when a value cannot be read. A row type names its table as `sourceTable`
// and lists pointers to its fields, in column order, in `members()`.

// The position of each of the table's columns among the result's `names`, looked up as
// "prefix.column" when a prefix is given; -1 for a column the result does not have.
QList<qsizetype> columnPositions(
    const TableSchema &schema, const QStringList &names, QStringView prefix);

template<class F>
F readFieldAt(const QList<SqlValue> &values, const QList<qsizetype> &positions,
    const TableSchema &schema, qsizetype index, QStringView prefix)
{
    const ColumnSpec &column = schema.columns.at(index);
    const qsizetype at = positions.at(index);
    if (at < 0) {
        const QString key
            = prefix.isEmpty() ? column.name : prefix.toString() + QLatin1Char('.') + column.name;
        throw RowReadError(QStringLiteral("The result has no column %1").arg(key));
    }
    return fromSqlValueNamed<F>(
        values.at(at), [&] { return schema.name + QLatin1Char('.') + column.name; });
}

// Reads one row from the values of a result row at the resolved `positions`. Throws
// RowReadError for a missing column or a value its field cannot hold.
template<class Row>
Row readRecordAt(const QList<SqlValue> &values, const QList<qsizetype> &positions,
    QStringView prefix = {})
{
    const TableSchema &schema = tableSchema(Row::sourceTable);
    Row row;
    std::apply(
        [&](auto... members) {
            qsizetype i = 0;
            ((row.*members = readFieldAt<std::remove_cvref_t<decltype(row.*members)>>(
                  values, positions, schema, i++, prefix)),
                ...);
        },
        Row::members());
    return row;
}

// Reads a row from a result row by column name, "prefix.column" when a prefix is given; the
// names are resolved once for all rows of the same result.
template<class Row> Row readRecord(const SqlRow &result, QStringView prefix)
{
    const TableSchema &schema = tableSchema(Row::sourceTable);
    const QList<qsizetype> positions = result.resultColumns().positions(
        &schema, prefix, [&](const QStringList &names) {
            return columnPositions(schema, names, prefix);
        });
    return readRecordAt<Row>(result.values(), positions, prefix);
}

// Every row of a result, unprefixed.
template<class Row> QList<Row> readRecords(const SqlResult &result)
{
    const QList<qsizetype> positions
        = columnPositions(tableSchema(Row::sourceTable), result.columns, {});
    QList<Row> rows;
    rows.reserve(result.rows.size());
    for (const QList<SqlValue> &values : result.rows)
        rows.append(readRecordAt<Row>(values, positions));
    return rows;
}
