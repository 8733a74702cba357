/*
 * Names the settings keys of the opening balances and parses their stored amounts.
 */
#include "data/reports/money_book_rules.h"

using namespace Qt::StringLiterals;

namespace reports {

QString moneyOpenCashKey() { return u"money_open_cash"_s; }
QString moneyOpenBankKey() { return u"money_open_bank"_s; }
QString moneyOpenEwalletKey() { return u"money_open_ewallet"_s; }
QString moneyOpenDateKey() { return u"money_open_date"_s; }

qint64 openingAmountOf(const std::optional<QString> &value)
{
    if (!value)
        return 0;
    bool ok = false;
    // Text such as "12.5" fails to parse and counts as 0.
    const qint64 amount = value->toLongLong(&ok);
    return ok ? amount : 0;
}

} // namespace reports
