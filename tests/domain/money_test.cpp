#include "domain/money.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Test texts write the no-break space as "~" for readability.
QString withNoBreakSpace(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('~'), QChar(0x00A0));
}

} // namespace

TEST(Money, ArithmeticAndOrder)
{
    EXPECT_EQ(Money(25000) + Money(5000), Money(30000));
    EXPECT_EQ(Money(25000) - Money(30000), Money(-5000));
    EXPECT_EQ(Money(12000) * 3, Money(36000));
    EXPECT_LT(Money(-1), Money(0));
    EXPECT_GT(Money(1000), Money(999));
    EXPECT_EQ(qHash(Money(42)), qHash(Money(42)));
    EXPECT_EQ(Money(25000).toString(), QStringLiteral("Money(25000)"));
}

TEST(Money, FormatGroupsDigitsAndAppendsTheDongSign)
{
    struct Case
    {
        qint64 amount;
        const char *text;
    };
    const Case cases[] = {
        {0, "0~₫"},
        {999, "999~₫"},
        {25000, "25.000~₫"},
        {1234567, "1.234.567~₫"},
        {-5000, "-5.000~₫"},
        {999999999999, "999.999.999.999~₫"},
        {std::numeric_limits<qint64>::min(), "-9.223.372.036.854.775.808~₫"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Money(c.amount).format(), withNoBreakSpace(c.text));
        EXPECT_EQ(money(c.amount), withNoBreakSpace(c.text));
    }
}

TEST(Money, MoneyTextAndGroupThousands)
{
    struct Case
    {
        qint64 amount;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.000"},
        {-1000, "-1.000"},
        {-999, "-999"},
        {123456, "123.456"},
        {-1234567, "-1.234.567"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(moneyText(c.amount), QString::fromUtf8(c.text));

    const char *grouped[][2] = {
        {"", ""},
        {"12", "12"},
        {"123", "123"},
        {"1234", "1.234"},
        {"123456", "123.456"},
        {"1234567", "1.234.567"},
    };
    for (const auto &g : grouped)
        EXPECT_EQ(groupThousands(QString::fromUtf8(g[0])), QString::fromUtf8(g[1]));
}

TEST(Money, PercentRoundsHalfUpThenTruncatesTowardZero)
{
    struct Case
    {
        qint64 amount;
        qint64 percent;
        qint64 result;
    };
    const Case cases[] = {
        {25000, 10, 2500},
        {12345, 15, 1852},
        {333, 50, 167},
        {5, 10, 1},
        {4, 10, 0},
        {-150, 10, -14},
        {0, 30, 0},
        {999999999999, 100, 999999999999},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money(c.amount).percent(c.percent), Money(c.result))
            << c.amount << " at " << c.percent;
}

TEST(Money, TryParseReadsDigitsAndThousands)
{
    struct Case
    {
        QString text;
        std::optional<qint64> amount;
    };
    const Case cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral("₫ . -"), std::nullopt},
        {QStringLiteral("0"), 0},
        {withNoBreakSpace("1.234.567~₫"), 1234567},
        // A minus is a minus: no amount a field takes, never the amount without it.
        {QStringLiteral("-500"), std::nullopt},
        // A word between the digits: no one amount.
        {QStringLiteral("12 a 5"), std::nullopt},
        {QStringLiteral("999999999999"), 999999999999},
        {QStringLiteral("9999999999999"), std::nullopt},
        {QStringLiteral("0000000000001"), std::nullopt},
        {QStringLiteral("000000000001"), 1},
        // "k" after a digit is thousands, as the amount fields read it; before any digit it
        // is dropped.
        {QStringLiteral("25k"), 25000},
        {QStringLiteral("15K ₫"), 15000},
        {QStringLiteral("k5"), 5},
        {QStringLiteral("999999999k"), 999999999000},
        {QStringLiteral("9999999999k"), std::nullopt},
        // Digits of other scripts are not amounts.
        {QStringLiteral("١٢٣"), std::nullopt},
        {QStringLiteral("１２"), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<Money> parsed = Money::tryParse(c.text);
        ASSERT_EQ(parsed.has_value(), c.amount.has_value()) << c.text.toStdString();
        if (parsed) {
            EXPECT_EQ(parsed->amount(), *c.amount) << c.text.toStdString();
        }
    }
}

// Before a "k" a dot or comma with one or two digits after it is a decimal point; with three
// it groups thousands; anything else with a separator is unclear and reads as no amount.
TEST(Money, AmountDigitsReadsSeparatorsOneWayOrCallsThemUnclear)
{
    struct Case
    {
        const char *text;
        const char *digits; // nullptr: unclear
    };
    const Case cases[] = {
        {"8,5k", "8500"},
        {"1.5k", "1500"},
        {"17.5k", "17500"},
        {"2,25k", "2250"},
        {"2,05K", "2050"},
        {"1.500k", "1500000"},
        {"1.234,5k", "1234500"},
        {"0,5k", "0500"},
        {"25.000", "25000"},
        {"25,000", "25000"},
        {"1.250.000 ₫", "1250000"},
        {"1,250,000", "1250000"},
        {"25 000", "25000"},
        {"-1.234", "1234"}, // and negative
        {"", ""},
        {"₫", ""},
        {"8,5", nullptr},
        {"8.5", nullptr},
        {"8,50", nullptr},
        {"25.000,00", nullptr},
        {"2,255k", "2255000"},
        {"2,2555k", nullptr},
        {"1.5.0", nullptr},
        {"1234.567", nullptr},
        {"8,,5k", nullptr},
        {"8,k", nullptr},
        {"8,", nullptr},
        {",5k", nullptr},
        {"5k9", nullptr},
        {"5kk", nullptr},
        {"1.5k.2", nullptr},
    };
    for (const Case &c : cases) {
        const AmountDigits read = amountDigits(QString::fromUtf8(c.text));
        EXPECT_EQ(read.unclear(), c.digits == nullptr) << c.text;
        EXPECT_EQ(read.digits, QString::fromLatin1(c.digits ? c.digits : "")) << c.text;
    }
    EXPECT_EQ(Money::tryParse(u"8,5k"), Money(8500));
    EXPECT_EQ(Money::tryParse(u"8,5"), std::nullopt);
}

// A price for a unit reads the amount before the unit, the same in every form a shop writes
// it, and names the unit; a unit's letters never multiply it, and a "k" is a thousand only
// where it ends the number.
TEST(Money, AmountDigitsReadsTheAmountBeforeAUnitAndNamesTheUnit)
{
    struct Case
    {
        const char *text;
        const char *digits; // nullptr: unclear
        const char *unit;
    };
    const Case cases[] = {
        {"28.000đ/kg", "28000", "kg"},
        {"120.000đ/kg", "120000", "kg"},
        {"15.000/kg", "15000", "kg"},
        {"25k/kg", "25000", "kg"},
        {"8.000 đ / 1 kg", "8000", "1 kg"},
        {"45.000đ (1kg)", "45000", "1kg"},
        {"380.000đ/bình 12kg", "380000", "bình 12kg"},
        {"5.000đ/gói", "5000", "gói"},
        {"8,5k/gói", "8500", "gói"},
        {"12.000 VND", "12000", ""},
        {"12.000 vnđ", "12000", ""},
        {"12.000 đồng", "12000", ""},
        {"25kđ", "25000", ""},
        {"25 K VND", "25000", ""},
        {"8,5k", "8500", ""},
        {"1.500k", "1500000", ""},
        {"25.000₫", "25000", ""},
        // The "k" of "kg" is no thousand, and a bare word after the amount is no unit.
        {"25kg", nullptr, ""},
        {"25.000 kg", nullptr, ""},
        {"25.000 ly", nullptr, ""},
        {"25.000 - 30.000", nullptr, ""},
        {"28.000đ 1kg", nullptr, ""},
        {"25.000/", nullptr, ""},
        {"25.000 ()", nullptr, ""},
        {"8,5/kg", nullptr, ""},
        // No digit at all: no reading, not an unclear one.
        {".", "", ""},
        {",", "", ""},
        {"/kg", "", ""},
    };
    for (const Case &c : cases) {
        const AmountDigits read = amountDigits(QString::fromUtf8(c.text));
        EXPECT_EQ(read.unclear(), c.digits == nullptr) << c.text;
        EXPECT_EQ(read.digits, QString::fromLatin1(c.digits ? c.digits : "")) << c.text;
        EXPECT_EQ(read.unit, QString::fromUtf8(c.unit)) << c.text;
    }
    EXPECT_EQ(Money::tryParse(u"28.000đ/kg"), Money(28000));
}

// A cell or a field may hold a number before the price ("Size 2"), a second amount or a note
// beside it. A blank joins digits only as groups of three, in a number grouped by blanks
// alone; a second amount makes the text unclear; a bracket or line of words is a note, not
// the unit.
TEST(Money, ANumberBeforeAPriceOrASecondAmountIsNeverGluedOn)
{
    struct Case
    {
        const char *text;
        const char *digits; // nullptr: unclear
        const char *unit;
        const char *note;
    };
    const Case cases[] = {
        {"1 250 000", "1250000", "", ""},
        {"1\u00A0250\u00A0000 ₫", "1250000", "", ""},
        {"Size M 35.000", "35000", "", ""},
        {"Size 2 35.000", nullptr, "", ""},
        {"Ly 1 25.000", nullptr, "", ""},
        {"Set 3 120k", nullptr, "", ""},
        {"Loại 1 45.000đ/kg", nullptr, "", ""},
        {"2 350.000", nullptr, "", ""},
        {"1 25", nullptr, "", ""},
        {"KM 9.000 (giá gốc 10.000)", nullptr, "", ""},
        {"giá cũ 30.000, giá mới 32.000", nullptr, "", ""},
        {"30.000\n32.000", nullptr, "", ""},
        {"55.000\n(KM tặng ly)", "55000", "", "KM tặng ly"},
        {"55.000\nKM tặng ly", "55000", "", "KM tặng ly"},
        {"22.000 (chưa VAT)", "22000", "", "chưa VAT"},
        {"22.000 (VAT)", "22000", "", "VAT"},
        {"22.000 (ly)", "22000", "ly", ""},
        {"45.000đ (24 lon)", "45000", "24 lon", ""},
        {"25k\n/kg", "25000", "kg", ""},
        {"25.000 tặng ly", nullptr, "", ""},
    };
    for (const Case &c : cases) {
        const AmountDigits read = amountDigits(QString::fromUtf8(c.text));
        EXPECT_EQ(read.unclear(), c.digits == nullptr) << c.text;
        EXPECT_EQ(read.digits, QString::fromLatin1(c.digits ? c.digits : "")) << c.text;
        EXPECT_EQ(read.unit, QString::fromUtf8(c.unit)) << c.text;
        EXPECT_EQ(read.note, QString::fromUtf8(c.note)) << c.text;
    }
    EXPECT_EQ(Money::tryParse(u"Size 2 35.000"), std::nullopt);
}

// A minus before an amount is read as a minus, with or without a blank or a word before it and
// as the typographic sign: the reading keeps its size and says it is negative, and no field
// takes it as the amount without its sign.
TEST(Money, AMinusBeforeAnAmountIsReadAsAMinus)
{
    const struct
    {
        const char *text;
        const char *digits;
        bool negative;
    } cases[] = {
        {"-10.000", "10000", true},
        {"- 20.000", "20000", true},
        {"\u221230.000", "30000", true},
        {"Giảm: -5k", "5000", true},
        {"-8,5k đ", "8500", true},
        {"10.000", "10000", false},
        {"Size M 35.000", "35000", false},
        {"Size M - 35.000", "35000", false},
    };
    for (const auto &c : cases) {
        const AmountDigits read = amountDigits(QString::fromUtf8(c.text));
        EXPECT_FALSE(read.unclear()) << c.text;
        EXPECT_EQ(read.digits, QString::fromLatin1(c.digits)) << c.text;
        EXPECT_EQ(read.negative, c.negative) << c.text;
        EXPECT_EQ(Money::tryParse(QString::fromUtf8(c.text)).has_value(), !c.negative) << c.text;
    }
}

// What has no one reading says why: two numbers that could each be the amount (a second amount
// after a slash, in brackets, on its own line or the same one, digits glued across a blank), or
// a writing the reader does not understand (a fraction of a đồng, "tr", digits after a "k").
// A count with its unit after a slash stays the unit the price is for.
TEST(Money, TwoAmountsAreToldApartFromAWritingNotUnderstood)
{
    using enum AmountDoubt;
    const struct
    {
        const char *text;
        AmountDoubt doubt;
        const char *unit;
    } cases[] = {
        {"29.000/35.000", twoReadings, ""},
        {"30k/35k", twoReadings, ""},
        {"29.000đ/35.000đ", twoReadings, ""},
        {"M 29.000 / L 35.000", twoReadings, ""},
        {"25.000 - 30.000", twoReadings, ""},
        {"KM 9.000 (giá gốc 10.000)", twoReadings, ""},
        {"30.000\n32.000", twoReadings, ""},
        {"2 35.000", twoReadings, ""},
        {"3 120k", twoReadings, ""},
        {"1tr2", unknownWriting, ""},
        {"1,2tr", unknownWriting, ""},
        {"1tr5", unknownWriting, ""},
        {"12.5", unknownWriting, ""},
        {"8,5", unknownWriting, ""},
        {"25k5", unknownWriting, ""},
        {"25.000,00", unknownWriting, ""},
        {"25.000 ly", unknownWriting, ""},
        {"25.000/", unknownWriting, ""},
        {"28.000đ/kg", none, "kg"},
        {"380.000đ/bình 12kg", none, "bình 12kg"},
        {"15.000/100g", none, "100g"},
        {"30k/thùng 24 lon", none, "thùng 24 lon"},
    };
    for (const auto &c : cases) {
        const AmountDigits read = amountDigits(QString::fromUtf8(c.text));
        EXPECT_EQ(read.doubt, c.doubt) << c.text;
        EXPECT_EQ(read.unit, QString::fromUtf8(c.unit)) << c.text;
        EXPECT_EQ(read.digits.isEmpty(), c.doubt != none) << c.text;
    }
    EXPECT_EQ(amountDoubtMessage(amountDigits(u"29.000/35.000")), unclearAmountMessage());
    EXPECT_EQ(amountDoubtMessage(amountDigits(u"25k5")), unknownAmountMessage());
    EXPECT_NE(unknownAmountMessage(), unclearAmountMessage());
}

TEST(Money, ShortMoneyForChartAxes)
{
    struct Case
    {
        qint64 amount;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"},
        {500, "500"},
        {999, "999"},
        {1000, "1k"},
        {1050, "1,1k"}, // a tie rounds up
        {1049, "1,0k"}, // not whole, so one decimal even when it rounds to zero
        {25000, "25k"},
        {12345, "12,3k"},
        {12350, "12,4k"},
        {999999, "1000,0k"},
        {1000000, "1tr"},
        {1500000, "1,5tr"},
        {2000000, "2tr"},
        {1250000, "1,3tr"},
        {-3000000, "-3000000"},
        {-1500, "-1500"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shortMoney(c.amount), QString::fromUtf8(c.text)) << c.amount;
}
