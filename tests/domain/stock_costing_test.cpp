/*
 * Checks the integer arithmetic that values stock: rounded division, overflow refusals, the
 * running balance and the value of goods taken out. A balance holds a quantity, its value in đồng
 * and an average cost in thousandths of a đồng per unit. outValue prices a withdrawal from such a
 * balance, while balanceAfter applies a signed change of quantity and value and yields the next
 * one. IngredientQuantities, checked last, sums quantities by ingredient.
 */
#include "domain/ingredient_quantities.h"
#include "domain/stock_costing.h"
#include "support/stock_printers.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

} // namespace

TEST(StockCosting, RoundDivRoundsHalvesAwayFromZero)
{
    struct Case
    {
        qint64 a, b, expected;
    };
    const Case cases[] = {
        {5, 2, 3},
        {-5, 2, -3},
        {4, 8, 1},
        {3, 8, 0},
        {-3, 8, 0},
        {-4, 8, -1},
        {7, 7, 1},
        {0, 9, 0},
        {15'000'000, 1000, 15'000},
        {kMax, 1, kMax},
        {kMin, 2, kMin / 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(StockCosting, RefusesRatherThanWraps)
{
    // kMin has no positive counterpart in 64 bits: dividing it by 1 must still work, while
    // multiplying it by -1 gives kMax + 1 and is refused.
    EXPECT_EQ(roundDiv(kMin, 1), kMin);
    EXPECT_THROW(roundDivProduct(kMin, -1, 1), std::overflow_error);
    EXPECT_THROW(roundDiv(1, 0), std::domain_error);
    EXPECT_THROW(checkedAdd(kMax, 1), std::overflow_error);
    EXPECT_THROW(checkedMul(1'000'000'000, 10'000'000'000), std::overflow_error);
    EXPECT_THROW(checkedNegate(kMin), std::overflow_error);
    // The product is held exactly: only a quotient that does not fit fails.
    EXPECT_EQ(roundDivProduct(kMax, 1000, 1000), kMax);
    EXPECT_EQ(roundDivProduct(kMax, kMax, kMax), kMax);
    EXPECT_THROW(roundDivProduct(kMax, 1000, 999), std::overflow_error);
    // The average is value × 1000 / quantity, here about ten times kMax, so it cannot be stored
    // even though the value itself fits.
    EXPECT_THROW(balanceAfter({.qty = 1, .valueVnd = kMax / 100, .avgCostMilli = 0}, 0, 0),
        std::overflow_error);
    // With no stock the average prices everything: kMax × 2000 / 1000 is twice kMax.
    EXPECT_THROW(
        outValue({.qty = 0, .valueVnd = 0, .avgCostMilli = kMax}, 2000), std::overflow_error);
}

// Each row moves the balance of the row before it.
TEST(StockCosting, MovingAverageFollowsEachPosting)
{
    struct Step
    {
        const char *what;
        qint64 qtyChange, valueChange;
        StockBalance after;
    };
    // The average is kept when the stock runs out or its value is negative, so later withdrawals
    // still have a price. A receipt into negative stock nets the values first: -10'000 + 60'000 =
    // 50'000 over 800 g gives 62'500. In the last row 20'000 × 1000 / 201 = 99'502.49 rounds to
    // 99'502.
    const Step steps[] = {
        {"1000 g for 50000 into nothing", 1000, 50'000, {1000, 50'000, 50'000}},
        {"300 g out at its share", -300, -15'000, {700, 35'000, 50'000}},
        {"600 g out leaves 100 g", -600, -30'000, {100, 5'000, 50'000}},
        {"300 g out: whole value plus shortfall", -300, -15'000, {-200, -10'000, 50'000}},
        {"1000 g for 60000 into negative stock", 1000, 60'000, {800, 50'000, 62'500}},
        {"800 g out: nothing left", -800, -50'000, {0, 0, 62'500}},
        {"out of nothing: valued at the average", -200, -12'500, {-200, -12'500, 62'500}},
        {"300 g worth nothing: value stays negative", 300, 0, {100, -12'500, 62'500}},
        {"a receipt that leaves a positive value", 100, 32'500, {200, 20'000, 100'000}},
        {"a third of a đồng rounds", 1, 0, {201, 20'000, 99'502}},
    };
    StockBalance balance;
    for (const Step &step : steps) {
        balance = balanceAfter(balance, step.qtyChange, step.valueChange);
        EXPECT_EQ(balance, step.after) << step.what;
    }
}

TEST(StockCosting, OutValueTakesShareThenAverage)
{
    struct Case
    {
        StockBalance from;
        qint64 qty, expected;
    };
    // Within the stock, the result is value × taken / held, so taking everything leaves no
    // residue. Beyond it, the whole value goes plus the shortfall at the average: 5'000 + 200 ×
    // 50'000 / 1000 = 15'000.
    const Case cases[] = {
        {{1000, 50'000, 50'000}, 300, 15'000}, // share of the value
        {{1000, 50'000, 50'000}, 1000, 50'000}, // exactly all
        {{3, 10, 3'333}, 1, 3}, // 3.33 rounds down
        {{3, 11, 3'667}, 2, 7}, // 7.33
        {{100, 5'000, 50'000}, 300, 15'000}, // whole value + 200 at the average
        {{0, 0, 62'500}, 8, 500}, // no stock: the average
        {{-200, -10'000, 50'000}, 10, 500}, // negative stock: the average
        {{0, 0, 1'500}, 1, 2}, // 1.5 rounds up
        {{100, -12'500, 62'500}, 50, -6'250}, // positive stock worth less than nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(outValue(c.from, c.qty), c.expected)
            << testing::PrintToString(c.from) << " out " << c.qty;
}

TEST(StockCosting, QuantitiesKeepFirstPlaceAndSum)
{
    IngredientQuantities quantities {{7, 10}, {3, 5}, {7, 7}};
    // Ingredient 7 keeps its first position with 10 + 7 = 17.
    EXPECT_EQ(quantities.entries(), (QList<IngredientQuantities::Entry> {{7, 17}, {3, 5}}));
    quantities.add(9, -1);
    quantities.removeIf([](qint64 qty) { return qty < 1; });
    EXPECT_EQ(quantities, (IngredientQuantities {{7, 17}, {3, 5}}));
    // 17 is already held, so adding kMax would overflow.
    EXPECT_THROW(quantities.add(7, kMax), std::overflow_error);
}
