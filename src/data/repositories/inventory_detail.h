#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/app_exception.h"
#include "domain/stock_costing.h"

#include <QString>

#include <stdexcept>

// Helpers shared by the source files of InventoryRepository.
namespace inventory_detail {

// The text between straight double quotation marks, as audit details quote names.
inline QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// An ingredient's balance, as the costing reads it.
inline StockBalance balanceOf(const Ingredient &row)
{
    return {.qty = row.stockQty, .valueVnd = row.stockValueVnd, .avgCostMilli = row.avgCostMilli};
}

// The three balance columns of an ingredient, the only ones a posting writes.
inline IngredientsCompanion balanceColumns(const StockBalance &balance)
{
    return {.stockQty = balance.qty,
        .stockValueVnd = balance.valueVnd,
        .avgCostMilli = balance.avgCostMilli};
}

// Runs `body`; an amount that leaves 64 bits on the way (the costing throws
// std::overflow_error) becomes the refusal "Giá trị không hợp lệ.". Run it around the
// transaction, so that the rollback has happened when the refusal is raised.
template<class F> auto refusingOverflow(F &&body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::overflow_error &) {
        throw AppException(QStringLiteral("Giá trị không hợp lệ."));
    }
}

} // namespace inventory_detail
