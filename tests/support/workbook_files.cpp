/*
 * Produces workbook and archive bytes by writing a file in a temporary folder, closing it and
 * reading it back. writeWorkbook() goes through writeMergedWorkbook() and libxlsxwriter, while
 * handWorkbook() composes XML text and goes through zipParts() and libzip. Failures these
 * functions check for are thrown as std::runtime_error, so a test does not go on with half a file.
 */
#include "support/workbook_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <stdexcept>

namespace {

void writeCell(lxw_worksheet *sheet, int row, int column, const QVariant &v)
{
    if (!v.isValid())
        return;
    if (v.typeId() == QMetaType::QString)
        worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column),
            v.toString().toUtf8().constData(), nullptr);
    else
        worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), v.toDouble(), nullptr);
}

} // namespace

QByteArray writeMergedWorkbook(const QList<MergedSheet> &sheets)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("book.xlsx")).toUtf8();
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        throw std::runtime_error("workbook_new failed");
    for (const MergedSheet &s : sheets) {
        lxw_worksheet *sheet = workbook_add_worksheet(book, s.name.toUtf8().constData());
        // Merging comes before the values because it writes its own empty text into the top-left
        // cell, which the row loop then replaces. libxlsxwriter refuses a block of a single cell,
        // so that throws.
        for (const MergedCells &m : s.merged) {
            if (worksheet_merge_range(sheet, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn),
                    lxw_row_t(m.lastRow), lxw_col_t(m.lastColumn), "", nullptr)
                != LXW_NO_ERROR)
                throw std::runtime_error("worksheet_merge_range failed");
        }
        for (int r = 0; r < s.rows.size(); ++r) {
            for (int c = 0; c < s.rows[r].size(); ++c)
                writeCell(sheet, r, c, s.rows[r][c]);
        }
    }
    // The file is written only here, so it cannot be read back any earlier.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close failed");
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the workbook back");
    return file.readAll();
}

QByteArray writeWorkbook(const QList<std::pair<QString, SheetRows>> &sheets)
{
    QList<MergedSheet> plain;
    for (const auto &[name, rows] : sheets)
        plain.append({name, rows, {}});
    return writeMergedWorkbook(plain);
}

QByteArray zipParts(const QList<std::pair<QString, QByteArray>> &parts)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("parts.zip")).toUtf8();
    int error = 0;
    zip_t *zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("zip_open failed");
    // libzip does not copy a buffer source, and the last argument 0 leaves the memory with the
    // caller; the bytes are read at zip_close(). This list keeps them alive until then. When it
    // grows, the arrays move but their heap data stays put, so the pointers already given out
    // hold.
    QList<QByteArray> keep = {};
    for (const auto &[name, content] : parts) {
        keep.append(content);
        zip_source_t *source = zip_source_buffer(zip, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        // With the overwrite flag a repeated name replaces the earlier entry, so the last content
        // wins.
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("zip_file_add failed");
    }
    // libzip writes no file for an archive without entries, so an empty list of parts ends in the
    // read-back error below.
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip_close failed");
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the archive back");
    return file.readAll();
}

// Both XML arguments are pasted in unescaped, so they must be well-formed already.
QByteArray handWorkbook(const QByteArray &sheetData, const QByteArray &sharedStrings, bool strict)
{
    const QByteArray main = strict ? "http://purl.oclc.org/ooxml/spreadsheetml/main"
                                   : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                                  : "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The parts are joined by references: the sheet's rId7 picks the relationship with that Id,
    // whose Target starts with a slash and so counts from the archive's root, not from xl/. No
    // content types part or root relationships are added, so a reader has to find xl/workbook.xml
    // by its path.
    QList<std::pair<QString, QByteArray>> parts = {
        {QStringLiteral("xl/workbook.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x:workbook xmlns:x=\"" + main
                + "\" xmlns:rel=\"" + rel
                + "\"><x:sheets><x:sheet name=\"Menu\" sheetId=\"1\" rel:id=\"rId7\"/></x:sheets></x:workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId7\" Type=\"" + rel + "/worksheet\" Target=\"/xl/sheets/one.xml\"/>"
            "</Relationships>"},
        {QStringLiteral("xl/sheets/one.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main
                + "\"><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    // Cells of type s refer to these strings by position from 0. No relationship names this part
    // either.
    if (!sharedStrings.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + main + "\">" + sharedStrings
                + "</sst>"});
    return zipParts(parts);
}
