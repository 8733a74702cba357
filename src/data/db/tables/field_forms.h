#pragma once

#include "data/db/sql_value.h"
#include "data/db/tables/sql_conversion.h"
#include "data/db/tables/table_schema.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <optional>

// The text, JSON and hash forms of one field, shared by every row and change set.

// What a text form shows for a value of a secret column.
QString hiddenValueText();
// A text as text forms show it: unquoted, and cut short with its length when it is long
// (an image's Base64 would otherwise fill a log with megabytes).
QString shortenedText(const QString &text);

template<class F> QString fieldText(const F &value)
{
    if constexpr (IsOptional<F>::value) {
        return value ? fieldText(*value) : QStringLiteral("null");
    } else if constexpr (std::is_same_v<F, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_same_v<F, qint64>) {
        return QString::number(value);
    } else if constexpr (std::is_same_v<F, QString>) {
        return shortenedText(value);
    } else if constexpr (std::is_same_v<F, QDateTime>) {
        return value.toString(Qt::ISODate);
    } else {
        return storedEnumText(value);
    }
}

// "field: value" as the text forms list it; a secret column's value is hidden.
template<class F> QString namedFieldText(const ColumnSpec &column, const F &value)
{
    return column.field + QStringLiteral(": ")
        + (column.options.secret ? hiddenValueText() : fieldText(value));
}

template<class F> QJsonValue fieldJson(const F &value)
{
    if constexpr (IsOptional<F>::value) {
        return value ? fieldJson(*value) : QJsonValue(QJsonValue::Null);
    } else if constexpr (std::is_same_v<F, bool>) {
        return QJsonValue(value);
    } else if constexpr (std::is_same_v<F, qint64>) {
        return QJsonValue(value);
    } else if constexpr (std::is_same_v<F, QString>) {
        return QJsonValue(value);
    } else if constexpr (std::is_same_v<F, QDateTime>) {
        return QJsonValue(value.toMSecsSinceEpoch());
    } else {
        return QJsonValue(storedEnumIndex(value));
    }
}

template<class F> size_t fieldHash(const F &value, size_t seed)
{
    if constexpr (IsOptional<F>::value) {
        return value ? fieldHash(*value, seed) : qHash(0x6e756c6cu, seed);
    } else if constexpr (StoredEnumType<F>) {
        return qHash(storedEnumIndex(value), seed);
    } else {
        return qHash(value, seed);
    }
}

size_t sqlValueHash(const SqlValue &value, size_t seed);
