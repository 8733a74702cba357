/*
 * Checks how a stock quantity and its minimum map to a level.
 */
#include "domain/stock_level.h"

#include <gtest/gtest.h>

TEST(StockLevel, FollowsStockAndThreshold)
{
    struct Case
    {
        qint64 stock;
        qint64 minStock;
        StockLevel level;
    };
    // The minimum itself counts as low, and zero or negative stock is classed before the minimum
    // is considered: 0 against 10 is empty, not low.
    const Case cases[] = {
        {10, 10, StockLevel::low},
        {11, 10, StockLevel::ok},
        {1, 1, StockLevel::low},
        {5, 0, StockLevel::ok},
        {0, 0, StockLevel::empty},
        {0, 10, StockLevel::empty},
        {-2, 0, StockLevel::negative},
        {-2, 10, StockLevel::negative},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stockLevelOf(c.stock, c.minStock), c.level) << c.stock << " / " << c.minStock;
}
