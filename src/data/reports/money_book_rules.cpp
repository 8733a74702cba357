#include "data/reports/money_book_rules.h"

using namespace Qt::StringLiterals;

namespace reports {

qint64 OpeningBalances::of(MoneySource source) const
{
    switch (source) {
    case MoneySource::cash:
        return cash;
    case MoneySource::bank:
        return bank;
    case MoneySource::ewallet:
        return ewallet;
    }
    return 0;
}

QString moneyOpenCashKey() { return u"money_open_cash"_s; }
QString moneyOpenBankKey() { return u"money_open_bank"_s; }
QString moneyOpenEwalletKey() { return u"money_open_ewallet"_s; }
QString moneyOpenDateKey() { return u"money_open_date"_s; }

qint64 openingAmountOf(const std::optional<QString> &value)
{
    if (!value)
        return 0;
    bool ok = false;
    const qint64 amount = value->toLongLong(&ok);
    return ok ? amount : 0;
}

std::optional<MoneySource> moneySourceOf(std::optional<PaymentMethod> method)
{
    if (!method)
        return std::nullopt;
    switch (*method) {
    case PaymentMethod::cash:
        return MoneySource::cash;
    case PaymentMethod::transfer:
    case PaymentMethod::card:
        return MoneySource::bank;
    case PaymentMethod::ewallet:
        return MoneySource::ewallet;
    case PaymentMethod::other:
        return std::nullopt;
    }
    return std::nullopt;
}

QString moneySourceName(MoneySource source)
{
    switch (source) {
    case MoneySource::cash:
        return u"Tiền mặt"_s;
    case MoneySource::bank:
        return u"Ngân hàng"_s;
    case MoneySource::ewallet:
        return u"Ví điện tử"_s;
    }
    return {};
}

} // namespace reports
