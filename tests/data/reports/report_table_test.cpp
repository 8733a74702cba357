/*
 * Pins down how report values become Vietnamese display text and how the averages and percentages
 * are calculated. Table-driven cases send a cell value and a column kind through formatCell, while
 * the percent, minute and padding helpers are also called directly. The remaining tests cover
 * integer averaging, division by zero, when a table counts as empty, and the wording of a period.
 * No test depends on another, so they can run in any order.
 */
#include "data/reports/report_table.h"

#include "domain/money.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct CellCase
{
    ReportCell value;
    ColKind kind;
    QString expected;
};

const QList<CellCase> &cellCases()
{
    // Built once on first call and then shared read-only. The number types matter: qint64 1234567
    // in a text column gives "1234567", whereas the real 3.0 keeps its decimal as "3.0".
    static const QList<CellCase> cases {
        // No value and texts are the same in every kind.
        {ReportCell {}, ColKind::text, u""_s},
        {ReportCell {}, ColKind::money, u""_s},
        {ReportCell {}, ColKind::percent, u""_s},
        {ReportCell {}, ColKind::minutes, u""_s},
        {u""_s, ColKind::count, u""_s},
        {u""_s, ColKind::money, u""_s},
        {u"Tổng"_s, ColKind::money, u"Tổng"_s},
        {u"1,5"_s, ColKind::percent, u"1,5"_s},
        // Text columns write numbers plainly, unrounded.
        {qint64(1234567), ColKind::text, u"1234567"_s},
        {2.5, ColKind::text, u"2.5"_s},
        {3.0, ColKind::text, u"3.0"_s},
        // Counts round halves away from zero and group thousands as the screens do.
        {1234.5, ColKind::count, u"1.235"_s},
        {-2.5, ColKind::count, u"-3"_s},
        {qint64(1234567), ColKind::count, u"1.234.567"_s},
        {qint64(-12000), ColKind::count, u"-12.000"_s},
        {0.4, ColKind::count, u"0"_s},
        // Money goes through the one money format.
        {1234.4, ColKind::money, Money(1234).format()},
        {qint64(-25000), ColKind::money, Money(-25000).format()},
        {qint64(9'000'000'000'000), ColKind::money, Money(9'000'000'000'000).format()},
        {100.0, ColKind::percent, u"100%"_s},
        {33.333, ColKind::percent, u"33,3%"_s},
        {qint64(0), ColKind::percent, u"0%"_s},
        {qint64(135), ColKind::minutes, u"2 giờ 15 phút"_s},
    };
    return cases;
}

} // namespace

TEST(FormatCell, WritesEachKindByOneRule)
{
    for (const CellCase &c : cellCases()) {
        // All cases share one expectation, so the trace adds the expected text to a failure
        // message to help find the row.
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(formatCell(c.value, c.kind), c.expected);
    }
}

TEST(FormatCell, MoneyAboveTheIntRangeIsNotTruncated)
{
    // 3 billion đồng as a real number: a 32-bit rounding would overflow.
    EXPECT_EQ(formatCell(3'000'000'000.4, ColKind::money), Money(3'000'000'000).format());
    // The half rounds up to 3,000,000,001, which is past the 32-bit signed maximum of
    // 2,147,483,647.
    EXPECT_EQ(formatCell(3'000'000'000.5, ColKind::count), u"3.000.000.001"_s);
}

TEST(FormatPercent, OneDecimalWithCommaAndNoTrailingZero)
{
    // Rounding comes before the text is tidied: 99.96 becomes 100.0 and loses its zero decimal,
    // and -0.04 becomes zero and must also lose its minus sign.
    const QList<std::pair<double, QString>> cases {{12.345, u"12,3%"_s}, {100.0, u"100%"_s},
        {0.0, u"0%"_s}, {7.5, u"7,5%"_s}, {12.04, u"12%"_s}, {-3.2, u"-3,2%"_s},
        {-0.04, u"0%"_s}, {-0.0, u"0%"_s}, {99.96, u"100%"_s}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(formatPercent(value), expected) << value;
}

TEST(FormatMinutes, MinutesThenHoursUncapped)
{
    // Minutes are rounded before being split into hours, so 59.6 becomes 60 and reads as one hour,
    // not "60 phút". Hours do not roll over into days: 1565 = 26 * 60 + 5.
    const QList<std::pair<double, QString>> cases {{0, u"0 phút"_s}, {45, u"45 phút"_s},
        {-5, u"-5 phút"_s}, {59.4, u"59 phút"_s}, {59.6, u"1 giờ"_s}, {60, u"1 giờ"_s},
        {61, u"1 giờ 1 phút"_s}, {135, u"2 giờ 15 phút"_s}, {1565, u"26 giờ 5 phút"_s}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(formatMinutes(value), expected) << value;
}

TEST(Two, PadsToTwoDigits)
{
    EXPECT_EQ(two(7), u"07"_s);
    EXPECT_EQ(two(0), u"00"_s);
    EXPECT_EQ(two(12), u"12"_s);
    // Two is a minimum width, so longer numbers keep all their digits.
    EXPECT_EQ(two(123), u"123"_s);
}

TEST(AverageOf, RoundsHalvesAwayFromZeroInWholeNumbers)
{
    EXPECT_EQ(averageOf(100'000, 3), 33'333);
    EXPECT_EQ(averageOf(25'001, 2), 12'501);
    // -12,500.5 moves away from zero to -12,501, mirroring the positive case.
    EXPECT_EQ(averageOf(-25'001, 2), -12'501);
    EXPECT_EQ(averageOf(5, 0), 0);
    EXPECT_EQ(averageOf(0, 7), 0);
    // Beyond the range where a double holds every whole number.
    const qint64 big = (qint64(1) << 60) + 1;
    // Near 2^60 adjacent doubles are 256 apart, so going through floating point would lose the
    // final 1.
    EXPECT_EQ(averageOf(big, 1), big);
    // The sum is 2^61 + 3, half of which is 2^60 + 1.5, rounding up to 2^60 + 2.
    EXPECT_EQ(averageOf(big * 2 + 1, 2), big + 1);
}

TEST(ShareOf, IsZeroWhenNothingIsDivided)
{
    // A zero whole gives 0 instead of infinity; otherwise the result is already scaled to percent.
    EXPECT_DOUBLE_EQ(shareOf(5, 0), 0.0);
    EXPECT_DOUBLE_EQ(shareOf(1, 4), 25.0);
}

TEST(ReportTable, EmptyMeansNoRowsWhateverTheTotalsAndNotes)
{
    ReportTable t;
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.emptyText, u"Chưa có dữ liệu trong khoảng này."_s);
    t.total = ReportRow {u"Tổng"_s, qint64(0)};
    t.notes = {u"n"_s};
    EXPECT_TRUE(t.isEmpty());
    t.rows.append({u"a"_s});
    EXPECT_FALSE(t.isEmpty());
    // A short row reads none past its end.
    EXPECT_EQ(formatCell(ReportTable::cellAt(t.rows.first(), 3), ColKind::money), u""_s);
}

TEST(ReportHeader, PeriodWritesTheDatesAsRequested)
{
    ReportHeader h;
    h.from = u"2025-03-01"_s;
    h.to = u"2025-03-01"_s;
    EXPECT_EQ(h.period(), u"Ngày 2025-03-01"_s);
    // Only the end date changes, which switches the text from the single-day form to the range
    // form.
    h.to = u"2025-03-07"_s;
    EXPECT_EQ(h.period(), u"Từ 2025-03-01 đến 2025-03-07"_s);
}
