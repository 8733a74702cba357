/*
 * Grades a stock quantity, testing its sign first so minStock matters only above zero.
 */
#include "domain/stock_level.h"

StockLevel stockLevelOf(qint64 stockQty, qint64 minStock)
{
    if (stockQty < 0)
        return StockLevel::negative;
    if (stockQty == 0)
        return StockLevel::empty;
    return minStock < 1 || minStock < stockQty ? StockLevel::ok : StockLevel::low;
}
