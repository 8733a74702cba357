#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

// Real workbook files for the tests of the readers: written with the XLSX writer, or zipped by
// hand from XML parts for what that writer never produces (inline strings, rich text, missing
// row and cell references, other namespaces).

// One sheet: its rows from row 1, each a list of cells from column A. A cell is a QString
// (text), an int or qint64 (number), a double (number) or an invalid QVariant (left empty).
using SheetRows = QList<QVariantList>;

// The bytes of an .xlsx file with these sheets in this order, written by libxlsxwriter.
QByteArray writeWorkbook(const QList<std::pair<QString, SheetRows>> &sheets);

// A block of merged cells, rows and columns from 0, both ends included.
struct MergedCells
{
    int firstRow, firstColumn, lastRow, lastColumn;
};

// A sheet with blocks of merged cells: each block shows the value its rows give its top-left
// cell, its other cells written empty, as a spreadsheet program saves them.
struct MergedSheet
{
    QString name;
    SheetRows rows;
    QList<MergedCells> merged;
};

// The same as writeWorkbook, for sheets with merged cells.
QByteArray writeMergedWorkbook(const QList<MergedSheet> &sheets);

// The bytes of a ZIP archive of these parts (name, content), deflated.
QByteArray zipParts(const QList<std::pair<QString, QByteArray>> &parts);

// The parts of a one-sheet workbook around `sheetData` (the inside of <sheetData>), with
// `sharedStrings` as the <si> elements of the string table (none when empty). `strict` uses
// the strict namespaces instead of the transitional ones.
QByteArray handWorkbook(const QByteArray &sheetData, const QByteArray &sharedStrings = {},
    bool strict = false);
