#pragma once

#include "domain/money.h"

#include <QtGlobal>

// The costing rules of the stock ledger: a moving weighted average in thousandths of a đồng
// per base unit. Pure arithmetic on one ingredient's balance; the store reads and writes the
// balance around them.
//
// Every product is formed exactly in 128 bits. A result that does not fit 64 bits throws
// std::overflow_error rather than wrapping, so a corrupt balance is never written.

// Integer division of `a` by `b` (> 0; std::domain_error otherwise), halves rounded away from
// zero: roundDiv(5, 2) = 3, roundDiv(-5, 2) = -3.
qint64 roundDiv(qint64 a, qint64 b);
// roundDiv(x × y, b) with the product held exactly.
qint64 roundDivProduct(qint64 x, qint64 y, qint64 b);


// What an ingredient holds: quantity in base units (may be negative), its value in đồng and
// the average cost per base unit in thousandths of a đồng.
struct StockBalance
{
    qint64 qty = 0;
    qint64 valueVnd = 0;
    qint64 avgCostMilli = 0;

    friend bool operator==(const StockBalance &, const StockBalance &) = default;
};

// The balance after a movement of `qtyChange` units worth `valueChange` đồng.
// - Positive stock keeps the summed value whatever its sign; the average follows it only while
//   that value is positive too.
// - No stock is worth nothing; negative stock is valued at the average. The average stays.
StockBalance balanceAfter(const StockBalance &before, qint64 qtyChange, qint64 valueChange);

// What taking `qty` (> 0) units out of `balance` is worth: the proportional share of the value
// while the stock covers it, the whole value plus the shortfall at the average when it does
// not, and everything at the average when there is no stock.
qint64 outValue(const StockBalance &balance, qint64 qty);
