/*
 * Derives a shift's money figures from the orders it holds, working them out again on each call:
 * the totals per method feed the cash sales, and these plus the opening cash give the live
 * expected cash.
 */
#include "data/repositories/shift_summary.h"

#include <algorithm>

QList<MethodTotal> ShiftSummary::byMethod() const
{
    QList<MethodTotal> totals;
    for (const CafeOrder &order : paidOrders) {
        const PaymentMethod method = order.paymentMethod.value_or(PaymentMethod::other);
        auto it = std::find_if(totals.begin(), totals.end(),
            [method](const MethodTotal &t) { return t.method == method; });
        if (it == totals.end())
            totals.append({method, order.totalVnd});
        else
            it->totalVnd += order.totalVnd;
    }
    return totals;
}

qint64 ShiftSummary::cashSalesVnd() const
{
    for (const MethodTotal &t : byMethod()) {
        if (t.method == PaymentMethod::cash)
            return t.totalVnd;
    }
    return 0;
}

qint64 ShiftSummary::expectedCashVnd() const
{
    return shift.openingCashVnd + cashSalesVnd();
}

std::optional<qint64> ShiftSummary::differenceVnd() const
{
    if (!shift.countedCashVnd)
        return std::nullopt;
    // Negative means cash is short: 500,000 opening cash plus 300,000 in cash sales expects
    // 800,000, so a count of 790,000 gives -10,000.
    return *shift.countedCashVnd - shift.expectedCashVnd.value_or(expectedCashVnd());
}

qint64 ShiftSummary::revenueVnd() const
{
    qint64 revenue = 0;
    for (const CafeOrder &order : paidOrders)
        revenue += order.totalVnd;
    return revenue;
}
