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

    struct Case
    {
        QString text;
        QString unit;
        std::optional<qint64> qty;
        QString refusal;
    };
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
