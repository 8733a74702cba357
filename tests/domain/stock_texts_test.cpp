#include "domain/stock_texts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(StockTexts, QuantityIsGroupedWithItsUnit)
{
    EXPECT_EQ(qtyText(12'500, u("ml")), u("12.500 ml"));
    EXPECT_EQ(qtyText(-3, u("cái")), u("-3 cái"));
    EXPECT_EQ(qtyText(-300, u("g")), u("-300 g"));
    EXPECT_EQ(qtyText(0, u("g")), u("0 g"));
}

TEST(StockTexts, UnitCostRoundsTheBinaryValueWithTiesUp)
{
    const std::pair<qint64, const char *> cases[] = {
        {25'000, "25 ₫/g"},
        {1'250'000, "1.250 ₫/g"},
        {12'500, "12,5 ₫/g"},
        {1'500, "1,50 ₫/g"},
        {1'234, "1,23 ₫/g"},
        {123'456, "123,5 ₫/g"},
        {1'125, "1,13 ₫/g"},   // 1.125 is exact in binary: a true tie, up
        {10'417, "10,4 ₫/g"},
        {33'333, "33,3 ₫/g"},
        {1, "0,00 ₫/g"},
        {5, "0,01 ₫/g"},       // 0.005 is slightly above in binary
        {15, "0,01 ₫/g"},      // 0.015 is slightly below in binary
        {9'995, "9,99 ₫/g"},   // 9.995 is slightly below in binary
        {10'050, "10,1 ₫/g"},  // 10.05 is slightly above in binary
        {1'234'567'890'123, "1234567890,1 ₫/g"},
    };
    for (const auto &[cost, text] : cases)
        EXPECT_EQ(unitCostText(cost, u("g")), u(text)) << cost;
}

TEST(StockTexts, PackAndReceiptArithmeticNeverWraps)
{
    EXPECT_EQ(packBaseQty(2, 24'000), 48'000);
    EXPECT_EQ(packBaseQty(999'999'999'999, 1'000'000'000), std::numeric_limits<qint64>::max());

    EXPECT_EQ(receiptUnitCostMilli(500'000, 48'000), 10'417);
    EXPECT_EQ(receiptUnitCostMilli(100, 3), 33'333); // (200000 + 3) ÷ 6, remainder dropped
    EXPECT_EQ(receiptUnitCostMilli(1, 2), 500);
    EXPECT_EQ(receiptUnitCostMilli(999'999'999'999, 1), std::optional<qint64>(999'999'999'999'000));
    EXPECT_EQ(receiptUnitCostMilli(5, 0), std::nullopt);
}

TEST(StockTexts, RecipeCostAndMargin)
{
    // 18 g at 250 đ/g and 30 ml at 40 đ/ml.
    EXPECT_EQ(recipeCostVnd({{18, 250'000}, {30, 40'000}}), 5'700);
    EXPECT_EQ(marginPercent(29'000, 5'700), 80);
    EXPECT_EQ(recipeCostVnd({{-5, 250'000}}), -1'250);
    EXPECT_EQ(recipeCostVnd({{1, 1'500}}), 2);
    EXPECT_EQ(recipeCostVnd({{1, 2'500}}), 3);
    EXPECT_EQ(recipeCostVnd({{-1, 1'500}}), -2);
    EXPECT_EQ(recipeCostVnd({}), 0);
    // Beyond 64 bits on the way, and in the end.
    const qint64 big = std::numeric_limits<qint64>::max();
    EXPECT_EQ(recipeCostVnd({{1'000'000'000, big}, {-1'000'000'000, big}, {1, 1'000}}), 1);
    EXPECT_EQ(recipeCostVnd({{1'000'000'000'000, big}}), big);
    EXPECT_EQ(marginPercent(10'000, 15'000), -50);
}

TEST(StockTexts, CountEstimateUsesTheStocksOwnValue)
{
    EXPECT_EQ(countEstimateVnd({{1000, 50'000, 700}}), -15'000);
    EXPECT_EQ(countEstimateVnd({{1000, 50'000, 1000}}), 0);
    EXPECT_EQ(countEstimateVnd({{-20, -800, 50}, {0, 0, 10}}), 0); // no stock, nothing to share
    EXPECT_EQ(countEstimateVnd({{3, 10, 4}, {3, 10, 4}}), 7);       // 3,33 + 3,33 then rounded
    EXPECT_EQ(countEstimateVnd({{2, 5, 1}}), -3);                   // -2,5 away from zero
}
