#pragma once

#include <QList>
#include <QString>

#include <optional>

// How quantities and costs of ingredients read on screen, and the estimates the stock screens
// show while a person types. Pure arithmetic; every product that could leave 64 bits is
// formed in 128 bits.

// The whole quantity grouped by "." and the unit: "12.500 ml", "-3 cái".
QString qtyText(qint64 qty, const QString &unit);

// A cost per unit in thousandths of a đồng (above 0), as "25 ₫/g" when it is whole đồng, else
// with one decimal from 10 đồng up and two below, a decimal comma and no grouping: "12,5 ₫/g",
// "1,50 ₫/ml". The decimals round the exact binary value of cost ÷ 1000, a tie going up
// (1125 gives "1,13"), as the amount would be read back from a floating-point number.
QString unitCostText(qint64 costMilli, const QString &unit);

// The base units of `count` packs of `packQty` units each. A product beyond 64 bits gives the
// largest quantity, which every store check refuses as too large.
qint64 packBaseQty(qint64 count, qint64 packQty);

// value × 1000 ÷ baseQty rounded half up: the unit cost of a receipt in thousandths of a đồng
// per unit. None when baseQty is not positive or the result leaves 64 bits.
std::optional<qint64> receiptUnitCostMilli(qint64 valueVnd, qint64 baseQty);

// One line of a recipe priced at its ingredient's average cost.
struct CostedLine
{
    qint64 qty = 0; // signed for an option
    qint64 avgCostMilli = 0;
};

// Σ qty × average ÷ 1000, rounded to whole đồng with halves away from zero; the sum is held
// exactly, and a total beyond 64 bits is clamped to the nearest 64-bit value.
qint64 recipeCostVnd(const QList<CostedLine> &lines);

// (price − cost) × 100 ÷ price rounded to a whole percent; price must be above 0.
qint64 marginPercent(qint64 priceVnd, qint64 costVnd);

// One counted ingredient as the count screen shows it.
struct CountedStock
{
    qint64 stockQty = 0;
    qint64 stockValueVnd = 0;
    qint64 counted = 0;
};

// What the counted differences are worth at the stocks' own values: Σ (counted − stock) ×
// value ÷ stock over the ingredients with positive stock, rounded to whole đồng with halves
// away from zero. Stock at 0 or below adds nothing (it has no value to share).
qint64 countEstimateVnd(const QList<CountedStock> &lines);
