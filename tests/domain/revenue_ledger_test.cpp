/*
 * Checks how daily revenue rows become a ledger bounded by two ISO dates, and how such dates are
 * turned into day/month/year text. fromDaily refuses reversed bounds, drops rows outside them and
 * merges rows of one date; days() and totalVnd() are then read from the ledger it returns.
 */
#include "domain/revenue_ledger.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

TEST(RevenueLedger, keepsTheRangeAndSumsEachDate)
{
    // Both bounds belong to the range, so the row of 31 March counts. Rows arrive out of order and
    // leave by date: 150'000 + 350'000 gives 500'000 for 5 March, and the total is -20'000 +
    // 500'000 + 70'000 = 550'000.
    const auto ledger = RevenueLedgerS1a::fromDaily(u"2025-03-01"_s, u"2025-03-31"_s,
        {
            {u"2025-02-28"_s, 3, 900'000},  // before the range
            {u"2025-03-05"_s, 2, 150'000},
            {u"2025-03-02"_s, 1, -20'000},  // a negative day stays negative
            {u"2025-03-05"_s, 4, 350'000},  // same date: summed
            {u"2025-04-01"_s, 9, 1'000'000}, // after the range
            {u"2025-03-31"_s, 1, 70'000},
        });
    EXPECT_EQ(ledger.from(), u"2025-03-01"_s);
    EXPECT_EQ(ledger.to(), u"2025-03-31"_s);
    const QList<LedgerDay> expected = {
        {u"2025-03-02"_s, -20'000}, {u"2025-03-05"_s, 500'000}, {u"2025-03-31"_s, 70'000}};
    EXPECT_EQ(ledger.days(), expected);
    EXPECT_EQ(ledger.totalVnd(), 550'000);

    // Equal bounds are a valid one-day range.
    const auto empty = RevenueLedgerS1a::fromDaily(u"2025-03-07"_s, u"2025-03-07"_s, {});
    EXPECT_TRUE(empty.days().isEmpty());
    EXPECT_EQ(empty.totalVnd(), 0);
}

TEST(RevenueLedger, refusesAReversedRangeAsAnArgumentError)
{
    try {
        RevenueLedgerS1a::fromDaily(u"2025-03-02"_s, u"2025-03-01"_s, {});
        FAIL() << "a reversed range was accepted";
    } catch (const std::invalid_argument &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"Ngày bắt đầu phải trước hoặc bằng ngày kết thúc."_s);
    }
}

TEST(RevenueLedger, isoToDmyReordersThreeParts)
{
    EXPECT_EQ(isoToDmy(u"2025-03-07"_s), u"07/03/2025"_s);
    EXPECT_EQ(isoToDmy(u"2025-3-7"_s), u"7/3/2025"_s); // reordered, not re-padded
    // Text without three dash-separated parts comes back unchanged.
    EXPECT_EQ(isoToDmy(u"2025/03/07"_s), u"2025/03/07"_s);
    EXPECT_EQ(isoToDmy(u"2025-03"_s), u"2025-03"_s);
    EXPECT_EQ(isoToDmy(QString()), QString());
}
