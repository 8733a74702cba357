/*
 * Turns stock quantities and costs into display text and estimates. Products of two 64-bit values
 * are summed or divided as `Wide`, and the result is brought back into 64 bits by clamping or by
 * giving none. The two on-screen estimates at the end work in doubles instead, and end in llround.
 */
#include "domain/stock_texts.h"

#include "domain/money.h"

#include <cmath>
#include <limits>

namespace {

__extension__ using Wide = __int128;

qint64 clamped(Wide value)
{
    if (value > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (value < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// a ÷ b (b > 0) rounded half away from zero.
Wide roundHalfAway(Wide a, Wide b)
{
    // Rounding the magnitude and restoring the sign makes halves symmetric: -1500 over 1000 gives
    // (3000 + 1000) / 2000 = 2, so -2.
    const Wide magnitude = a < 0 ? -a : a;
    const Wide quotient = (2 * magnitude + b) / (2 * b);
    return a < 0 ? -quotient : quotient;
}

// The exact binary value of `x` (≥ 0) times `scale`, rounded to a whole number with a tie
// going up.
qint64 scaledRoundedUp(double x, int scale)
{
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent); // x = fraction × 2^exponent
    // A double carries 53 significant bits, so the scaled fraction is a whole number and nothing
    // is lost.
    const auto mantissa = Wide(std::ldexp(fraction, 53)); // x = mantissa × 2^(exponent − 53)
    const Wide scaled = mantissa * scale;
    const int shift = 53 - exponent;
    if (shift <= 0)
        return clamped(scaled << -shift);
    // The scaled mantissa stays below 2^60 for a scale up to 100, far under half of 2^120, so the
    // result rounds to 0; this also keeps the shifts below within 128 bits.
    if (shift >= 120)
        return 0;
    const Wide one = 1;
    const Wide whole = scaled >> shift;
    const Wide rest = scaled & ((one << shift) - 1);
    // For 1.125 at scale 100 the whole part is 112 and the rest exactly half, giving 113.
    return clamped(rest >= (one << (shift - 1)) ? whole + 1 : whole);
}

} // namespace

QString qtyText(qint64 qty, const QString &unit)
{
    return moneyText(qty) + u' ' + unit;
}

QString unitCostText(qint64 costMilli, const QString &unit)
{
    const QString suffix = QStringLiteral(" ₫/") + unit;
    if (costMilli % 1000 == 0)
        return moneyText(costMilli / 1000) + suffix;
    const int decimals = costMilli >= 10'000 ? 1 : 2;
    const int scale = decimals == 1 ? 10 : 100;
    const qint64 rounded = scaledRoundedUp(double(costMilli) / 1000.0, scale);
    // The remainder is padded to the number of decimals: 105 at scale 100 reads "1,05", not "1,5".
    return QString::number(rounded / scale) + u','
        + QStringLiteral("%1").arg(rounded % scale, decimals, 10, QLatin1Char('0')) + suffix;
}

qint64 packBaseQty(qint64 count, qint64 packQty)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(count, packQty, &product))
        return std::numeric_limits<qint64>::max();
    return product;
}

std::optional<qint64> receiptUnitCostMilli(qint64 valueVnd, qint64 baseQty)
{
    if (baseQty <= 0)
        return std::nullopt;
    // Doubling both sides adds the half without a fraction: 1 đồng over 16 units is (2000 + 16) /
    // 32 = 63, from 62.5.
    const Wide cost = (Wide(2000) * valueVnd + baseQty) / (Wide(2) * baseQty);
    if (cost > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(cost);
}

qint64 recipeCostVnd(const QList<CostedLine> &lines)
{
    Wide sum = 0;
    for (const CostedLine &line : lines)
        sum += Wide(line.qty) * line.avgCostMilli;
    return clamped(roundHalfAway(sum, 1000));
}

qint64 marginPercent(qint64 priceVnd, qint64 costVnd)
{
    return qint64(std::llround((double(priceVnd) - double(costVnd)) * 100.0 / double(priceVnd)));
}

qint64 countEstimateVnd(const QList<CountedStock> &lines)
{
    double sum = 0;
    for (const CountedStock &line : lines) {
        if (line.stockQty <= 0 || line.counted == line.stockQty)
            continue;
        // Stock 10 worth 50000 and counted as 8 adds -2 × 50000 / 10 = -10000.
        sum += double(line.counted - line.stockQty) * double(line.stockValueVnd)
            / double(line.stockQty);
    }
    return qint64(std::llround(sum));
}
