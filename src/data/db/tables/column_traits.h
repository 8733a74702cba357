#pragma once

#include "domain/stored_enums.h"
#include "data/db/tables/table_schema.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <type_traits>

// The storage kind of a field's value type.
template<class T> constexpr ColumnKind columnKindOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return ColumnKind::boolean;
    else if constexpr (std::is_same_v<T, qint64>)
        return ColumnKind::integer;
    else if constexpr (std::is_same_v<T, QString>)
        return ColumnKind::text;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return ColumnKind::dateTime;
    else {
        static_assert(
            StoredEnumType<T>, "a column holds qint64, QString, bool, QDateTime or a stored enum");
        return ColumnKind::enumeration;
    }
}

// The field type of a column: the value type, or std::optional of it for a nullable column.
template<class T, Nullability N>
using FieldType = std::conditional_t<N == Nullability::nullable, std::optional<T>, T>;

// The insert rules as the column lists write them. startsAtOne is a required column that the
// insert form fills with 1 unless told otherwise.
enum class InsertToken { assigned, required, optional, startsAtOne };

constexpr InsertRule insertRuleOf(InsertToken token)
{
    switch (token) {
    case InsertToken::assigned:
        return InsertRule::assigned;
    case InsertToken::optional:
        return InsertRule::optional;
    case InsertToken::required:
    case InsertToken::startsAtOne:
        return InsertRule::required;
    }
    return InsertRule::optional;
}

// One ColumnSpec from a column-list entry.
#define KORVANE_COLUMN_SPEC(field, sql, Type, null, insert, ...)                                   \
    ColumnSpec {QStringLiteral(sql), QStringLiteral(#field), columnKindOf<Type>(),                 \
        Nullability::null, insertRuleOf(InsertToken::insert), ColumnOptions {__VA_ARGS__}},
