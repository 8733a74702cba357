/*
 * Checks how an order's discounts are worked out and how a finished discount is turned back into a
 * percentage, using tables of worked amounts. The parameterised suite passes each row through
 * GetParam to one test body, which compares the whole result and then adds its parts back up.
 * Rejected arguments have their own table, because they end in a TotalsArgumentError instead of a
 * result.
 */
#include "domain/order_calculator.h"

#include "support/case_names.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The first three fields are the input and the last three the expected result. Rows are filled by
// position and the fields share one type, so reordering them would still compile and change what
// each row means.
struct TotalsCase
{
    qint64 subtotal;
    qint64 percent;
    qint64 fixed;
    qint64 percentDiscount;
    qint64 fixedDiscount;
    qint64 total;
};

// GoogleTest finds this overload through the namespace of TotalsCase, so it has to stay beside the
// struct.
void PrintTo(const TotalsCase &c, std::ostream *out)
{
    *out << "subtotal " << c.subtotal << ", " << c.percent << "%, fixed " << c.fixed;
}

class CalculateTotals : public ::testing::TestWithParam<TotalsCase>
{
};

} // namespace

// For 12345 at 15% and 1000 fixed, 1851.75 rounds to 1852, which leaves 10493, and then 9493 after
// the fixed part. With 50000 fixed on 45000 at 10%, only 40500 is left to take, so the total stops
// at 0.
TEST_P(CalculateTotals, TakesThePercentageFirstAndCapsTheFixedAmountAtTheRest)
{
    const TotalsCase c = GetParam();
    const OrderTotals totals = calculateTotals(c.percent, Money(c.fixed), Money(c.subtotal));
    EXPECT_EQ(totals,
        (OrderTotals {
            Money(c.subtotal), Money(c.percentDiscount), Money(c.fixedDiscount), Money(c.total)}));
    EXPECT_EQ(totals.percentDiscount + totals.fixedDiscount + totals.total, totals.subtotal);
}

INSTANTIATE_TEST_SUITE_P(Examples, CalculateTotals,
    ::testing::Values(TotalsCase {45000, 10, 0, 4500, 0, 40500},
        TotalsCase {12345, 15, 1000, 1852, 1000, 9493},
        TotalsCase {45000, 10, 50000, 4500, 40500, 0},
        // Half a đồng or more counts as a whole one.
        TotalsCase {50, 1, 0, 1, 0, 49}, TotalsCase {49, 1, 0, 0, 0, 49},
        TotalsCase {0, 0, 0, 0, 0, 0}, TotalsCase {0, 100, 5000, 0, 0, 0},
        TotalsCase {0, 37, 0, 0, 0, 0},
        // A full percentage leaves nothing for the fixed amount.
        TotalsCase {80000, 100, 5000, 80000, 0, 0}, TotalsCase {80000, 0, 80000, 0, 80000, 0},
        TotalsCase {maxOrderAmountVnd, 100, 1, maxOrderAmountVnd, 0, 0},
        TotalsCase {maxOrderAmountVnd, 33, 0, 3'300'000'000'000'000, 0, 6'700'000'000'000'000}),
    PrintedCaseName());

TEST(CalculateTotalsArguments, AreCheckedInTheOrderSubtotalPercentFixed)
{
    struct Case
    {
        qint64 percent;
        qint64 fixed;
        qint64 subtotal;
        const char *name;
        const char *message;
        qint64 value;
    };
    // Rows with several bad arguments pin the order: 101, -1, -1 is reported as the subtotal, and
    // -1, -1, 1000 as the percentage.
    const Case cases[] = {
        {0, 0, -1, "subtotal", "không được âm", -1},
        {101, -1, -1, "subtotal", "không được âm", -1},
        {0, 0, maxOrderAmountVnd + 1, "subtotal", "vượt quá giới hạn", maxOrderAmountVnd + 1},
        {101, 0, 1000, "discountPercent", "phải từ 0 đến 100", 101},
        {-1, -1, 1000, "discountPercent", "phải từ 0 đến 100", -1},
        {0, -1, 1000, "fixedDiscount", "không được âm", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            calculateTotals(c.percent, Money(c.fixed), Money(c.subtotal));
            // Reached only when the call returns normally.
            ADD_FAILURE() << "no argument error";
        } catch (const TotalsArgumentError &e) {
            EXPECT_EQ(e.name(), QString::fromUtf8(c.name));
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.value(), c.value);
        }
    }
}

TEST(EffectiveDiscountPercent, IsTheDiscountShareRoundedHalfUp)
{
    struct Case
    {
        qint64 subtotal;
        qint64 total;
        qint64 percent;
    };
    // 79500 out of 100000 is a discount of 20.5%, which gives 21. A subtotal of zero or less gives
    // 0, as there is nothing to take a share of.
    const Case cases[] = {
        {0, 0, 0},
        {-5, 0, 0},
        {100000, 80000, 20},
        {100000, 79600, 20}, // 20.4
        {100000, 79500, 21}, // 20.5
        {100000, 100000, 0},
        {100000, 0, 100},
        {3, 2, 33},
        {maxOrderAmountVnd, 0, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(effectiveDiscountPercent(Money(c.subtotal), Money(c.total)), c.percent)
            << c.subtotal << " " << c.total;
}
