#pragma once

#include "domain/cancellation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <utility>

// What kind of value a workbook cell holds. Formula cells are read by their cached value.
enum class XlsxCellKind {
    empty,
    text, // shared, inline or formula strings
    integer, // a number written as a whole integer literal that fits 64 bits
    decimal, // any other number
    other, // true/false ("true"/"false"), an error ("#N/A"), a date in ISO text
};

struct XlsxCell
{
    XlsxCellKind kind = XlsxCellKind::empty;
    QString text; // text and other: the text; empty otherwise
    qint64 integer = 0;
    double decimal = 0;
};

// One row of a sheet as written in the file: its number (from 1) and its cells by column
// (from 1), ascending. Columns not written are empty.
struct XlsxRow
{
    int number = 0;
    QList<std::pair<int, XlsxCell>> cells;

    // The cell in `column` (from 1), or an empty cell when none was written there.
    const XlsxCell &cell(int column) const;
};

// The file is not a workbook this reader can read (not a ZIP, a part missing or malformed,
// or beyond one of the limits below). Its text is for logs, never for the person.
class XlsxReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How much one workbook may make the reader do. Every part is inflated under `partBytes`, and
// all parts together, counted again each time one is read, under `inflatedBytes`: a crafted
// file whose many sheets point at one big part could otherwise inflate it once per sheet.
struct XlsxLimits
{
    qint64 fileBytes = 64LL * 1024 * 1024;
    qint64 partBytes = 64LL * 1024 * 1024;
    qint64 inflatedBytes = 64LL * 1024 * 1024;
    qint64 cells = 1'000'000;
    int sheets = 256;
};

// A reader of the values of an XLSX workbook (Office Open XML, transitional or strict): the
// sheets in the order the workbook lists them, their names, each sheet's rows and cells, with
// the value of a block of merged cells in every cell it covers. Styles, formulas and drawings
// are not read.
//
// The bytes are untrusted: part names come only from the workbook's own relationships and are
// used as names inside the archive, never as paths; every part is inflated under a size cap
// that is checked while reading, not taken from the archive's header; the cells read over the
// reader's life are capped, as are the sheets listed and the bytes inflated over the reader's
// life (XlsxLimits), each cell a merged block fills counted as one; the XML reader resolves no external entity and keeps its limit on entity
// expansion. Every failure throws XlsxReadError. A requested `cancel` throws WorkCancelled at
// the next piece inflated or row read.
class XlsxWorkbook
{
public:
    static constexpr qint64 kMaxFileBytes = XlsxLimits {}.fileBytes;
    static constexpr qint64 kMaxPartBytes = XlsxLimits {}.partBytes;
    static constexpr qint64 kMaxCells = XlsxLimits {}.cells;
    static constexpr int kMaxRow = 1'048'576; // the rows a sheet can have

    // Opens the archive and reads the sheet list and the shared strings.
    explicit XlsxWorkbook(QByteArray bytes, XlsxLimits limits = {}, Cancellation cancel = {});
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    int sheetCount() const { return int(sheetParts_.size()); }
    // The name of sheet `index` (workbook order, from 0) as its tab shows it.
    QString sheetName(int index) const { return sheetNames_.at(index); }
    // The rows of sheet `index` (workbook order, from 0) that hold at least one cell element
    // or lie in a block of merged cells, by row number. A block's value (that of its top-left
    // cell) is given to every cell of the block, as a spreadsheet shows it beside each of them.
    QList<XlsxRow> readSheet(int index) { return readSheet(index, kMaxRow); }
    // The first rows of sheet `index`, up to the first row written past `lastRow`, read from
    // the start of the sheet's part alone (its first MiB), without its merged cells: enough to
    // look for a header, whatever the size of the sheet.
    QList<XlsxRow> readSheetStart(int index, int lastRow) { return readSheet(index, lastRow); }

private:
    struct Archive;

    // The part inflated whole, or its first `prefixBytes` or a little more.
    QByteArray part(const QString &name, bool required, qint64 prefixBytes = -1);
    QList<XlsxRow> readSheet(int index, int lastRow);
    void readSheetList();
    void readSharedStrings();

    QByteArray bytes_;
    XlsxLimits limits_;
    Cancellation cancel_;
    std::unique_ptr<Archive> archive_;
    QStringList sheetParts_;
    QStringList sheetNames_;
    QStringList sharedStrings_;
    qint64 cellsRead_ = 0;
    qint64 inflated_ = 0; // by every part read so far
};
