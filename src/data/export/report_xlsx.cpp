/*
 * Writes report tables into an Excel workbook, one sheet per table, and supplies the closing
 * sentence that ends each of those sheets. A table first gets a unique sheet name, then its sheet
 * is filled from the top down with a running row index. The formats are created once on the
 * workbook and shared by the sheets, and the set of used names is likewise carried from one sheet
 * to the next. Real numbers are rounded before they are stored, so a cell holds the value it
 * shows.
 */
#include "data/export/export_file.h"
#include "data/export/report_export.h"
#include "data/export/xlsx_book.h"

#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>

using namespace Qt::StringLiterals;

QString reportClosingSentence()
{
    return u"Số liệu quản lý nội bộ do ứng dụng tổng hợp từ đơn hàng; không phải hóa đơn, "
           u"không phải báo cáo thuế."_s;
}

namespace {

constexpr qsizetype maxSheetName = 31;

// Trims white space and any apostrophe from both ends: a sheet name may not begin or end
// with an apostrophe.
QString trimName(QString name)
{
    // Removing apostrophes can uncover spaces and the reverse, so passes repeat until one changes
    // nothing: `' a '` loses its apostrophes in the first pass and its inner spaces in the second.
    for (;;) {
        const QString before = name;
        name = name.trimmed();
        while (name.startsWith(u'\''))
            name.remove(0, 1);
        while (name.endsWith(u'\''))
            name.chop(1);
        if (name == before)
            return name;
    }
}

// The start of `name` that fits `max` characters, cut before a word rather than inside one
// (a single word longer than `max` is cut where it must be).
QString cutAtWord(const QString &name, qsizetype max)
{
    if (name.size() <= max)
        return name;
    // The size check above makes at(max) valid. `doanh thu lẻ` with max 9 has a space right at the
    // limit and gives `doanh thu`; with max 8 the limit falls inside the second word, so the cut
    // moves back to give `doanh`.
    if (name.at(max).isSpace())
        return trimName(name.left(max));
    const qsizetype space = name.left(max).lastIndexOf(u' ');
    return trimName(name.left(space > 0 ? space : max));
}

} // namespace

// Turns a title into a name Excel accepts: forbidden characters become spaces, runs of white space
// shrink to one space, and the rest is cut to 31 characters. `used` holds the names taken so far
// in lower case, because Excel ignores case when it compares sheet names, and gains the name
// returned.
QString sheetName(const QString &title, QSet<QString> &used)
{
    static const QRegularExpression forbidden(u"[\\[\\]:*?/\\\\]"_s);
    static const QRegularExpression spaces(u"\\s+"_s);
    QString base = trimName(QString(title).replace(forbidden, u" "_s).replace(spaces, u" "_s));
    base = cutAtWord(base, maxSheetName);
    if (base.isEmpty())
        base = u"Báo cáo"_s;
    QString candidate = base;
    // The suffix counts towards the limit: ` (2)` takes four characters, so a base of 31 is first
    // cut to at most 27.
    for (int n = 2; used.contains(candidate.toLower()); ++n) {
        const QString suffix = u" (%1)"_s.arg(n);
        candidate = base.size() + suffix.size() <= maxSheetName
            ? base + suffix
            : cutAtWord(base, maxSheetName - suffix.size()) + suffix;
    }
    used.insert(candidate.toLower());
    return candidate;
}

namespace {

// The cell formats of one workbook, made once and shared by all its sheets.
class ReportFormats
{
public:
    explicit ReportFormats(XlsxBook &book)
    {
        heading = font(book, 13, true, false);
        period = font(book, 11, false, true);
        note = font(book, 10, false, true);
        header = font(book, 11, true, false);
        format_set_bg_color(header, 0xDDEBF7);
        format_set_pattern(header, LXW_PATTERN_SOLID);
        format_set_align(header, LXW_ALIGN_CENTER);
        format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
        format_set_text_wrap(header);
        // Index 0 is regular and 1 is bold, matching the bool that cell() and hundredths() use as
        // an index.
        for (int bold = 0; bold < 2; ++bold) {
            text_[bold] = font(book, 11, bold, false);
            format_set_align(text_[bold], LXW_ALIGN_LEFT);
            whole_[bold] = font(book, 11, bold, false);
            format_set_align(whole_[bold], LXW_ALIGN_RIGHT);
            format_set_num_format(whole_[bold], "#,##0");
            percent_[bold] = font(book, 11, bold, false);
            format_set_align(percent_[bold], LXW_ALIGN_RIGHT);
            // The quoted percent sign is plain text to Excel, so 12.5 shows as 12.5%; unquoted, it
            // would make Excel multiply the value by 100.
            format_set_num_format(percent_[bold], "0.0\"%\"");
            hundredths_[bold] = font(book, 11, bold, false);
            format_set_align(hundredths_[bold], LXW_ALIGN_RIGHT);
            format_set_num_format(hundredths_[bold], "#,##0.00");
        }
    }

    // Text takes the left-aligned format even in a numeric column. A whole number in a unitCost
    // column gets the format without decimals; hundredths() is for real amounts.
    lxw_format *cell(ColKind kind, bool isText, bool bold) const
    {
        if (isText || kind == ColKind::text)
            return text_[bold];
        return kind == ColKind::percent ? percent_[bold] : whole_[bold];
    }
    // A money amount per unit that carries hundredths of a đồng.
    lxw_format *hundredths(bool bold) const { return hundredths_[bold]; }

    lxw_format *heading = nullptr;
    lxw_format *period = nullptr;
    lxw_format *note = nullptr;
    lxw_format *header = nullptr;

private:
    static lxw_format *font(XlsxBook &book, double size, bool bold, bool italic)
    {
        lxw_format *f = book.addFormat();
        xlsx::setFont(f, "Calibri", size);
        if (bold)
            format_set_bold(f);
        if (italic)
            format_set_italic(f);
        return f;
    }

    lxw_format *text_[2] {};
    lxw_format *whole_[2] {};
    lxw_format *percent_[2] {};
    lxw_format *hundredths_[2] {};
};

// A real number as the nearest one-decimal number, as printed with one decimal and read back.
double oneDecimal(double value)
{
    return QString::number(value, 'f', 1).toDouble();
}

// The type held by the cell decides how it is written, and the column kind decides rounding and
// format. A cell that holds none of the three types is left unwritten.
void putRow(lxw_worksheet *sheet, qint64 r, const ReportTable &table, const ReportRow &row,
    bool bold, const ReportFormats &formats)
{
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const ColKind kind = table.columns.at(c).kind;
        const ReportCell &value = ReportTable::cellAt(row, c);
        const int col = int(c);
        if (const auto *text = std::get_if<QString>(&value)) {
            xlsx::text(sheet, r, col, safeText(*text), formats.cell(kind, true, bold));
        } else if (const auto *whole = std::get_if<qint64>(&value)) {
            xlsx::number(sheet, r, col, double(*whole), formats.cell(kind, false, bold));
        } else if (const auto *real = std::get_if<double>(&value)) {
            if (kind == ColKind::unitCost) {
                // For 1234.567 the product is 123456.7, which rounds to 123457 and is stored as
                // 1234.57.
                const double hundredths = double(roundHalfAway(*real * 100));
                xlsx::number(sheet, r, col, hundredths / 100, formats.hundredths(bold));
                continue;
            }
            const double written
                = kind == ColKind::percent ? oneDecimal(*real) : double(roundHalfAway(*real));
            xlsx::number(sheet, r, col, written, formats.cell(kind, false, bold));
        }
    }
}

void setWidths(lxw_worksheet *sheet, const ReportTable &table)
{
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const ReportColumn &column = table.columns.at(c);
        qsizetype width = column.title.size() + 2;
        for (const ReportRow &row : table.rows) {
            // A row may have fewer cells than there are columns; its absent cells do not count
            // towards the width.
            if (c < row.size())
                width = std::max(width, formatCell(row.at(c), column.kind).size() + 2);
        }
        // Widths are in characters and kept from 10 to 45: a title of five letters over short
        // values asks for 7 and gets 10.
        xlsx::columnWidth(sheet, int(c), double(std::clamp<qsizetype>(width, 10, 45)));
    }
}

void writeSheet(XlsxBook &book, const ReportTable &table, const ReportHeader &header,
    const ReportFormats &formats, QSet<QString> &used)
{
    const QString name = sheetName(table.title, used);
    // Heading, header row, rows, total, blank, notes and the closing sentence.
    XlsxBook::requireRows(name, 6 + table.rows.size() + 1 + 1 + table.notes.size() + 1);
    // The count checked above is an upper bound: ten rows, a total and two notes fill 20 rows,
    // while 21 are asked for.
    lxw_worksheet *sheet = book.addSheet(name);
    setWidths(sheet, table);
    qint64 r = 0;
    xlsx::text(sheet, r++, 0, safeText(header.shopName), formats.heading);
    xlsx::text(sheet, r++, 0, safeText(table.title.toUpper()), formats.heading);
    xlsx::text(sheet, r++, 0, safeText(header.period() + u" · Xuất lúc "_s + header.exportedAt),
        formats.period);
    ++r;
    for (qsizetype c = 0; c < table.columns.size(); ++c)
        xlsx::text(sheet, r, int(c), safeText(table.columns.at(c).title), formats.header);
    ++r;
    // A table without rows prints its empty text in place of them, and a total is then not written
    // even if one is set.
    if (table.rows.isEmpty()) {
        xlsx::text(sheet, r++, 0, safeText(table.emptyText), formats.period);
    } else {
        for (const ReportRow &row : table.rows)
            putRow(sheet, r++, table, row, false, formats);
        if (table.total)
            putRow(sheet, r++, table, *table.total, true, formats);
    }
    ++r;
    for (const QString &note : table.notes)
        xlsx::text(sheet, r++, 0, safeText(u"• "_s + note), formats.note);
    xlsx::text(sheet, r++, 0, reportClosingSentence(), formats.note);
}

} // namespace

QByteArray buildReportsXlsx(const QList<ReportTable> &tables, const ReportHeader &header)
{
    XlsxBook book(true);
    const ReportFormats formats(book);
    QSet<QString> used;
    for (const ReportTable &table : tables)
        writeSheet(book, table, header, formats, used);
    if (tables.isEmpty())
        book.addSheet(sheetName(QString(), used)); // a workbook needs one sheet
    return book.bytes();
}
