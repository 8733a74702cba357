/*
 * Checks how a date selection turns a preset and the current time, or two picked days, into an
 * inclusive range of calendar days. The range is exposed as yyyy-MM-dd texts and as a dd/MM/yyyy
 * label. Presets are run under a Vietnamese and a New York zone, because "today" depends on the
 * local zone.
 */
#include "domain/date_selection.h"

#include "local_time_zone.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(DateSelection, PresetsCoverWholeCalendarDaysEndingToday)
{
    struct Case
    {
        QDate today;
        RangePreset preset;
        const char *from;
        const char *to;
        const char *label;
    };
    // last7 counts today, so it starts six days back: from 3 March that is 25 February in 2026 and
    // 26 February in the leap year 2024. The custom preset without picked days gives today alone.
    const Case cases[] = {
        {QDate(2026, 3, 17), RangePreset::today, "2026-03-17", "2026-03-17", "17/03/2026"},
        {QDate(2026, 3, 17), RangePreset::custom, "2026-03-17", "2026-03-17", "17/03/2026"},
        {QDate(2026, 3, 3), RangePreset::last7, "2026-02-25", "2026-03-03",
            "25/02/2026 – 03/03/2026"},
        {QDate(2024, 3, 3), RangePreset::last7, "2024-02-26", "2024-03-03",
            "26/02/2024 – 03/03/2024"},
        {QDate(2027, 1, 4), RangePreset::last7, "2026-12-29", "2027-01-04",
            "29/12/2026 – 04/01/2027"},
        // The week after clocks go forward in New York (8 March 2026).
        {QDate(2026, 3, 10), RangePreset::last7, "2026-03-04", "2026-03-10",
            "04/03/2026 – 10/03/2026"},
        {QDate(2026, 3, 17), RangePreset::thisMonth, "2026-03-01", "2026-03-17",
            "01/03/2026 – 17/03/2026"},
        {QDate(2026, 3, 1), RangePreset::thisMonth, "2026-03-01", "2026-03-01", "01/03/2026"},
    };
    for (const char *zone : {vietnamZone, newYorkZone}) {
        // Set before the QDateTime values below are made, since those are in local time. The table
        // holds plain QDate values, which have no zone.
        const LocalTimeZone inZone(zone);
        for (const Case &c : cases) {
            // Times near midnight expose arithmetic in hours instead of days. In New York, 10
            // March 00:30 minus 6 × 24 hours is 3 March 23:30, because the clocks changed in
            // between, while the expected start is 4 March.
            for (QTime time : {QTime(0, 0), QTime(0, 30), QTime(23, 59)}) {
                const DateSelection s = DateSelection::preset(c.preset, QDateTime(c.today, time));
                EXPECT_EQ(s.preset(), c.preset);
                EXPECT_EQ(s.from(), QString::fromUtf8(c.from)) << zone << " " << c.label;
                EXPECT_EQ(s.to(), QString::fromUtf8(c.to)) << zone << " " << c.label;
                EXPECT_EQ(s.label(), QString::fromUtf8(c.label)) << zone;
                EXPECT_LE(s.firstDay(), s.lastDay());
            }
        }
    }
}

TEST(DateSelection, TodayIsTheLocalDateOfNow)
{
    // 20:00 UTC on the 4th is already the 5th in Vietnam and still the 4th in New York.
    const QDateTime now(QDate(2026, 3, 4), QTime(20, 0), Qt::UTC);
    struct Case
    {
        const char *zone;
        const char *today;
    };
    for (const Case &c : {Case {vietnamZone, "2026-03-05"}, Case {newYorkZone, "2026-03-04"}}) {
        const LocalTimeZone inZone(c.zone);
        // The value's own UTC date would give the 4th in both zones, so preset() has to convert to
        // local time first.
        EXPECT_EQ(
            DateSelection::preset(RangePreset::today, now).from(), QString::fromUtf8(c.today));
    }
}

TEST(DateSelection, CustomRangeKeepsItsDaysInOrder)
{
    const DateSelection oneDay = DateSelection::custom(QDate(2026, 5, 9), QDate(2026, 5, 9));
    EXPECT_EQ(oneDay.preset(), RangePreset::custom);
    EXPECT_EQ(oneDay.label(), QStringLiteral("09/05/2026"));
    // U+2013 is the dash that joins two dates; a single day is written without it.
    EXPECT_FALSE(oneDay.label().contains(QChar(0x2013)));

    const DateSelection picked = DateSelection::custom(QDate(2026, 5, 1), QDate(2026, 5, 9));
    // Days picked in reverse are swapped, so both selections compare equal.
    const DateSelection reversed = DateSelection::custom(QDate(2026, 5, 9), QDate(2026, 5, 1));
    EXPECT_EQ(picked, reversed);
    EXPECT_EQ(picked.from(), QStringLiteral("2026-05-01"));
    EXPECT_EQ(picked.to(), QStringLiteral("2026-05-09"));
    EXPECT_EQ(picked.label(), QStringLiteral("01/05/2026 – 09/05/2026"));
    // With a valid date and an empty time, QDateTime uses midnight.
    EXPECT_NE(picked, DateSelection::preset(RangePreset::today, QDateTime(QDate(2026, 5, 9), {})));
}
