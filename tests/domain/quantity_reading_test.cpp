#include "domain/quantity_reading.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString wholeKg = u"Số lượng chỉ nhận số kg nguyên, không có phần lẻ. Cần phần lẻ thì "
                        u"hãy tính theo đơn vị nhỏ hơn, như g."_s;
const QString wholeG = u"Số lượng chỉ nhận số g nguyên, không có phần lẻ."_s;

struct Reading
{
    std::optional<qint64> qty;
    QString refusal;
};

void expectReading(const QString &text, const QString &unit, const Reading &expected)
{
    const QuantityReading read = readQuantity(text, unit);
    EXPECT_EQ(read.qty, expected.qty) << text.toStdString() << " in " << unit.toStdString();
    EXPECT_EQ(read.refusal, expected.refusal) << text.toStdString() << " in " << unit.toStdString();
}

// A text typed for an ingredient counted in `unit`, and how it must be read.
struct Case
{
    QString text;
    QString unit;
    std::optional<qint64> qty;
    QString refusal;
};

// The sentence that asks which of a number's two readings was meant, in `unit`.
QString both(const char *written, const char *decimal, const char *thousands, const char *unit)
{
    return QString::fromUtf8("Số lượng \"%1\" là %2 %4 hay %3 %4? Hãy viết %2 hoặc %3.")
        .arg(QString::fromUtf8(written), QString::fromUtf8(decimal), QString::fromUtf8(thousands),
            QString::fromUtf8(unit));
}

} // namespace

// A unit typed after the number is a unit: the ingredient's own is taken as written, one of
// the same measure is converted, and what the ingredient cannot hold whole is refused with a
// sentence. A "k" or "kg" never multiplies a quantity by a thousand of its own unit.
TEST(QuantityReading, AUnitAfterTheNumberIsReadAsAUnit)
{
    // The same typing for an ingredient counted in kg and for one counted in g.
    const struct
    {
        QString text;
        Reading inKg;
        Reading inG;
    } inBothUnits[] = {
        {u"7,5kg"_s, {std::nullopt, wholeKg}, {7500, {}}},
        {u"500g"_s, {std::nullopt, wholeKg}, {500, {}}},
        {u"2 kg"_s, {2, {}}, {2000, {}}},
        {u"7.5"_s, {std::nullopt, wholeKg}, {std::nullopt, wholeG}},
    };
    for (const auto &c : inBothUnits) {
        expectReading(c.text, u"kg"_s, c.inKg);
        expectReading(c.text, u"g"_s, c.inG);
    }

    const Case cases[] = {
        {u"7"_s, u"kg"_s, 7, {}},
        {u"2000g"_s, u"kg"_s, 2, {}},
        {u"2 KG"_s, u"kg"_s, 2, {}},
        {u"0,125 kg"_s, u"g"_s, 125, {}},
        {u"1,25 l"_s, u"ml"_s, 1250, {}},
        {u"1.500"_s, u"g"_s, 1500, {}},
        {u"12.000 ml"_s, u"ml"_s, 12000, {}},
        {u"3 cái"_s, u"cái"_s, 3, {}},
        {u"1,5k"_s, u"g"_s, std::nullopt,
            u"Đơn vị \"k\" không đổi được sang g: hãy ghi số g."_s},
        {u"2 hộp"_s, u"cái"_s, std::nullopt,
            u"Đơn vị \"hộp\" không đổi được sang cái: hãy ghi số cái."_s},
        {u"2 l"_s, u"g"_s, std::nullopt, u"Đơn vị \"l\" không đổi được sang g: hãy ghi số g."_s},
        {u"1.5.0"_s, u"g"_s, std::nullopt, unclearQuantityMessage()},
        {u"kg"_s, u"kg"_s, std::nullopt, unclearQuantityMessage()},
        {u""_s, u"kg"_s, std::nullopt, {}},
        {u"2"_s, QString(), 2, {}},
        {u"2 thùng"_s, QString(), std::nullopt,
            u"Số lượng theo quy cách chỉ ghi số, không kèm đơn vị."_s},
        {u"9999999999999999999 kg"_s, u"g"_s, std::numeric_limits<qint64>::max(), {}},
    };
    for (const Case &c : cases)
        expectReading(c.text, c.unit, {c.qty, c.refusal});
    EXPECT_FALSE(unclearQuantityMessage().contains(u"k)"_s));
}

// A scale shows one kilogram and a half as "1,500", a list writes fifteen hundred so: a comma
// before three digits is never given one of its readings. The sentence names both in the unit
// the number was typed in (or the ingredient's), whatever that unit, and in kg or l writes the
// thousands without the dot that is asked there. A blank before three digits joins them, and
// after a lone "0" there is only the decimal.
TEST(QuantityReading, AScalesCommaBeforeThreeDigitsIsAskedNeverGuessed)
{
    const Case cases[] = {
        {u"1,500"_s, u"kg"_s, std::nullopt, both("1,500", "1,5", "1500", "kg")},
        {u"1,500"_s, u"g"_s, std::nullopt, both("1,500", "1,5", "1.500", "g")},
        {u"1,250 kg"_s, u"g"_s, std::nullopt, both("1,250", "1,25", "1250", "kg")},
        {u"2,500kg"_s, u"g"_s, std::nullopt, both("2,500", "2,5", "2500", "kg")},
        {u"2,500kg"_s, u"kg"_s, std::nullopt, both("2,500", "2,5", "2500", "kg")},
        {u"1,125kg"_s, u"g"_s, std::nullopt, both("1,125", "1,125", "1125", "kg")},
        {u"1,750 l"_s, u"ml"_s, std::nullopt, both("1,750", "1,75", "1750", "l")},
        {u"12,000"_s, u"l"_s, std::nullopt, both("12,000", "12", "12000", "l")},
        {u"1 500,250"_s, u"g"_s, std::nullopt, both("1 500,250", "1.500,25", "1.500.250", "g")},
        {u"1,500"_s, QString(), std::nullopt,
            u"Số lượng \"1,500\" là 1,5 hay 1.500? Hãy viết 1,5 hoặc 1.500."_s},
        // One reading only.
        {u"0,125kg"_s, u"g"_s, 125, {}},
        {u"0.125 kg"_s, u"g"_s, 125, {}},
        {u"1,5 kg"_s, u"g"_s, 1500, {}},
        {u"1.500"_s, u"g"_s, 1500, {}},
        {u"1 500"_s, u"kg"_s, 1500, {}},
        {u"1 500 g"_s, u"g"_s, 1500, {}},
        {u"1,500,000"_s, u"g"_s, 1'500'000, {}},
        {u"1.500,5 kg"_s, u"g"_s, 1'500'500, {}},
        // A blank joins only groups of three, never a number before another.
        {u"1 5"_s, u"g"_s, std::nullopt, unclearQuantityMessage()},
        {u"2 35.000"_s, u"g"_s, std::nullopt, unclearQuantityMessage()},
        {u"2 350.000"_s, u"g"_s, std::nullopt, unclearQuantityMessage()},
        {u"Gạo 5kg"_s, u"g"_s, std::nullopt, unclearQuantityMessage()},
    };
    for (const Case &c : cases)
        expectReading(c.text, c.unit, {c.qty, c.refusal});
}

// A scale shows one and a half kilograms as "1.500" too: in a unit a scale weighs or measures
// in (kg, l, typed or the ingredient's), a dot before exactly three digits after at most three
// is asked as the comma is, never booked as a tonne. In g, ml and counted units, and past the
// first group ("1.500.000"), the dot groups thousands.
TEST(QuantityReading, AScalesDotBeforeThreeDigitsIsAskedInKilogramsAndLitres)
{
    const Case cases[] = {
        {u"1.500 kg"_s, u"g"_s, std::nullopt, both("1.500", "1,5", "1500", "kg")},
        {u"1.500"_s, u"kg"_s, std::nullopt, both("1.500", "1,5", "1500", "kg")},
        {u"1.500kg"_s, u"kg"_s, std::nullopt, both("1.500", "1,5", "1500", "kg")},
        {u"12.250"_s, u"kg"_s, std::nullopt, both("12.250", "12,25", "12250", "kg")},
        {u"1.500 l"_s, u"ml"_s, std::nullopt, both("1.500", "1,5", "1500", "l")},
        {u"2.000"_s, u"lít"_s, std::nullopt, both("2.000", "2", "2000", "lít")},
        // The grouping dot where a scale's reading is none.
        {u"1.500"_s, u"g"_s, 1500, {}},
        {u"1.500 ml"_s, u"l"_s, std::nullopt,
            u"Số lượng chỉ nhận số l nguyên, không có phần lẻ. Cần phần lẻ thì hãy tính theo "
            u"đơn vị nhỏ hơn, như ml."_s},
        {u"1.500"_s, u"cái"_s, 1500, {}},
        {u"1.500 g"_s, u"kg"_s, std::nullopt, wholeKg},
        {u"1.500.000"_s, u"kg"_s, 1'500'000, {}},
        {u"1500"_s, u"kg"_s, 1500, {}},
        {u"0.125"_s, u"kg"_s, std::nullopt, wholeKg},
        {u"1.5"_s, u"kg"_s, std::nullopt, wholeKg},
    };
    for (const Case &c : cases)
        expectReading(c.text, c.unit, {c.qty, c.refusal});
}

// A minus before a quantity is read as one: refused with a sentence where nothing may be taken
// away, a quantity taken away where it may; never dropped to book the quantity the other way.
TEST(QuantityReading, AMinusIsReadAsAMinus)
{
    const QString negative = u"Số lượng không được âm."_s;
    const struct
    {
        QString text;
        bool allowed;
        std::optional<qint64> qty;
        QString refusal;
    } cases[] = {
        {u"-2"_s, false, std::nullopt, negative},
        {u"- 2 kg"_s, false, std::nullopt, negative},
        {u"\u22122"_s, false, std::nullopt, negative},
        {u"-2"_s, true, -2, {}},
        {u"-5 g"_s, true, -5, {}},
        {u"-0,5 kg"_s, true, -500, {}},
        {u"\u22121.500"_s, true, -1500, {}},
        {u"-1,500"_s, true, std::nullopt,
            u"Số lượng \"1,500\" là 1,5 g hay 1.500 g? Hãy viết 1,5 hoặc 1.500."_s},
    };
    for (const auto &c : cases) {
        const QuantityReading read = readQuantity(c.text, u"g"_s, c.allowed);
        EXPECT_EQ(read.qty, c.qty) << c.text.toStdString() << " allowed " << c.allowed;
        EXPECT_EQ(read.refusal, c.refusal) << c.text.toStdString() << " allowed " << c.allowed;
    }
}
