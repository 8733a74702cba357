#pragma once

#include "data/db/sql_value.h"
#include "data/db/tables/column_map.h"
#include "data/db/tables/data_errors.h"
#include "data/db/tables/field_forms.h"
#include "data/db/tables/row_reader.h"
#include "data/db/tables/schema.h"

#include <QJsonObject>
#include <QStringList>

#include <cstddef>
#include <tuple>

// What every row and change set does, written once over their field lists. A record (row or
// change set) names its table as `sourceTable` and lists pointers to its fields, in column order,
// in `members()`.

template<class Record, class F> void forEachField(const Record &record, F &&visit)
{
    std::apply(
        [&](auto... members) {
            std::size_t i = 0;
            (visit(i++, record.*members), ...);
        },
        Record::members());
}

template<class Record> const TableSchema &schemaOf()
{
    return tableSchema(Record::sourceTable);
}

// Row forms -------------------------------------------------------------------------------

// "Category(id: 1, name: Trà, sortOrder: 2, isActive: true)".
template<class Row> QString rowText(const Row &row)
{
    const TableSchema &schema = schemaOf<Row>();
    QStringList fields;
    forEachField(row, [&](std::size_t i, const auto &value) {
        fields.append(namedFieldText(schema.columns.at(qsizetype(i)), value));
    });
    return schema.rowClass + QLatin1Char('(') + fields.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

// Field name to value; date-times as milliseconds since 1970, enums as their index.
template<class Row> QJsonObject rowJson(const Row &row)
{
    const TableSchema &schema = schemaOf<Row>();
    QJsonObject json;
    forEachField(row, [&](std::size_t i, const auto &value) {
        json.insert(schema.columns.at(qsizetype(i)).field, fieldJson(value));
    });
    return json;
}

template<class Row> size_t rowHash(const Row &row, size_t seed)
{
    forEachField(row, [&](std::size_t, const auto &value) { seed = fieldHash(value, seed); });
    return seed;
}

// Change-set forms -------------------------------------------------------------------------

template<class Companion> ColumnMap companionColumns(const Companion &companion)
{
    const TableSchema &schema = schemaOf<Companion>();
    ColumnMap map;
    forEachField(companion, [&](std::size_t i, const auto &field) {
        if (field.isPresent())
            map.append({schema.columns.at(qsizetype(i)).name, toSqlValue(field.value())});
    });
    return map;
}

// "CategoriesCompanion(id: absent, name: Trà, sortOrder: absent, isActive: false)".
template<class Companion> QString companionText(const Companion &companion)
{
    const TableSchema &schema = schemaOf<Companion>();
    QStringList fields;
    forEachField(companion, [&](std::size_t i, const auto &field) {
        const ColumnSpec &column = schema.columns.at(qsizetype(i));
        fields.append(field.isPresent() ? namedFieldText(column, field.value())
                                        : column.field + QStringLiteral(": absent"));
    });
    return schema.companionClass + QLatin1Char('(') + fields.join(QStringLiteral(", "))
        + QLatin1Char(')');
}
