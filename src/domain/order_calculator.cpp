/*
 * Computes an order's totals from its subtotal and two discounts, and works back from a total to a
 * whole discount percentage. Arguments are checked before any arithmetic, so the multiplications
 * stay within 64 bits.
 */
#include "domain/order_calculator.h"

#include <algorithm>

// The base class is initialised first, so its text is built while `name` and `message` still hold
// their values; the moves come after.
TotalsArgumentError::TotalsArgumentError(QString name, QString message, qint64 value)
    : std::invalid_argument(
        QStringLiteral("Invalid argument (%1): %2: %3").arg(name, message).arg(value).toStdString())
    , name_(std::move(name))
    , message_(std::move(message))
    , value_(value)
{ }

OrderTotals calculateTotals(qint64 discountPercent, Money fixedDiscount, Money subtotal)
{
    const QString notNegative = QStringLiteral("không được âm");
    if (subtotal.amount() < 0)
        throw TotalsArgumentError(QStringLiteral("subtotal"), notNegative, subtotal.amount());
    if (subtotal.amount() > maxOrderAmountVnd)
        throw TotalsArgumentError(
            QStringLiteral("subtotal"), QStringLiteral("vượt quá giới hạn"), subtotal.amount());
    if (discountPercent < 0 || discountPercent > 100)
        throw TotalsArgumentError(QStringLiteral("discountPercent"),
            QStringLiteral("phải từ 0 đến 100"), discountPercent);
    if (fixedDiscount.amount() < 0)
        throw TotalsArgumentError(
            QStringLiteral("fixedDiscount"), notNegative, fixedDiscount.amount());

    // With 10% and a fixed 30.000 on 25.005, the percentage takes 2.501, the rest is 22.504, and
    // the fixed discount is cut to that, leaving a total of 0.
    const Money percentDiscount = subtotal.percent(discountPercent);
    const Money rest = subtotal - percentDiscount;
    const Money applied = std::min(fixedDiscount, rest);
    return {subtotal, percentDiscount, applied, rest - applied};
}

qint64 effectiveDiscountPercent(Money subtotal, Money total)
{
    const qint64 s = subtotal.amount();
    if (s <= 0)
        return 0;
    // Adding s / 2 before dividing rounds to nearest: subtotal 8 and total 7 give (100 + 4) / 8 =
    // 13 for 12.5%.
    return ((s - total.amount()) * 100 + s / 2) / s;
}
