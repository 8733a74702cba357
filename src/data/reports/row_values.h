#pragma once

#include "data/db/sql_value.h"
#include "domain/stored_enums.h"

#include <QSet>

#include <optional>

// Typed reads of one select row by column position, for the report and export reads that
// name their columns in their own SQL text. A value of another kind reads as 0 or "" (a real
// as its integer part), as SQLite's own conversions would not be relied upon.
namespace reports {

inline qint64 integerAt(const QList<SqlValue> &row, qsizetype i)
{
    const SqlValue &v = row.at(i);
    if (const auto *n = std::get_if<qint64>(&v))
        return *n;
    if (const auto *d = std::get_if<double>(&v))
        return qint64(*d);
    return 0;
}

// The integer, or none for NULL.
inline std::optional<qint64> optionalIntegerAt(const QList<SqlValue> &row, qsizetype i)
{
    if (isNull(row.at(i)))
        return std::nullopt;
    return integerAt(row, i);
}

inline QString textAt(const QList<SqlValue> &row, qsizetype i)
{
    if (const auto *s = std::get_if<QString>(&row.at(i)))
        return *s;
    return {};
}

// The text, or none for NULL.
inline std::optional<QString> optionalTextAt(const QList<SqlValue> &row, qsizetype i)
{
    if (isNull(row.at(i)))
        return std::nullopt;
    return textAt(row, i);
}

// A stored enum by its stored index, or none for NULL or an index the enum does not have.
template<StoredEnumType E> std::optional<E> optionalEnumAt(const QList<SqlValue> &row, qsizetype i)
{
    if (const auto index = optionalIntegerAt(row, i))
        return storedEnumFromIndex<E>(*index);
    return std::nullopt;
}

// One shared copy of each text a long read meets: a year of rows repeats a few hundred
// dates, names and reasons, each of which would otherwise be held once per row.
class TextPool
{
public:
    QString operator()(const QString &text)
    {
        const auto it = texts_.constFind(text);
        if (it != texts_.constEnd())
            return *it;
        texts_.insert(text);
        return text;
    }
    std::optional<QString> operator()(const std::optional<QString> &text)
    {
        return text ? std::optional<QString>((*this)(*text)) : std::nullopt;
    }

private:
    QSet<QString> texts_;
};

// An order's status; a value the program does not know reads as open, as an order nobody
// has settled.
inline OrderStatus orderStatusAt(const QList<SqlValue> &row, qsizetype i)
{
    return optionalEnumAt<OrderStatus>(row, i).value_or(OrderStatus::open);
}

} // namespace reports
