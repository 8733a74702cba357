#pragma once

#include "data/db/sql_value.h"
#include "data/db/tables/column_traits.h"
#include "data/db/tables/data_errors.h"
#include "data/db/tables/local_zone.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <type_traits>

// How a field's value is stored and read back: integers and texts as they are, booleans as
// 1 or 0 (any non-zero reads true), date-times as whole seconds since 1970 (the fraction is
// dropped; read back as local time), stored enums as their index.

template<class T> struct IsOptional : std::false_type
{
};
template<class T> struct IsOptional<std::optional<T>> : std::true_type
{
};

template<class F> SqlValue toSqlValue(const F &value)
{
    if constexpr (IsOptional<F>::value) {
        return value ? toSqlValue(*value) : SqlValue();
    } else if constexpr (std::is_same_v<F, bool>) {
        return SqlValue(qint64(value ? 1 : 0));
    } else if constexpr (std::is_same_v<F, qint64>) {
        return SqlValue(value);
    } else if constexpr (std::is_same_v<F, QString>) {
        return SqlValue(value);
    } else if constexpr (std::is_same_v<F, QDateTime>) {
        // An invalid date-time is no point in time: it is stored as NULL, which a
        // non-nullable column refuses, rather than as a made-up 1970.
        return value.isValid() ? SqlValue(value.toSecsSinceEpoch()) : SqlValue();
    } else {
        static_assert(StoredEnumType<F>);
        return SqlValue(storedEnumIndex(value));
    }
}

// Reads one stored value as a field of type F. `columnName()` gives the column's name for an
// error; it is called only when the value cannot be read, so a read builds no text.
template<class F, class Name> F fromSqlValueNamed(const SqlValue &stored, const Name &columnName)
{
    if constexpr (IsOptional<F>::value) {
        if (isNull(stored))
            return std::nullopt;
        return fromSqlValueNamed<typename F::value_type>(stored, columnName);
    } else {
        if (isNull(stored))
            throw RowReadError(
                QStringLiteral("NULL in the non-nullable column %1").arg(columnName()));
        if constexpr (std::is_same_v<F, QString>) {
            if (const auto *text = std::get_if<QString>(&stored))
                return *text;
            throw RowReadError(QStringLiteral("Column %1 holds no text").arg(columnName()));
        } else {
            const auto *integer = std::get_if<qint64>(&stored);
            if (!integer)
                throw RowReadError(QStringLiteral("Column %1 holds no integer").arg(columnName()));
            if constexpr (std::is_same_v<F, bool>) {
                return *integer != 0;
            } else if constexpr (std::is_same_v<F, qint64>) {
                return *integer;
            } else if constexpr (std::is_same_v<F, QDateTime>) {
                return localDateTimeFromSecs(*integer);
            } else {
                static_assert(StoredEnumType<F>);
                if (const auto value = storedEnumFromIndex<F>(*integer))
                    return *value;
                throw RowReadError(QStringLiteral("Column %1 holds %2, outside the enum %3")
                                       .arg(columnName())
                                       .arg(*integer)
                                       .arg(QLatin1String(StoredEnum<F>::name.data(),
                                           qsizetype(StoredEnum<F>::name.size()))));
            }
        }
    }
}

// As above, for a column whose name is already at hand.
template<class F> F fromSqlValue(const SqlValue &stored, const QString &column)
{
    return fromSqlValueNamed<F>(stored, [&] { return column; });
}
