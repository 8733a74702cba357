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
        // The Vietnamese alphabet: a ă â, d đ, e ê, o ô ơ, u ư, each a letter of its own.
        {u"an", u"ăn"},
        {u"ăn", u"ân"},
        {u"Dầu", u"Đa"},
        {u"Đa", u"Zô"}, // nor does a letter with a mark come after "Z"
        {u"Ấm", u"Zô"},
        {u"en", u"ên"},
        {u"ong", u"ông"},
        {u"ông", u"ơn"},
        {u"ung", u"ưa"},
        {u"Uống", u"Ưa"},
        // Tone marks and case decide only between the same letters.
        {u"ám", u"An"},
        {u"Ăn", u"âm"},
        {u"an", u"An"},
        {u"a", u"à"},
        {u"à", u"á"},
        {u"á", u"ạ"},
        // The same letters written composed or as a letter and its marks: still one order.
        {u"Ba\u0306", u"Ba\u0302"},
        {u"Bă", u"Ba\u0302"},
    };
    for (const Case &c : cases) {
        const QStringView before(c.before);
        const QStringView after(c.after);
        EXPECT_TRUE(naturalLess(before, after)) << before.toString().toStdString();
        EXPECT_FALSE(naturalLess(after, before)) << after.toString().toStdString();
    }
    EXPECT_FALSE(naturalLess(u"số 3", u"số 3"));
    EXPECT_EQ(compareNames(u"số 3", u"số 3"), 0);

    QStringList names {u"Túi số 27"_qs, u"Túi số 3"_qs, u"Túi số 100"_qs, u"Cà phê"_qs};
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return naturalLess(a, b); });
    EXPECT_EQ(
        names, (QStringList {u"Cà phê"_qs, u"Túi số 3"_qs, u"Túi số 27"_qs, u"Túi số 100"_qs}));
}

TEST(NaturalOrder, AShopsNamesComeInTheVietnameseAlphabetsOrder)
{
    QStringList names {u"Đường"_qs, u"Dầu"_qs, u"Ấm"_qs, u"An"_qs, u"Bánh"_qs, u"ốc"_qs,
        u"Phở"_qs, u"Gạo số 3"_qs, u"Gạo số 27"_qs, u"Ớt"_qs, u"Ông"_qs, u"Ăn vặt"_qs};
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return naturalLess(a, b); });
    EXPECT_EQ(names,
        (QStringList {u"An"_qs, u"Ăn vặt"_qs, u"Ấm"_qs, u"Bánh"_qs, u"Dầu"_qs, u"Đường"_qs,
            u"Gạo số 3"_qs, u"Gạo số 27"_qs, u"ốc"_qs, u"Ông"_qs, u"Ớt"_qs, u"Phở"_qs}));
}
