#pragma once

#include "domain/money_book.h"

#include <QString>

#include <optional>

// What the reports need of the money book's rules. They read the same settings and tables
// as the money store, so a report and the money screen agree.
namespace reports {

// Settings keys of the opening balances.
QString moneyOpenCashKey();
QString moneyOpenBankKey();
QString moneyOpenEwalletKey();
QString moneyOpenDateKey();

// An amount setting as a whole number: absent or not a whole number gives 0.
qint64 openingAmountOf(const std::optional<QString> &value);

} // namespace reports
