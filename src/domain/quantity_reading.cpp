#include "domain/quantity_reading.h"

#include "domain/digit_groups.h"
#include "domain/written_number.h"

#include <limits>

namespace {

// The number of a typed quantity, read by readWrittenNumber: its whole digits and the digits
// after its decimal comma or point, as lastMarkOf tells them apart. `scaleOrThousands` when the
// last mark has two readings ("1,500"; "1.500" in kg or l), with whole and fraction holding
// the decimal one. `unclear` when the marks allow no reading ("1.5.0", "1,", "12.34.567",
// "2 35"), or anything but blanks stands before the number; both texts empty when no digit
// was written.
struct QuantityNumber
{
    QString whole;
    QString fraction;
    bool unclear = false;
    bool scaleOrThousands = false;
};

// A unit of measure and how many of its measure's smallest unit it holds.
struct Measure
{
    int kind = 0; // 1 mass, 2 volume
    qint64 scale = 1;
};

std::optional<Measure> measureOf(const QString &unit)
{
    static const struct
    {
        QStringView name;
        Measure measure;
    } known[] = {
        {u"g", {1, 1}}, {u"gr", {1, 1}}, {u"gam", {1, 1}}, {u"gram", {1, 1}},
        {u"kg", {1, 1000}}, {u"ký", {1, 1000}}, {u"kí", {1, 1000}}, {u"kilo", {1, 1000}},
        {u"ml", {2, 1}}, {u"l", {2, 1000}}, {u"lít", {2, 1000}}, {u"lit", {2, 1000}},
    };
    const QString folded = unit.trimmed().toLower();
    for (const auto &k : known) {
        if (folded == k.name)
            return k.measure;
    }
    return std::nullopt;
}

// The smaller unit of the same measure to point to when `unit` cannot hold a fraction.
QString smallerUnitThan(const QString &unit)
{
    const std::optional<Measure> measure = measureOf(unit);
    if (!measure)
        return QStringLiteral("đơn vị nhỏ hơn");
    if (measure->scale == 1)
        return {};
    return measure->kind == 1 ? QStringLiteral("đơn vị nhỏ hơn, như g")
                              : QStringLiteral("đơn vị nhỏ hơn, như ml");
}

QString wholeUnitsOnly(const QString &unit)
{
    QString sentence = QStringLiteral("Số lượng chỉ nhận số ") + unit
        + QStringLiteral(" nguyên, không có phần lẻ.");
    if (const QString smaller = smallerUnitThan(unit); !smaller.isEmpty())
        sentence += QStringLiteral(" Cần phần lẻ thì hãy tính theo ") + smaller + u'.';
    return sentence;
}

qint64 powerOfTen(qsizetype digits)
{
    qint64 power = 1;
    for (qsizetype i = 0; i < digits; ++i)
        power *= 10;
    return power;
}

} // namespace

namespace {

// Whether the last dot or comma of `number` starts its decimal part. One or two digits after
// it make a decimal ("7,5", "1.25"); more than three make no number. Three digits after a
// comma are either: a scale shows one and a half kilograms as "1,500", a list writes fifteen
// hundred so. After a dot they group thousands, as the program writes them ("12.000"), but in
// a unit a scale weighs or measures in (kg, l) a dot after at most three digits is either too:
// a scale shows "1.500" as well. After a lone "0" ("0,125", "0.125") there is only the decimal
// reading, and after another comma ("1,500,000") or dot ("1.500.000") only the thousands.
enum class LastMark
{
    groups,
    decimal,
    either,
};

LastMark lastMarkOf(const WrittenNumber &number, qsizetype mark, bool scaleUnit)
{
    if (mark != number.joints.size() - 1)
        return LastMark::groups; // a blank after it: groups, or no number
    const qsizetype digits = number.runs.last().size();
    if (digits <= 2)
        return LastMark::decimal;
    if (digits > 3)
        return LastMark::groups; // which no number has
    if (number.runs.size() == 2 && number.runs.first() == u"0")
        return LastMark::decimal;
    if (number.joints.at(mark) == DigitJoint::dot)
        return scaleUnit && number.runs.size() == 2 ? LastMark::either : LastMark::groups;
    if (number.joints.indexOf(DigitJoint::comma) < mark)
        return LastMark::groups;
    return LastMark::either;
}

QuantityNumber numberOf(const WrittenNumber &written, bool scaleUnit)
{
    if (!written.hasDigits())
        return {};
    if (written.broken || !written.before.isEmpty())
        return {{}, {}, true};
    const qsizetype mark = written.lastMark();
    const LastMark kind = mark < 0 ? LastMark::groups : lastMarkOf(written, mark, scaleUnit);
    if (kind == LastMark::groups) {
        const std::optional<QString> whole = groupedDigits(written, written.runs.size());
        return whole ? QuantityNumber {*whole, {}, false} : QuantityNumber {{}, {}, true};
    }
    const std::optional<QString> whole = groupedDigits(written, mark + 1);
    if (!whole)
        return {{}, {}, true};
    return {*whole, written.runs.last(), false, kind == LastMark::either};
}

// "1,5" of whole "1" and fraction "500": the decimal reading, written as the program writes it.
QString decimalText(const QuantityNumber &number)
{
    QString fraction = number.fraction;
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    const QString whole = groupThousands(number.whole);
    return fraction.isEmpty() ? whole : whole + u',' + fraction;
}

QString withUnit(const QString &number, const QString &unit)
{
    return unit.isEmpty() ? number : number + u' ' + unit;
}

// Names both readings of a scale's "1,500" and how to write each so it reads one way only. In
// a scale's unit the whole number is written without dots, which would be asked again there.
QString twoReadings(const QString &written, const QuantityNumber &number, const QString &unit)
{
    const QString decimal = decimalText(number);
    const QString digits = number.whole + number.fraction;
    const QString thousands = isScaleUnit(unit) ? digits : groupThousands(digits);
    return QStringLiteral("Số lượng \"") + written + QStringLiteral("\" là ")
        + withUnit(decimal, unit) + QStringLiteral(" hay ") + withUnit(thousands, unit)
        + QStringLiteral("? Hãy viết ") + decimal + QStringLiteral(" hoặc ") + thousands
        + QStringLiteral(".");
}

// The whole units of `unit` that `number`, typed in `typedUnit` (none: in `unit`), stands for.
QuantityReading unsignedQuantity(
    const QuantityNumber &number, const QString &typedUnit, const QString &unit)
{
    qint64 times = 1;
    qint64 per = 1;
    if (!typedUnit.isEmpty() && typedUnit.compare(unit, Qt::CaseInsensitive) != 0) {
        if (unit.isEmpty())
            return {std::nullopt,
                QStringLiteral("Số lượng theo quy cách chỉ ghi số, không kèm đơn vị.")};
        const std::optional<Measure> from = measureOf(typedUnit);
        const std::optional<Measure> to = measureOf(unit);
        if (!from || !to || from->kind != to->kind)
            return {std::nullopt, QStringLiteral("Đơn vị \"") + typedUnit
                    + QStringLiteral("\" không đổi được sang ") + unit
                    + QStringLiteral(": hãy ghi số ") + unit + u'.'};
        times = from->scale;
        per = to->scale;
    }

    // (whole + fraction / 10^d) × times / per, exactly.
    constexpr int kMaxWhole = 15;
    if (number.whole.size() > kMaxWhole || number.fraction.size() > kMaxWhole)
        return {std::numeric_limits<qint64>::max(), {}};
    const qint64 scale = powerOfTen(number.fraction.size());
    const __int128 numerator = (__int128(number.whole.toLongLong()) * scale
                                   + (number.fraction.isEmpty() ? 0 : number.fraction.toLongLong()))
        * times;
    const __int128 denominator = __int128(scale) * per;
    if (numerator % denominator != 0)
        return {std::nullopt, unit.isEmpty()
                ? QStringLiteral("Số lượng theo quy cách chỉ nhận số nguyên, không có phần lẻ.")
                : wholeUnitsOnly(unit)};
    const __int128 qty = numerator / denominator;
    if (qty > std::numeric_limits<qint64>::max())
        return {std::numeric_limits<qint64>::max(), {}};
    return {qint64(qty), {}};
}

} // namespace

QuantityReading readQuantity(QStringView text, const QString &unit, bool negativeAllowed)
{
    // The number, then the unit it was typed in, if any.
    const WrittenNumber written = readWrittenNumber(text);
    const QString typedUnit = written.hasDigits() ? written.afterDigits : text.trimmed().toString();
    const QString unitInEffect = typedUnit.isEmpty() ? unit : typedUnit;
    const QuantityNumber number = numberOf(written, isScaleUnit(unitInEffect));
    if (number.unclear || (number.whole.isEmpty() && !typedUnit.isEmpty()))
        return {std::nullopt, unclearQuantityMessage()};
    if (number.whole.isEmpty())
        return {};
    if (written.minus && !negativeAllowed)
        return {std::nullopt, QStringLiteral("Số lượng không được âm.")};
    if (number.scaleOrThousands) {
        QStringView typedNumber = text.trimmed().chopped(typedUnit.size()).trimmed();
        if (written.minus)
            typedNumber = typedNumber.mid(1).trimmed();
        return {std::nullopt, twoReadings(typedNumber.toString(), number, unitInEffect)};
    }
    QuantityReading read = unsignedQuantity(number, typedUnit, unit);
    if (written.minus && read.qty)
        read.qty = -*read.qty;
    return read;
}

bool isScaleUnit(const QString &unit)
{
    const std::optional<Measure> measure = measureOf(unit);
    return measure && measure->scale > 1;
}

QString unclearQuantityMessage()
{
    return QStringLiteral("Số lượng này đọc được nhiều cách, hãy viết đủ các chữ số (1.500) "
                          "hoặc phần lẻ sau dấu phẩy kèm đơn vị (1,5 kg).");
}
