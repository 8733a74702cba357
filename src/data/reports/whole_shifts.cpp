/*
 * Indexes the range's orders by shift id once, so that of() can merge them into a copy of a stored
 * shift; the index points into the input's lists, which must stay alive and unchanged while of()
 * is used.
 */
#include "data/reports/whole_shifts.h"

#include <algorithm>

WholeShifts::WholeShifts(const ReportInput &input)
    : compact_(input.form == InputForm::compact)
{
    if (!compact_)
        return;
    for (const QList<CafeOrder> *list : {&input.paid, &input.voided}) {
        for (const CafeOrder &order : *list) {
            if (order.shiftId)
                ofShift_[*order.shiftId].append(&order);
        }
    }
}

ShiftSummary WholeShifts::of(const ShiftSummary &stored) const
{
    if (!compact_)
        return stored;
    ShiftSummary whole = stored;
    const auto byId = [](const CafeOrder &a, const CafeOrder &b) { return a.id < b.id; };
    for (const CafeOrder *order : ofShift_.value(stored.shift.id))
        (order->status == OrderStatus::paid ? whole.paidOrders : whole.voidedOrders).append(*order);
    // Appended orders land after the stored ones, so both lists need sorting again.
    std::sort(whole.paidOrders.begin(), whole.paidOrders.end(), byId);
    std::sort(whole.voidedOrders.begin(), whole.voidedOrders.end(), byId);
    return whole;
}
