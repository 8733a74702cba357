#pragma once

#include "data/db/tables/table_classes.h"

#include <QList>

#include <optional>

// The paid total of one payment method within a shift.
struct MethodTotal
{
    PaymentMethod method = PaymentMethod::cash;
    qint64 totalVnd = 0;

    friend bool operator==(const MethodTotal &, const MethodTotal &) = default;
};

// A shift with its orders and cash figures. The figures are computed from the orders on
// every read, so a paid order voided later leaves them; only the expected cash stored at
// closing (and with it differenceVnd) stays as it was.
struct ShiftSummary
{
    Shift shift {};
    QList<CafeOrder> paidOrders {}; // paid orders carrying this shift, by id
    QList<CafeOrder> voidedOrders {}; // voided orders carrying this shift, by id
    // Orders still open that were created within the shift (both ends included; no end
    // while the shift is open), by id. They carry no shift yet.
    QList<CafeOrder> openOrders {};

    // The paid total per method, in the order the methods first occur among the paid
    // orders; an order without a method counts as `other`. Methods never used are absent.
    QList<MethodTotal> byMethod() const;
    // The cash part of byMethod(), or 0.
    qint64 cashSalesVnd() const;
    // Opening cash plus cash sales, always the live figure.
    qint64 expectedCashVnd() const;
    // None until the cash is counted; then counted minus the expected cash stored at
    // closing (the live figure when none was stored).
    std::optional<qint64> differenceVnd() const;
    // The sum of the paid orders' totals.
    qint64 revenueVnd() const;

    friend bool operator==(const ShiftSummary &, const ShiftSummary &) = default;
};
