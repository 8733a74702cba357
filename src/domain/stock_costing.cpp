/*
 * Prices stock movements and computes the resulting balances with exact 128-bit products. Both
 * public rounding functions go through wideRoundDiv, which ends in narrowed, and the balance
 * functions build on them. balanceAfter returns a new balance and outValue only a price, so
 * neither alters its input.
 */
#include "domain/stock_costing.h"

#include <limits>
#include <stdexcept>

namespace {

__extension__ using Wide = __int128;
__extension__ using WideMagnitude = unsigned __int128;

qint64 narrowed(Wide value)
{
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max())
        throw std::overflow_error("A stock amount does not fit 64 bits.");
    return qint64(value);
}

qint64 wideRoundDiv(Wide a, qint64 b)
{
    if (b <= 0)
        throw std::domain_error("roundDiv needs a positive divisor.");
    // A product of two 64-bit values is at most 2^126 in magnitude, so 2|a| + b fits unsigned
    // and the quotient fits signed.
    const WideMagnitude magnitude = a < 0 ? WideMagnitude(-a) : WideMagnitude(a);
    // Rounds the magnitude, then restores the sign: for 5 / 2, (10 + 2) / 4 = 3, and -5 gives -3.
    const Wide quotient = Wide((2 * magnitude + WideMagnitude(b)) / (2 * WideMagnitude(b)));
    return narrowed(a < 0 ? -quotient : quotient);
}

} // namespace

qint64 roundDiv(qint64 a, qint64 b)
{
    return wideRoundDiv(a, b);
}

qint64 roundDivProduct(qint64 x, qint64 y, qint64 b)
{
    return wideRoundDiv(Wide(x) * y, b);
}

StockBalance balanceAfter(const StockBalance &before, qint64 qtyChange, qint64 valueChange)
{
    StockBalance after = before;
    after.qty = checkedAdd(before.qty, qtyChange);
    const qint64 value = checkedAdd(before.valueVnd, valueChange);
    if (after.qty > 0) {
        after.valueVnd = value;
        // A value of 100 over 3 units averages 33333 thousandths.
        if (value > 0)
            after.avgCostMilli = roundDivProduct(value, 1000, after.qty);
    } else {
        after.valueVnd = after.qty == 0 ? 0 : roundDivProduct(after.qty, before.avgCostMilli, 1000);
    }
    return after;
}

qint64 outValue(const StockBalance &balance, qint64 qty)
{
    if (balance.qty <= 0)
        return roundDivProduct(qty, balance.avgCostMilli, 1000);
    // Taking the entire stock yields exactly its value, leaving no rounding remainder.
    if (qty <= balance.qty)
        return roundDivProduct(qty, balance.valueVnd, balance.qty);
    // With 2 units worth 100 at average 50000, taking 3 costs 100 + 50 = 150.
    const qint64 shortfall = checkedAdd(qty, -balance.qty);
    return checkedAdd(balance.valueVnd, roundDivProduct(shortfall, balance.avgCostMilli, 1000));
}
