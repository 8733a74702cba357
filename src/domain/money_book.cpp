/*
 * Maps payment methods to the money source they land in, names the sources, and picks one source's
 * amount out of a set of balances. Opening and current balances are separate types that share one
 * lookup.
 */
#include "domain/money_book.h"

namespace {

// A template because the two balance structs have the same three fields but no common base; a new
// source needs a field in both and a case here.
template<class Balances> qint64 amountOf(const Balances &b, MoneySource source)
{
    switch (source) {
    case MoneySource::cash:
        return b.cash;
    case MoneySource::bank:
        return b.bank;
    case MoneySource::ewallet:
        return b.ewallet;
    }
    // Reached only by a value outside the enum, which counts as no money.
    return 0;
}

} // namespace

qint64 OpeningBalances::of(MoneySource source) const
{
    return amountOf(*this, source);
}

qint64 MoneyBalances::of(MoneySource source) const
{
    return amountOf(*this, source);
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

QString moneySourceLabel(MoneySource source)
{
    switch (source) {
    case MoneySource::cash:
        return QStringLiteral("Tiền mặt");
    case MoneySource::bank:
        return QStringLiteral("Ngân hàng");
    case MoneySource::ewallet:
        return QStringLiteral("Ví điện tử");
    }
    return {};
}
