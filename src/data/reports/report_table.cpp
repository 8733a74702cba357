/*
 * Turns typed report cells into display text and supplies the arithmetic that builders use to fill
 * them. formatCell settles empty and text cells first, then picks a formatter by column kind; the
 * three small number helpers unwrap the cell for it and rely on finding a qint64 or a double.
 * Rounding goes through roundHalfAway for real values and averageOf for integer quotients.
 */
#include "data/reports/report_table.h"

#include "domain/money.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

const ReportCell &ReportTable::cellAt(const ReportRow &row, qsizetype column)
{
    // Static because a reference is returned: a local cell would be gone before the caller read
    // it.
    static const ReportCell none;
    return column >= 0 && column < row.size() ? row.at(column) : none;
}

QString ReportTable::defaultEmptyText()
{
    return u"Chưa có dữ liệu trong khoảng này."_s;
}

const ReportTable *ReportGroup::table(const QString &tableId) const
{
    // The pointer leads into this group's own list and holds only while the group lives and its
    // tables are not changed.
    for (const ReportTable &t : tables) {
        if (t.id == tableId)
            return &t;
    }
    return nullptr;
}

QString ReportHeader::period() const
{
    if (from == to)
        return u"Ngày "_s + from;
    return u"Từ "_s + from + u" đến "_s + to;
}

qint64 roundHalfAway(double value)
{
    // llround has no defined result for NaN or infinity, so these are caught first.
    if (!std::isfinite(value))
        return 0;
    // llround rounds halves away from zero and keeps the whole 64-bit range.
    return std::llround(value);
}

qint64 averageOf(qint64 a, qint64 b)
{
    if (b == 0)
        return 0;
    const qint64 q = a / b;
    const qint64 r = a % b;
    // Round half away from zero in integers, so large sums lose no precision.
    const qint64 absR = r < 0 ? -r : r;
    const qint64 absB = b < 0 ? -b : b;
    // 7 / 2 leaves q = 3, r = 1, and 1 * 2 >= 2 moves it to 4; -7 / 2 becomes -4. The sign comes
    // from a and b, not q, because -1 / 2 has q = 0 and must still give -1.
    if (absR * 2 >= absB && absR != 0)
        return ((a < 0) != (b < 0)) ? q - 1 : q + 1;
    return q;
}

double shareOf(qint64 part, qint64 whole)
{
    if (whole == 0)
        return 0.0;
    return double(part) * 100.0 / double(whole);
}

QString two(qint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

namespace {

QString plainNumber(const ReportCell &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return QString::number(*i);
    const double d = std::get<double>(value);
    QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
    // A whole real number keeps a decimal, so 3.0 reads "3.0" while the integer 3 reads "3".
    if (std::isfinite(d) && !text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

qint64 roundedNumber(const ReportCell &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return *i;
    return roundHalfAway(std::get<double>(value));
}

double realNumber(const ReportCell &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return double(*i);
    return std::get<double>(value);
}

} // namespace

QString formatPercent(double value)
{
    QString text = QString::number(value, 'f', 1);
    // -0.04 prints as "-0.0"; without this step the chop below would leave "-0%".
    if (text == u"-0.0"_s)
        text = u"0.0"_s;
    if (text.endsWith(u".0"_s))
        text.chop(2);
    text += u'%';
    text.replace(u'.', u',');
    return text;
}

QString formatMinutes(double value)
{
    // Rounded before the split into hours, so 59.6 becomes 60 and reads "1 giờ", not "60 phút".
    const qint64 m = roundHalfAway(value);
    if (m < 60)
        return QString::number(m) + u" phút"_s;
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    if (r == 0)
        return QString::number(h) + u" giờ"_s;
    return QString::number(h) + u" giờ "_s + QString::number(r) + u" phút"_s;
}

QString formatUnitCost(double dong)
{
    const qint64 hundredths = roundHalfAway(dong * 100);
    if (hundredths % 100 == 0)
        return money(hundredths / 100);
    // The sign is taken off first: -0.5 gives -50 hundredths, and -50 / 100 is 0, which would lose
    // the minus.
    const qint64 magnitude = hundredths < 0 ? -hundredths : hundredths;
    return (hundredths < 0 ? u"-"_s : QString()) + moneyText(magnitude / 100) + u','
        + two(magnitude % 100) + u"\u00A0₫"_s;
}

QString formatCell(const ReportCell &value, ColKind kind)
{
    // These two checks must precede the switch, since the number helpers throw on a cell that
    // holds no number.
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    switch (kind) {
    case ColKind::text:
        return plainNumber(value);
    case ColKind::count:
        // Grouped as every quantity of the program is shown ("12.000"), so a table reads as
        // the screens do.
        return moneyText(roundedNumber(value));
    case ColKind::money:
        return money(roundedNumber(value));
    case ColKind::percent:
        return formatPercent(realNumber(value));
    case ColKind::minutes:
        return formatMinutes(realNumber(value));
    case ColKind::unitCost:
        return formatUnitCost(realNumber(value));
    }
    return {};
}
