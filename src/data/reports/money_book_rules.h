#pragma once

#include "domain/stored_enums.h"

#include <QString>

#include <optional>

// What the reports need of the money book's rules. They read the same settings and tables
// as the money store, so a report and the money screen agree.
namespace reports {

// The declared opening balances of the money book and its start date (none until the
// book is started).
struct OpeningBalances
{
    qint64 cash = 0;
    qint64 bank = 0;
    qint64 ewallet = 0;
    std::optional<QString> date;

    qint64 of(MoneySource source) const;

    friend bool operator==(const OpeningBalances &, const OpeningBalances &) = default;
};

// Settings keys of the opening balances.
QString moneyOpenCashKey();
QString moneyOpenBankKey();
QString moneyOpenEwalletKey();
QString moneyOpenDateKey();

// An amount setting as a whole number: absent or not a whole number gives 0.
qint64 openingAmountOf(const std::optional<QString> &value);

// The money source a paid order's payment reaches: cash → cash; transfer and card → bank;
// e-wallet → e-wallet; other and no method → none (the order counts for no source).
std::optional<MoneySource> moneySourceOf(std::optional<PaymentMethod> method);

// "Tiền mặt", "Ngân hàng", "Ví điện tử".
QString moneySourceName(MoneySource source);

} // namespace reports
