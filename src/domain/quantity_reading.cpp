#include "domain/quantity_reading.h"

#include "domain/digit_groups.h"

#include <QStringList>

#include <limits>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSeparator(QChar c)
{
    return c == u'.' || c == u',';
}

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

QuantityNumber readQuantityNumber(QStringView number)
{
    QStringList runs {QString()};
    bool separatorOpen = false;
    for (const QChar c : number) {
        if (isDigit(c)) {
            if (separatorOpen)
                runs.append(QString());
            runs.last() += c;
            separatorOpen = false;
        } else if (isSeparator(c)) {
            if (separatorOpen || runs.last().isEmpty())
                return {{}, {}, true};
            separatorOpen = true;
        } else if (!c.isSpace()) {
            return {{}, {}, true};
        }
    }
    if (runs.first().isEmpty())
        return {};
    if (separatorOpen)
        return {{}, {}, true};
    QString fraction;
    const bool afterZero = runs.size() == 2 && runs.first() == u"0";
    if (runs.size() > 1 && (runs.last().size() <= 2 || (afterZero && runs.last().size() == 3)))
        fraction = runs.takeLast();
    const std::optional<QString> whole = joinThousandGroups(runs);
    if (!whole)
        return {{}, {}, true};
    return {*whole, fraction, false};
}

QuantityReading readQuantity(QStringView text, const QString &unit)
{
    // The number is everything up to the first letter; the rest is the unit written.
    qsizetype at = 0;
    while (at < text.size() && !text.at(at).isLetter())
        ++at;
    const QuantityNumber number = readQuantityNumber(text.left(at));
    const QString written = text.mid(at).trimmed().toString();
    if (number.unclear || (number.whole.isEmpty() && !written.isEmpty()))
        return {std::nullopt, unclearQuantityMessage()};
    if (number.whole.isEmpty())
        return {};

    qint64 times = 1;
    qint64 per = 1;
    if (!written.isEmpty() && written.compare(unit, Qt::CaseInsensitive) != 0) {
        if (unit.isEmpty())
            return {std::nullopt,
                QStringLiteral("Số lượng theo quy cách chỉ ghi số, không kèm đơn vị.")};
        const std::optional<Measure> from = measureOf(written);
        const std::optional<Measure> to = measureOf(unit);
        if (!from || !to || from->kind != to->kind)
            return {std::nullopt, QStringLiteral("Đơn vị \"") + written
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

QString unclearQuantityMessage()
{
    return QStringLiteral("Số lượng này đọc được nhiều cách, hãy viết đủ các chữ số (1.500) "
                          "hoặc phần lẻ sau dấu phẩy kèm đơn vị (1,5 kg).");
}
