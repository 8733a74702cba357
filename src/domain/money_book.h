#pragma once

#include "domain/stored_enums.h"

#include <QString>

#include <optional>

// The declared money of the three sources at the start of the book's first day, and that day
// ("yyyy-MM-dd"); none while the book has not been started.
struct OpeningBalances
{
    qint64 cash = 0;
    qint64 bank = 0;
    qint64 ewallet = 0;
    std::optional<QString> date {};

    qint64 of(MoneySource source) const;
    friend bool operator==(const OpeningBalances &, const OpeningBalances &) = default;
};

// The balance of each money source; may be negative.
struct MoneyBalances
{
    qint64 cash = 0;
    qint64 bank = 0;
    qint64 ewallet = 0;

    qint64 of(MoneySource source) const;
    friend bool operator==(const MoneyBalances &, const MoneyBalances &) = default;
};

// Where the money of an order paid by `method` lands: cash in the drawer, transfer and card
// at the bank, e-wallet in the wallet; "other" or no method counts for no source.
std::optional<MoneySource> moneySourceOf(std::optional<PaymentMethod> method);

// "Tiền mặt", "Ngân hàng", "Ví điện tử".
QString moneySourceLabel(MoneySource source);
