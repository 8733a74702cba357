#pragma once

#include "domain/staff_role.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

// The enums the database stores as their index. The order of each enum's values is part of
// the file format: never reorder, insert or remove a value.

enum class OrderStatus { open, paid, voided };
enum class PaymentMethod { cash, transfer, other, card, ewallet };
enum class SalesChannel { dineIn, takeaway, delivery };
enum class MoneyKind { income, expense };
enum class MoneySource { cash, bank, ewallet };
enum class StockKind {
    opening,
    receive,
    sale,
    saleReturn,
    waste,
    internalUse,
    countAdjust,
    reversal
};

// The name of a stored enum and of each value, in stored order. Specialised once per enum;
// the count and the text form ("OrderStatus.open") come from it.
template<class E> struct StoredEnum;

#define KORVANE_STORED_ENUM(Enum, ...)                                                             \
    template<> struct StoredEnum<Enum>                                                             \
    {                                                                                              \
        static constexpr std::string_view name = #Enum;                                            \
        static constexpr auto valueNames = std::to_array<std::string_view>({__VA_ARGS__});         \
    };

KORVANE_STORED_ENUM(OrderStatus, "open", "paid", "voided")
KORVANE_STORED_ENUM(PaymentMethod, "cash", "transfer", "other", "card", "ewallet")
KORVANE_STORED_ENUM(SalesChannel, "dineIn", "takeaway", "delivery")
KORVANE_STORED_ENUM(MoneyKind, "income", "expense")
KORVANE_STORED_ENUM(MoneySource, "cash", "bank", "ewallet")
KORVANE_STORED_ENUM(StockKind, "opening", "receive", "sale", "saleReturn", "waste", "internalUse",
    "countAdjust", "reversal")
KORVANE_STORED_ENUM(StaffRole, "owner", "manager", "cashier")

#undef KORVANE_STORED_ENUM

template<class E>
concept StoredEnumType = std::is_enum_v<E> && requires
{
    StoredEnum<E>::valueNames;
};

template<StoredEnumType E> constexpr qint64 storedEnumCount()
{
    return qint64(StoredEnum<E>::valueNames.size());
}

// The value stored at `index`, or none when the index is outside the enum.
template<StoredEnumType E> constexpr std::optional<E> storedEnumFromIndex(qint64 index)
{
    if (index < 0 || index >= storedEnumCount<E>())
        return std::nullopt;
    return static_cast<E>(index);
}

template<StoredEnumType E> constexpr qint64 storedEnumIndex(E value)
{
    return qint64(value);
}

// "OrderStatus.open": the enum's name, a full stop and the value's name.
template<StoredEnumType E> QString storedEnumText(E value)
{
    const auto index = storedEnumIndex(value);
    const std::string_view valueName = index >= 0 && index < storedEnumCount<E>()
        ? StoredEnum<E>::valueNames[size_t(index)]
        : std::string_view("?");
    constexpr std::string_view enumName = StoredEnum<E>::name;
    return QLatin1String(enumName.data(), qsizetype(enumName.size())) + QLatin1Char('.')
        + QLatin1String(valueName.data(), qsizetype(valueName.size()));
}
