#include "domain/digit_groups.h"
#include "domain/money.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

// What the program writes with grouped thousands reads back as the same digits, whether the
// groups are parted by dots or by commas typed in their place: from one digit to the largest
// amount, and the digits of a negative one after its sign.
TEST(DigitGroups, WrittenGroupsReadBackAsTheSameDigits)
{
    const qint64 amounts[] = {0, 999, 1000, 1000000, -1000, -1234567, 999999999999,
        std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    for (const qint64 amount : amounts) {
        const QString digits = QString::number(amount).remove(u'-');
        const QString written = moneyText(amount).remove(u'-');
        EXPECT_EQ(written, groupThousands(digits)) << amount;
        EXPECT_EQ(joinThousandGroups(written.split(u'.')), digits) << amount;
        const QString typedWithCommas = QString(written).replace(u'.', u',');
        EXPECT_EQ(joinThousandGroups(typedWithCommas.split(u',')), digits) << amount;
    }
}

// Groups of any other length than three after the first, or a first of more than three, do
// not group thousands: their sign may be a decimal point, so they have no reading as a whole
// number here.
TEST(DigitGroups, OtherGroupLengthsAreNoThousands)
{
    const struct
    {
        QStringList groups;
        std::optional<QString> digits;
    } cases[] = {
        {{u"1234567"_s}, u"1234567"_s},
        {{u"1"_s, u"000"_s}, u"1000"_s},
        {{u"12"_s, u"34"_s}, std::nullopt},
        {{u"1"_s, u"0000"_s}, std::nullopt},
        {{u"1234"_s, u"567"_s}, std::nullopt},
        {{u"1"_s, u"000"_s, u"00"_s}, std::nullopt},
        {{u"1"_s, u"5"_s, u"000"_s}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(joinThousandGroups(c.groups), c.digits) << c.groups.join(u'.').toStdString();
}
