/*
 * Checks the date and time texts. ymd, dmy and hm write the fields a value already has, without
 * converting it. businessDateOf does the opposite: it takes an instant and gives the local
 * calendar date. Each table therefore runs under chosen local zones.
 */
#include "domain/date_texts.h"

#include "local_time_zone.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(DateTexts, FieldsOfTheValueAsWritten)
{
    struct Case
    {
        QDateTime value;
        const char *ymd;
        const char *dmy;
        const char *hm;
    };
    // The two date forms treat early years differently: ymd pads the year to four digits, as in
    // 0999 and 0012, while dmy writes 999 and 12.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 5), QTime(9, 5)), "2026-03-05", "05/03/2026", "09:05"},
        {QDateTime(QDate(2026, 12, 31), QTime(21, 40)), "2026-12-31", "31/12/2026", "21:40"},
        {QDateTime(QDate(2026, 1, 1), QTime(0, 0)), "2026-01-01", "01/01/2026", "00:00"},
        {QDateTime(QDate(999, 3, 5), QTime(12, 0)), "0999-03-05", "05/03/999", "12:00"},
        {QDateTime(QDate(12, 7, 9), QTime(23, 59)), "0012-07-09", "09/07/12", "23:59"},
        // A UTC value gives its UTC fields, whatever the machine's zone.
        {QDateTime(QDate(2026, 3, 4), QTime(23, 30), Qt::UTC), "2026-03-04", "04/03/2026", "23:30"},
    };
    // The values are built before either zone is set, yet must give the same texts under both.
    for (const char *zone : {vietnamZone, newYorkZone}) {
        const LocalTimeZone inZone(zone);
        for (const Case &c : cases) {
            EXPECT_EQ(ymd(c.value), QString::fromUtf8(c.ymd)) << zone;
            EXPECT_EQ(ymd(c.value.date()), QString::fromUtf8(c.ymd)) << zone;
            EXPECT_EQ(dmy(c.value), QString::fromUtf8(c.dmy)) << zone;
            EXPECT_EQ(hm(c.value), QString::fromUtf8(c.hm)) << zone;
        }
    }
}

TEST(DateTexts, BusinessDateIsTheLocalCalendarDate)
{
    struct Case
    {
        const char *zone;
        QDateTime utc;
        const char *businessDate;
    };
    const auto utc = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
    };
    // The pairs sit on both sides of local midnight. Vietnam is at UTC+7, so 16:59 UTC is 23:59
    // and 17:00 UTC opens the next day. New York in summer is at UTC-4, so its day turns at 04:00
    // UTC.
    const Case cases[] = {
        // 06:00 in Vietnam belongs to that day, though its UTC date is the day before.
        {vietnamZone, utc(2026, 3, 4, 23, 0), "2026-03-05"},
        {vietnamZone, utc(2026, 3, 5, 16, 59), "2026-03-05"},
        {vietnamZone, utc(2026, 3, 5, 17, 0), "2026-03-06"},
        {vietnamZone, utc(2026, 12, 31, 17, 0), "2027-01-01"},
        // Behind UTC the local date lags: 22:00 of the 4th in winter, 23:30 of 30 June in summer.
        {newYorkZone, utc(2026, 3, 5, 3, 0), "2026-03-04"},
        {newYorkZone, utc(2026, 7, 1, 3, 30), "2026-06-30"},
        {newYorkZone, utc(2026, 7, 1, 4, 0), "2026-07-01"},
    };
    for (const Case &c : cases) {
        // Must be in place before businessDateOf and toLocalTime run, as both depend on the local
        // zone.
        const LocalTimeZone inZone(c.zone);
        const QString expected = QString::fromUtf8(c.businessDate);
        EXPECT_EQ(businessDateOf(c.utc), expected) << c.zone << " " << c.businessDate;
        // Epoch seconds and the local form name the same instant as the UTC value, so the three
        // calls must agree.
        EXPECT_EQ(businessDateOf(c.utc.toSecsSinceEpoch()), expected) << c.zone;
        EXPECT_EQ(businessDateOf(c.utc.toLocalTime()), expected) << c.zone;
        EXPECT_EQ(businessDateOf(c.utc).size(), 10);
    }
}
