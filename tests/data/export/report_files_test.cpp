/*
 * Builds report workbooks, report PDFs and the S1a-HKD revenue book in memory from small fixtures,
 * then reads the bytes back and compares them with expected texts and formats. Workbook bytes go
 * through xlsxDump into JSON, from which sheetOf, cell, value and blankAt pick out cells; PDF
 * bytes are read back as page texts, document info and a font list. Expected cell addresses follow
 * from the row counts of the fixtures, so a row added to a fixture shifts the addresses below it.
 * Dates and export times are fixed inputs, which keeps the expected texts independent of the
 * clock.
 */
#include "data/export/export_file.h"
#include "data/export/report_export.h"
#include "data/export/revenue_book_xlsx.h"
#include "data/export/xlsx_book.h"
#include "domain/app_exception.h"
#include "export_readers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace exportfx;

namespace {

// The period and the export time are ready-made strings that the report exports print unchanged,
// as in "Từ 2025-03-01 đến 2025-03-07". The revenue book differs: it turns its ISO dates into the
// form 01/03/2025.
ReportHeader header()
{
    return {u"Quán Mơ"_s, u"Báo cáo Thu chi"_s, u"2025-03-01"_s, u"2025-03-07"_s,
        u"07/03/2025 18:30"_s};
}

// A table of every column kind, with guarded texts, rounded reals and a total.
ReportTable mixedTable()
{
    ReportTable t;
    t.id = u"mixed"_s;
    t.title = u"Doanh thu theo ngày"_s;
    t.columns = {{u"Tên"_s, ColKind::text}, {u"Tiền"_s, ColKind::money},
        {u"Tỷ lệ"_s, ColKind::percent}, {u"Số"_s, ColKind::count}, {u"Phút"_s, ColKind::minutes}};
    // The first row holds fractions to round: 1500.6 becomes 1501 under money and 12.34 becomes
    // 12.3 under percent. The second puts a text under money and a whole number under percent, so
    // the cell's own type has to count as well as the column kind.
    t.rows = {
        {u"=SUM(A1)"_s, 1500.6, 12.34, qint64(-5), 90.0},
        {u"-giảm"_s, u"—"_s, qint64(12), qint64(3)}, // short row: no minutes cell
    };
    // std::monostate is a cell without a value; it holds the percent column's place so that -2 and
    // 90 stay under their own columns.
    t.total = ReportRow {u"Tổng"_s, qint64(1501), std::monostate {}, qint64(-2), qint64(90)};
    t.notes = {u"Ghi chú một"_s, u"@lưu ý"_s};
    return t;
}

// A total is set although there are no rows, so a writer that prints it regardless of emptyText is
// caught. Tests that append rows to this table also reset the total.
ReportTable emptyTable(const QString &title)
{
    ReportTable t;
    t.id = u"empty"_s;
    t.title = title;
    t.columns = {{u"A"_s, ColKind::text}, {u"B"_s, ColKind::money}};
    t.total = ReportRow {u"Tổng"_s, qint64(0)};
    t.emptyText = u"Không có dữ liệu."_s;
    return t;
}

} // namespace

TEST(SafeText, guardsFormulaStartsOnly)
{
    // Only the first character decides: " =x" starts with a space and stays as it is, while a
    // leading tab or carriage return is guarded like an equals sign.
    const QList<std::pair<QString, QString>> cases = {
        {u"=SUM(A1)"_s, u"'=SUM(A1)"_s}, {u"+84"_s, u"'+84"_s}, {u"-5"_s, u"'-5"_s},
        {u"@x"_s, u"'@x"_s}, {u"\tx"_s, u"'\tx"_s}, {u"\rx"_s, u"'\rx"_s}, {QString(), QString()},
        {u"Cà phê"_s, u"Cà phê"_s}, {u" =x"_s, u" =x"_s}, {u"'=x"_s, u"'=x"_s}};
    for (const auto &[in, out] : cases) {
        EXPECT_EQ(safeText(in), out) << in.toStdString();
        // The added apostrophe is not a formula start itself, so a second pass must change
        // nothing; otherwise a text guarded at two levels would collect apostrophes.
        EXPECT_EQ(safeText(safeText(in)), out) << "twice: " << in.toStdString();
    }
}

TEST(SheetName, isLegalUniqueAndShort)
{
    // The set carries the names taken so far from call to call, so the order of the calls below
    // matters: the numbers (2) and (3) count on the earlier ones.
    QSet<QString> used;
    EXPECT_EQ(sheetName(u"Doanh thu"_s, used), u"Doanh thu"_s);
    // Names are compared without regard to case, as a workbook does, but each keeps its own
    // spelling in front of the number.
    EXPECT_EQ(sheetName(u"doanh thu"_s, used), u"doanh thu (2)"_s);
    EXPECT_EQ(sheetName(u"DOANH THU"_s, used), u"DOANH THU (3)"_s);

    const QString forty = u"Doanh thu theo phương thức thanh toán cả"_s; // 40 characters
    ASSERT_EQ(forty.size(), 40);
    // Cut before a word, never inside one.
    const QString first = sheetName(forty, used);
    // The limit is 31 characters. "Doanh thu theo phương thức" has 26, and adding " thanh" would
    // make 32, so the cut falls before that word.
    EXPECT_EQ(first, u"Doanh thu theo phương thức"_s);
    const QString second = sheetName(forty, used);
    // The suffix has to fit inside the limit too: 26 characters plus the 4 of " (2)" give 30.
    EXPECT_EQ(second, u"Doanh thu theo phương thức (2)"_s);
    EXPECT_LE(second.size(), 31);
    EXPECT_EQ(sheetName(u"Chênh lệch kiểm kê (tồn máy so với thực tế)"_s, used),
        u"Chênh lệch kiểm kê (tồn máy so"_s);
    // With no space to cut at, the name is cut hard at 31 characters.
    EXPECT_EQ(sheetName(QString(40, u'x'), used), QString(31, u'x'));

    // Forbidden characters turn into spaces and blanks at the ends are dropped, so nothing is left
    // here and the fallback name is used. It goes through the same numbering as other names, hence
    // "Báo cáo (2)" for the next empty title.
    EXPECT_EQ(sheetName(u"[]:*?/\\  "_s, used), u"Báo cáo"_s);
    EXPECT_EQ(sheetName(QString(), used), u"Báo cáo (2)"_s);
    // The colon and the space after it would leave two spaces; the expected name has one, so runs
    // of blanks are collapsed.
    EXPECT_EQ(sheetName(u"Thu/chi: tháng*3"_s, used), u"Thu chi tháng 3"_s);
    // A workbook refuses an apostrophe at either end of a name.
    EXPECT_EQ(sheetName(u"'Món' "_s, used), u"Món"_s);
    EXPECT_EQ(sheetName(u"''"_s, used), u"Báo cáo (3)"_s);
}

TEST(ReportsXlsx, writesEachTableAsItsOwnSheet)
{
    // This title differs from mixedTable's only in the case of its first letter, which forces the
    // " (2)" in the third sheet name. The 60-character cell is there to reach the upper width
    // limit.
    ReportTable wide = emptyTable(u"doanh thu theo ngày"_s);
    wide.rows = {{QString(60, u'x'), qint64(1)}};
    wide.total.reset();
    const QJsonArray book = xlsxDump(buildReportsXlsx(
        {mixedTable(), emptyTable(u"Trống"_s), wide}, header()));
    // An assertion that stops the test, because the lines below index the sheets by position.
    ASSERT_EQ(book.size(), 3);
    EXPECT_EQ(sheetNames(book),
        QStringList({u"Doanh thu theo ngày"_s, u"Trống"_s, u"doanh thu theo ngày (2)"_s}));

    const QJsonObject s = sheetOf(book, 0);
    EXPECT_EQ(value(s, u"A1"_s).toString(), u"Quán Mơ"_s);
    EXPECT_TRUE(cell(s, u"A1"_s)[u"bold"_s].toBool());
    EXPECT_EQ(cell(s, u"A1"_s)[u"size"_s].toDouble(), 13);
    EXPECT_EQ(cell(s, u"A1"_s)[u"font"_s].toString(), u"Calibri"_s);
    EXPECT_EQ(value(s, u"A2"_s).toString(), u"DOANH THU THEO NGÀY"_s);
    EXPECT_EQ(value(s, u"A3"_s).toString(), u"Từ 2025-03-01 đến 2025-03-07 · Xuất lúc 07/03/2025 18:30"_s);
    EXPECT_TRUE(cell(s, u"A3"_s)[u"italic"_s].toBool());
    // Row 4 separates the heading from the table. The cell may be absent from the dump or present
    // without content; either form counts as empty.
    EXPECT_FALSE(cell(s, u"A4"_s).contains(u"v"_s) && !blankAt(s, u"A4"_s));

    const QJsonObject head = cell(s, u"C5"_s);
    EXPECT_EQ(head[u"v"_s].toString(), u"Tỷ lệ"_s);
    EXPECT_TRUE(head[u"bold"_s].toBool());
    // Only the last six digits are compared, so an alpha prefix in front of the colour makes no
    // difference.
    EXPECT_EQ(head[u"fill"_s].toString().right(6), u"DDEBF7"_s);
    EXPECT_EQ(head[u"h"_s].toString(), u"center"_s);
    EXPECT_EQ(head[u"va"_s].toString(), u"center"_s);
    EXPECT_TRUE(head[u"wrap"_s].toBool());

    // Row 6: guarded text, money rounded to an integer, percent to one decimal, −5 a number.
    EXPECT_EQ(value(s, u"A6"_s).toString(), u"'=SUM(A1)"_s);
    // The type is checked beside the text: "s" shows that the cell is stored as a string, not as a
    // formula.
    EXPECT_EQ(cell(s, u"A6"_s)[u"t"_s].toString(), u"s"_s);
    EXPECT_EQ(value(s, u"B6"_s).toDouble(), 1501);
    EXPECT_EQ(cell(s, u"B6"_s)[u"fmt"_s].toString(), u"#,##0"_s);
    EXPECT_EQ(cell(s, u"B6"_s)[u"h"_s].toString(), u"right"_s);
    EXPECT_DOUBLE_EQ(value(s, u"C6"_s).toDouble(), 12.3);
    EXPECT_EQ(cell(s, u"C6"_s)[u"fmt"_s].toString(), u"0.0\"%\""_s);
    EXPECT_EQ(value(s, u"D6"_s).toDouble(), -5);
    // A negative number must not pass through the text guard, which would turn -5 into the string
    // "'-5" and keep it out of sums.
    EXPECT_EQ(cell(s, u"D6"_s)[u"t"_s].toString(), u"n"_s);
    EXPECT_EQ(value(s, u"E6"_s).toDouble(), 90); // minutes stay a plain number
    // Row 7: a text in a money column is text, left, General; a whole percent is 12.0.
    EXPECT_EQ(value(s, u"A7"_s).toString(), u"'-giảm"_s);
    EXPECT_EQ(value(s, u"B7"_s).toString(), u"—"_s);
    EXPECT_EQ(cell(s, u"B7"_s)[u"h"_s].toString(), u"left"_s);
    EXPECT_EQ(cell(s, u"B7"_s)[u"fmt"_s].toString(), u"General"_s);
    EXPECT_DOUBLE_EQ(value(s, u"C7"_s).toDouble(), 12.0);
    // The second row has four cells for five columns; the missing one is left blank and the row is
    // still accepted.
    EXPECT_TRUE(blankAt(s, u"E7"_s));
    // Total in bold, then an empty row, the notes and the closing sentence.
    EXPECT_EQ(value(s, u"A8"_s).toString(), u"Tổng"_s);
    EXPECT_TRUE(cell(s, u"B8"_s)[u"bold"_s].toBool());
    EXPECT_TRUE(blankAt(s, u"A9"_s));
    EXPECT_EQ(value(s, u"A10"_s).toString(), u"• Ghi chú một"_s);
    EXPECT_EQ(cell(s, u"A10"_s)[u"size"_s].toDouble(), 10);
    EXPECT_EQ(value(s, u"A11"_s).toString(), u"• @lưu ý"_s);
    EXPECT_EQ(value(s, u"A12"_s).toString(), reportClosingSentence());
    // Five rows up to the table head, two data rows, the total, a blank row, two notes and the
    // closing sentence make 12, so nothing may follow that sentence.
    EXPECT_EQ(s[u"maxRow"_s].toInt(), 12);

    // The empty table: its empty text, never its total.
    const QJsonObject e = sheetOf(book, 1);
    EXPECT_EQ(value(e, u"A6"_s).toString(), u"Không có dữ liệu."_s);
    EXPECT_TRUE(cell(e, u"A6"_s)[u"italic"_s].toBool());
    EXPECT_TRUE(blankAt(e, u"A7"_s));
    EXPECT_EQ(value(e, u"A8"_s).toString(), reportClosingSentence());
    EXPECT_EQ(e[u"maxRow"_s].toInt(), 8);

    // Widths are clamped to 10…45 characters (the file adds the writer's padding).
    const auto width = [](const QJsonObject &sheet, const QString &col) {
        // A column missing from the widths reads as 0, which fails the comparisons below instead
        // of passing unnoticed.
        return sheet[u"widths"_s].toObject()[col].toDouble();
    };
    EXPECT_NEAR(width(e, u"A"_s), 10.71, 0.01);
    EXPECT_NEAR(width(sheetOf(book, 2), u"A"_s), 45.71, 0.01);
    EXPECT_NEAR(width(s, u"A"_s), 10.71, 0.01); // "=SUM(A1)" + 2 is still below 10
}

// A unit cost is a number a spreadsheet can add up, with its hundredths when it has them.
TEST(ReportsXlsx, unitCostsAreNumbersWithTheirHundredths)
{
    ReportTable t;
    t.id = u"inv_stock"_s;
    t.title = u"Tồn kho hiện tại"_s;
    t.columns = {{u"Nguyên liệu"_s, ColKind::text}, {u"Giá vốn/đv"_s, ColKind::unitCost}};
    t.rows = {{u"Sữa"_s, 12.5}, {u"Đường"_s, qint64(25)}, {u"Đá"_s, 3333.333}, {u"Bột"_s, u""_s}};
    const QJsonObject s = sheetOf(xlsxDump(buildReportsXlsx({t}, header())), 0);
    const struct
    {
        const char *ref;
        double number;
        const char *format;
    } cases[] = {{"B6", 12.5, "#,##0.00"}, {"B7", 25, "#,##0"}, {"B8", 3333.33, "#,##0.00"}};
    // The format follows the value: 12.5 and 3333.333 get two decimals, the whole number 25 gets
    // none. The stored number is rounded as well, from 3333.333 to 3333.33, not merely displayed
    // so.
    for (const auto &c : cases) {
        const QString ref = QString::fromLatin1(c.ref);
        EXPECT_EQ(cell(s, ref)[u"t"_s].toString(), u"n"_s) << c.ref;
        EXPECT_DOUBLE_EQ(value(s, ref).toDouble(), c.number) << c.ref;
        EXPECT_EQ(cell(s, ref)[u"fmt"_s].toString(), QString::fromLatin1(c.format)) << c.ref;
    }
    // As text, the same costs use a decimal comma, a dot between thousands and a no-break space
    // before the currency sign, so the sign cannot wrap onto another line.
    EXPECT_EQ(formatCell(12.5, ColKind::unitCost), u"12,50\u00A0₫"_s);
    EXPECT_EQ(formatCell(3333.333, ColKind::unitCost), u"3.333,33\u00A0₫"_s);
    EXPECT_EQ(formatCell(qint64(25), ColKind::unitCost), u"25\u00A0₫"_s);
}

TEST(ReportsXlsx, keepsSheetOrderInTheWorkbook)
{
    // The titles are given in reverse alphabetical order, so a writer that sorted its sheets would
    // fail here.
    const QString xml = zipEntry(
        buildReportsXlsx({emptyTable(u"B"_s), emptyTable(u"A"_s)}, header()), u"xl/workbook.xml"_s);
    EXPECT_LT(xml.indexOf(u"name=\"B\""_s), xml.indexOf(u"name=\"A\""_s));
}

// The book is written when it is closed; writing to /dev/full fails as on a full disk.
TEST(ReportsXlsx, aFullDiskIsSaidInVietnameseNamingTheFile)
{
    XlsxBook book(false);
    xlsx::text(book.addSheet(u"Trang"_s), 0, 0, u"Dữ liệu"_s);
    // QFile::link fails when the name already exists, so the link has to be made before the book
    // writes its file. bytes() then writes through it to the full device.
    ASSERT_TRUE(QFile::link(u"/dev/full"_s, book.path()));
    QString message;
    try {
        book.bytes();
    } catch (const AppException &e) {
        message = e.message();
    }
    // If bytes() throws nothing, the message stays empty and this comparison fails, so no separate
    // check for the exception is needed.
    EXPECT_EQ(message, u"Không ghi được tệp Excel tạm %1. Hãy kiểm tra quyền ghi và dung lượng ổ đĩa."_s
                           .arg(QDir::toNativeSeparators(book.path())));
}

namespace {

// Column 0 is text and the others are money, with 1000 * (r + c) in each: row 0 holds 1000, 2000
// and so on. The column count also decides the page orientation, and the total row has a label but
// no amounts.
ReportTable longTable(int columns, int rows)
{
    ReportTable t;
    t.id = u"long"_s;
    t.title = u"Đơn theo ca"_s;
    for (int c = 0; c < columns; ++c)
        t.columns.append({c == 0 ? u"Mã đơn"_s : u"Cột %1"_s.arg(c), c == 0 ? ColKind::text : ColKind::money});
    for (int r = 0; r < rows; ++r) {
        ReportRow row {u"Đơn %1"_s.arg(r + 1)};
        for (int c = 1; c < columns; ++c)
            row.append(qint64(1000 * (r + c)));
        t.rows.append(row);
    }
    t.total = ReportRow {u"Tổng cộng"_s};
    return t;
}

} // namespace

TEST(ReportsPdf, pagesCarryHeaderFooterAndRepeatedTableHeads)
{
    ReportTable reason = emptyTable(u"Lý do hủy"_s);
    reason.rows = {{u"<img src=\"/etc/hostname\">"_s, qint64(5)}};
    reason.total.reset();
    const QByteArray pdf = buildReportsPdf({longTable(3, 160), emptyTable(u"Trống"_s), reason}, header());
    EXPECT_EQ(qpdfCheck(pdf), 0);
    const auto info = pdfInfo(pdf);
    EXPECT_EQ(info.value(u"Title"_s), u"Báo cáo Thu chi – Quán Mơ"_s);
    EXPECT_EQ(info.value(u"Creator"_s), u"Korvane"_s);
    EXPECT_EQ(info.value(u"Page size"_s), u"595 x 842 pts (A4)"_s);

    const QStringList pages = pdfPages(pdf);
    // At least three pages are needed, or the loop over the middle pages below would have nothing
    // to check.
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(info.value(u"Pages"_s).toInt(), pages.size());
    const QString n = QString::number(pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QString &page = pages.at(i);
        EXPECT_TRUE(page.contains(u"Quán Mơ"_s)) << i;
        EXPECT_TRUE(page.contains(u"Báo cáo Thu chi · Từ 2025-03-01 đến 2025-03-07"_s)) << i;
        EXPECT_TRUE(page.contains(u"Xuất lúc 07/03/2025 18:30 · Trang %1/%2"_s.arg(i + 1).arg(n))) << i;
        EXPECT_TRUE(page.contains(u"không phải báo cáo thuế."_s)) << i;
    }
    // The long table's title and head repeat on every page it continues on.
    EXPECT_TRUE(pages.at(0).contains(u"Mã đơn"_s));
    EXPECT_FALSE(pages.at(0).contains(u"Đơn theo ca (tiếp theo)"_s));
    // The last page is left out, because the long table may already have ended before it.
    for (qsizetype i = 1; i + 1 < pages.size(); ++i) {
        EXPECT_TRUE(pages.at(i).contains(u"Đơn theo ca (tiếp theo)"_s)) << i;
        EXPECT_TRUE(pages.at(i).contains(u"Mã đơn"_s)) << i;
    }
    // Two row numbers are tried, so a small change in how many rows fit on a page does not break
    // the test.
    EXPECT_TRUE(pages.at(1).contains(u"Đơn 100"_s) || pages.at(1).contains(u"Đơn 90"_s));
    const QString all = pages.join(u'\n');
    EXPECT_TRUE(all.contains(u"Đơn 160"_s));
    EXPECT_TRUE(all.contains(u"Tổng cộng"_s));
    EXPECT_TRUE(all.contains(u"Không có dữ liệu."_s));
    EXPECT_EQ(all.count(u"Tổng"_s), 1) << "the empty table's total is never printed";
    // Texts are drawn as they are: no markup is interpreted.
    EXPECT_TRUE(all.contains(u"<img src=\"/etc/hostname\">"_s));
    EXPECT_TRUE(all.contains(u"• @lưu ý"_s) == false);

    const QString fonts = pdfFonts(pdf);
    EXPECT_TRUE(fonts.contains(u"BeVietnamPro-Regular"_s)) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(u"BeVietnamPro-Bold"_s)) << fonts.toStdString();
    for (const QString &line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(u" yes "_s)) << "not embedded: " << line.toStdString();
        }
    }
}

TEST(ReportsPdf, titlesStayWithTheirFirstRowsAndNotesWithTheLastRows)
{
    // The first table grows row by row, so its end, the second table's title and the notes
    // fall at every place of the first page's foot in turn.
    const auto table = [](const QString &name, int rows) {
        // Row labels are padded to three digits, as in "A-007", so that searching for one label
        // never hits the beginning of a longer one.
        ReportTable t;
        t.id = name;
        t.title = u"Bảng "_s + name;
        t.columns = {{u"Cột "_s + name, ColKind::text}, {u"Tiền"_s, ColKind::money}};
        for (int r = 1; r <= rows; ++r)
            t.rows.append({u"%1-%2"_s.arg(name).arg(r, 3, 10, QLatin1Char('0')), qint64(1000 * r)});
        t.total = ReportRow {u"Tổng cộng"_s, qint64(0)};
        t.notes = {u"Ghi chú cuối %1."_s.arg(name)};
        return t;
    };
    const auto pageOf = [](const QStringList &pages, const QString &text) {
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (pages.at(i).contains(text))
                return i;
        }
        // The cast is required: both return statements of a lambda without a declared return type
        // must have the same type, here qsizetype.
        return qsizetype(-1);
    };
    for (int rows = 32; rows <= 66; ++rows) {
        const QStringList pages = pdfPages(buildReportsPdf({table(u"A"_s, rows), table(u"B"_s, 5)}, header()));
        const QString last = u"A-%1"_s.arg(rows, 3, 10, QLatin1Char('0'));
        const QString beforeLast = u"A-%1"_s.arg(rows - 1, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(pageOf(pages, u"Ghi chú cuối A."_s), pageOf(pages, last)) << rows << " rows";
        // The notes must share a page with the last two rows, not just the last one, so a page
        // never opens with a lone row above the total and notes.
        EXPECT_EQ(pageOf(pages, u"Ghi chú cuối A."_s), pageOf(pages, beforeLast)) << rows << " rows";
        const qsizetype titleB = pageOf(pages, u"Bảng B"_s);
        EXPECT_EQ(titleB, pageOf(pages, u"Cột B"_s)) << rows << " rows";
        // "B-002" is the second data row, so the title, the column head and two rows have to fit
        // together or move to the next page together.
        EXPECT_EQ(titleB, pageOf(pages, u"B-002"_s)) << rows << " rows";
    }
}

TEST(ReportsPdf, lettersJoinedByTheFontReadBackAsTheyWere)
{
    // "fi", "fl", "ffi" and "ffl" come out of the shaper as single glyphs; the file's text must
    // still hold the letters, or searching and copying a report loses them.
    const QStringList words {u"Wifi"_s, u"Waffle"_s, u"Coffee"_s, u"Soufflé"_s, u"Affiliate"_s, u"flan"_s};
    ReportTable table = emptyTable(u"Món bán chạy"_s);
    for (const QString &word : words)
        table.rows.append({word, qint64(25000)});
    table.total.reset();
    const QString all = pdfPages(buildReportsPdf({table}, header())).join(u'\n');
    for (const QString &word : words)
        EXPECT_TRUE(all.contains(word)) << word.toStdString() << "\n" << all.toStdString();
}

TEST(ReportsPdf, turnsLandscapeWhenATableHasEightColumns)
{
    // Seven columns is the widest table that stays portrait. In the second file a narrow table
    // comes first, and the one with eight columns still turns the page.
    const auto portrait = pdfInfo(buildReportsPdf({longTable(7, 3)}, header()));
    EXPECT_EQ(portrait.value(u"Page size"_s), u"595 x 842 pts (A4)"_s);
    const auto landscape = pdfInfo(buildReportsPdf({longTable(3, 3), longTable(8, 3)}, header()));
    EXPECT_EQ(landscape.value(u"Page size"_s), u"842 x 595 pts (A4)"_s);
}

TEST(ReportsPdf, rendersToAnImage)
{
    QTemporaryDir dir;
    const QString pdf = writeTemp(dir, u"f.pdf"_s, buildReportsPdf({mixedTable(), longTable(9, 40)}, header()));
    // Renders page 1 alone, at 50 dpi. pdftoppm pads the page number to the digits of the page
    // count, so the name page-1.png holds only while the document has fewer than ten pages.
    const ToolRun run = runTool(u"pdftoppm"_s,
        {u"-r"_s, u"50"_s, u"-png"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, dir.filePath(u"page"_s)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage page(dir.filePath(u"page-1.png"_s));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()); // landscape
    // The header fill shows somewhere on the page.
    bool fill = false;
    // Looks for one pixel of exactly the head colour, the same DDEBF7 as in the workbook, and
    // stops at the first hit.
    for (int y = 0; y < page.height() && !fill; ++y)
        for (int x = 0; x < page.width() && !fill; ++x)
            fill = page.pixelColor(x, y) == QColor(0xDD, 0xEB, 0xF7);
    EXPECT_TRUE(fill);
    // The temporary folder is deleted when the test ends, so the copy is made here. QFile::copy
    // does not overwrite, so a file already at that path stays as it was.
    if (qEnvironmentVariableIsSet("KORVANE_KEEP_PDF")) // to look at it by eye
        QFile::copy(pdf, qEnvironmentVariable("KORVANE_KEEP_PDF"));
}

TEST(RevenueBook, laysOutTheFormCellByCell)
{
    // March 2 has no entry and gets no row: the two days fill rows 14 and 15 and the total lands
    // on row 16, with 150000 - 200000 = -50000. Everything below is placed relative to that total,
    // such as the owner's name nine rows further down.
    const auto ledger = RevenueLedgerS1a::fromDaily(u"2025-03-01"_s, u"2025-03-03"_s,
        {{u"2025-03-01"_s, 2, 150'000}, {u"2025-03-03"_s, 1, -200'000}});
    // The shop and owner names are left unset, which must print as dots for filling in by hand.
    RevenueBookHeader h;
    h.address = u"12 Lê Lợi"_s;
    h.taxCode = u"0312345678"_s;
    h.businessLocation = u"=HYPERLINK(\"x\")"_s;
    h.transactionText = u"=Bán lẻ"_s;
    const QByteArray bytes = buildRevenueBookS1a(ledger, h, QDateTime(QDate(2025, 3, 5), QTime(9, 4)));
    const QJsonArray book = xlsxDump(bytes);
    ASSERT_EQ(book.size(), 1);
    const QJsonObject s = sheetOf(book, 0);
    EXPECT_EQ(s[u"name"_s].toString(), u"S1a-HKD"_s);
    EXPECT_EQ(value(s, u"A1"_s).toString(), u"HỘ, CÁ NHÂN KINH DOANH: .........."_s);
    EXPECT_EQ(value(s, u"A2"_s).toString(), u"Địa chỉ: 12 Lê Lợi"_s);
    EXPECT_EQ(value(s, u"A3"_s).toString(), u"Mã số thuế: 0312345678"_s);
    EXPECT_EQ(value(s, u"D1"_s).toString(), u"Mẫu số S1a-HKD"_s);
    EXPECT_EQ(value(s, u"A8"_s).toString(), u"Địa điểm kinh doanh: =HYPERLINK(\"x\")"_s);
    EXPECT_EQ(value(s, u"A9"_s).toString(), u"Kỳ kê khai: Từ ngày 01/03/2025 Đến ngày 03/03/2025"_s);
    EXPECT_EQ(value(s, u"H11"_s).toString(), u"Đơn vị tính: đồng"_s);
    EXPECT_EQ(value(s, u"H13"_s).toDouble(), 1);
    EXPECT_EQ(value(s, u"A14"_s).toString(), u"01/03/2025"_s);
    EXPECT_EQ(value(s, u"B14"_s).toString(), u"'=Bán lẻ"_s);
    EXPECT_EQ(value(s, u"H14"_s).toDouble(), 150000);
    EXPECT_EQ(cell(s, u"H14"_s)[u"fmt"_s].toString(), u"#,##0;-#,##0;0"_s);
    EXPECT_EQ(value(s, u"H15"_s).toDouble(), -200000);
    EXPECT_EQ(value(s, u"B16"_s).toString(), u"Tổng cộng"_s);
    EXPECT_EQ(value(s, u"H16"_s).toDouble(), -50000);
    // The total shows a negative amount in parentheses, while the day rows use a minus sign.
    EXPECT_EQ(cell(s, u"H16"_s)[u"fmt"_s].toString(), u"#,##0;(#,##0);0"_s);
    EXPECT_TRUE(cell(s, u"H16"_s)[u"bold"_s].toBool());
    // Borders on every cell of a bordered merge; the font everywhere.
    // A merge is styled on every cell: the sheet gives E14 the style of B14.
    const QString xml = zipEntry(bytes, u"xl/worksheets/sheet1.xml"_s);
    const auto styleOf = [&](const QString &ref) {
        const QRegularExpression re(u"<c r=\"%1\" s=\"(\\d+)\""_s.arg(ref));
        return re.match(xml).captured(1);
    };
    // A failed match captures an empty string, and two empty strings would compare equal below, so
    // the match itself is checked first.
    EXPECT_FALSE(styleOf(u"E14"_s).isEmpty());
    EXPECT_EQ(styleOf(u"E14"_s), styleOf(u"B14"_s));
    EXPECT_EQ(cell(s, u"B14"_s)[u"border"_s].toString(), u"thin"_s);
    EXPECT_EQ(cell(s, u"A16"_s)[u"border"_s].toString(), u"thin"_s);
    for (const QString &ref : {u"A1"_s, u"A14"_s, u"H16"_s, u"C25"_s})
        EXPECT_EQ(cell(s, ref)[u"font"_s].toString(), u"Times New Roman"_s) << ref.toStdString();
    EXPECT_EQ(cell(s, u"A14"_s)[u"size"_s].toDouble(), 12);
    EXPECT_EQ(value(s, u"C18"_s).toString(), u"Ngày.....tháng.....năm....."_s);
    EXPECT_EQ(value(s, u"C25"_s).toString(), u".........."_s); // no owner name
    EXPECT_EQ(value(s, u"A27"_s).toString(), u"Lưu ý của ứng dụng Korvane:"_s);
    EXPECT_EQ(value(s, u"A28"_s).toString(), u"• "_s + revenueBookNotes().at(0));
    EXPECT_EQ(value(s, u"A31"_s).toString(), u"Xuất từ Korvane lúc 05/03/2025 09:04."_s);
    for (const QString &row : {u"28"_s, u"29"_s, u"30"_s})
        EXPECT_EQ(s[u"heights"_s].toObject()[row].toDouble(), 33) << row.toStdString();
    const QJsonArray merges = s[u"merges"_s].toArray();
    for (const QString &m : {u"A1:B1"_s, u"D3:H3"_s, u"A7:H7"_s, u"B12:G12"_s, u"B13:G13"_s,
             u"B14:G14"_s, u"B16:G16"_s, u"C25:F25"_s, u"A31:H31"_s})
        EXPECT_TRUE(merges.contains(m)) << m.toStdString();
    const QJsonObject widths = s[u"widths"_s].toObject();
    EXPECT_NEAR(widths[u"B"_s].toDouble(), 51.41, 0.02);
}

// The formula guard looks at a cell's whole text: a header line begins with its caption and
// can never run, so a hostile shop name is printed as it is there, while a cell that holds the
// field alone (the owner name, the transaction text) gets the apostrophe.
TEST(RevenueBook, guardsWholeCellsAndNeverTheFieldInsideAHeaderLine)
{
    const auto ledger = RevenueLedgerS1a::fromDaily(u"2025-03-01"_s, u"2025-03-01"_s,
        {{u"2025-03-01"_s, 1, 10'000}});
    const QStringList hostile {u"=Quán \"A\", chi nhánh 1"_s, u"+84 Quán"_s, u"-1+2"_s,
        u"@SUM(A1)"_s, u"\"=1+1\""_s, u"'=1"_s, u"Quán \"Mơ\""_s};
    for (const QString &name : hostile) {
        RevenueBookHeader h;
        h.shopName = name;
        h.address = name;
        h.taxCode = name;
        h.businessLocation = name;
        h.ownerName = name;
        h.transactionText = name;
        const QJsonObject s = sheetOf(
            xlsxDump(buildRevenueBookS1a(ledger, h, QDateTime(QDate(2025, 3, 5), QTime(9, 4)))), 0);
        // Mirrors the guard by the first character alone: "-1+2" becomes "'-1+2", while a name
        // starting with a quote or an apostrophe stays. front() needs a name that is not empty.
        const QString guarded = QString(u"=+-@"_s).contains(name.front()) ? u"'"_s + name : name;
        // One day puts the total on row 15, so the owner's name is in C24 here, not in C25. The
        // order must match the expected list: four captioned lines, then the two cells that hold
        // the field alone.
        const QStringList cells {value(s, u"A1"_s).toString(), value(s, u"A2"_s).toString(),
            value(s, u"A3"_s).toString(), value(s, u"A8"_s).toString(),
            value(s, u"B14"_s).toString(), value(s, u"C24"_s).toString()};
        // The parentheses around the list are needed, because the preprocessor would otherwise
        // split the macro's arguments at the commas inside the braces.
        EXPECT_EQ(cells,
            (QStringList {u"HỘ, CÁ NHÂN KINH DOANH: "_s + name, u"Địa chỉ: "_s + name,
                u"Mã số thuế: "_s + name, u"Địa điểm kinh doanh: "_s + name, guarded, guarded}))
            << name.toStdString();
    }
}

TEST(RevenueBook, anEmptyPeriodPutsTheTotalOnRowFourteen)
{
    const auto ledger = RevenueLedgerS1a::fromDaily(u"2025-03-07"_s, u"2025-03-07"_s, {});
    const QJsonObject s = sheetOf(xlsxDump(buildRevenueBookS1a(ledger, {}, QDateTime(QDate(2025, 3, 7), QTime(23, 59)))), 0);
    EXPECT_EQ(value(s, u"A9"_s).toString(), u"Kỳ kê khai: Từ ngày 07/03/2025 Đến ngày 07/03/2025"_s);
    EXPECT_EQ(value(s, u"B14"_s).toString(), u"Tổng cộng"_s);
    EXPECT_EQ(value(s, u"H14"_s).toDouble(), 0);
    EXPECT_EQ(value(s, u"A8"_s).toString(), u"Địa điểm kinh doanh: .........."_s);
    // The export line stays 15 rows below the total, 14 + 15 = 29, just as it is on row 31 when
    // the total is on row 16.
    EXPECT_EQ(value(s, u"A29"_s).toString(), u"Xuất từ Korvane lúc 07/03/2025 23:59."_s);
}
