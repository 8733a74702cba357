#include "domain/natural_order.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

TEST(NaturalOrder, NumbersInsideNamesCompareAsNumbers)
{
    struct Case
    {
        const char16_t *before;
        const char16_t *after;
    };
    const Case cases[] = {
        {u"Bột số 3", u"Bột số 27"},
        {u"Bàn 9", u"Bàn 10"},
        {u"Sữa 2 lít", u"Sữa 10 lít"},
        {u"x2y9", u"x2y10"},
        {u"A", u"B"},
        {u"Bột", u"Bột số 1"}, // a name before its longer forms
        {u"7", u"07"}, // equal numbers: fewer leading zeros first
        {u"07 a", u"7 b"}, // the rest decides before the zeros do
        {u"99999999999999999999", u"100000000000000000000"}, // past 64 bits
        {u"Đá 5", u"Đá 5 viên"},
    };
    for (const Case &c : cases) {
        const QStringView before(c.before);
        const QStringView after(c.after);
        EXPECT_TRUE(naturalLess(before, after)) << before.toString().toStdString();
        EXPECT_FALSE(naturalLess(after, before)) << after.toString().toStdString();
    }
    EXPECT_FALSE(naturalLess(u"số 3", u"số 3"));

    QStringList names {u"Túi số 27"_qs, u"Túi số 3"_qs, u"Túi số 100"_qs, u"Cà phê"_qs};
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return naturalLess(a, b); });
    EXPECT_EQ(
        names, (QStringList {u"Cà phê"_qs, u"Túi số 3"_qs, u"Túi số 27"_qs, u"Túi số 100"_qs}));
}
