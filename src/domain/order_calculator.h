#pragma once

#include "domain/money.h"

#include <QString>

#include <stdexcept>

// The largest amount an order may carry in a line total or a subtotal. Far above any real
// bill, and low enough that amount × 100 (the percentage rules) never overflows.
inline constexpr qint64 maxOrderAmountVnd = 10'000'000'000'000'000;

// The amounts of an order: subtotal = percentDiscount + fixedDiscount + total, all >= 0.
struct OrderTotals
{
    Money subtotal;
    Money percentDiscount; // what the percentage takes off the whole subtotal
    Money fixedDiscount; // the part of the fixed discount that applies
    Money total; // what the customer pays

    friend bool operator==(const OrderTotals &, const OrderTotals &) = default;
};

// A caller passed a value the totals rule does not accept. A programming error: the stores
// refuse such values with their own sentences before they get here.
class TotalsArgumentError : public std::invalid_argument
{
public:
    TotalsArgumentError(QString name, QString message, qint64 value);

    const QString &name() const { return name_; }
    const QString &message() const { return message_; }
    qint64 value() const { return value_; }

private:
    QString name_;
    QString message_;
    qint64 value_;
};

// The one totals rule, used wherever totals are shown or stored. The percentage comes first,
// on the whole subtotal, rounded half up; the fixed discount comes off what is left and is
// capped at it. Throws TotalsArgumentError, checking in this order: subtotal below 0 or above
// maxOrderAmountVnd, discountPercent outside 0..100, fixedDiscount below 0.
OrderTotals calculateTotals(qint64 discountPercent, Money fixedDiscount, Money subtotal);

// The discount as a whole share of the subtotal, rounded half up:
// ((subtotal - total) × 100 + subtotal / 2) / subtotal, and 0 for a subtotal of 0 or less.
// Both amounts are expected within 0..maxOrderAmountVnd, as stored orders keep them.
qint64 effectiveDiscountPercent(Money subtotal, Money total);
