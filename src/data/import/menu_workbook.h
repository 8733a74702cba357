#pragma once

#include "data/import/xlsx_reader.h"
#include "domain/app_exception.h"
#include "domain/cancellation.h"
#include "domain/label_set.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One price of a product in a menu workbook: the size it is for (empty when the sheet has no
// size column or the cell is empty) and the price in whole đồng, 0 or more.
struct ImportVariant
{
    QString size;
    qint64 priceVnd = 0;
};

// A product of a menu workbook, named as in its first row, with its variants in order of
// first occurrence.
struct ImportProduct
{
    QString name;
    QList<ImportVariant> variants;
};

// A group of a menu workbook, named as in its first row, with its products in order of first
// occurrence.
struct ImportCategory
{
    QString name;
    QList<ImportProduct> products;
};

// The name of the option a variant becomes when its product has several prices: "Size M", or
// "Tùy chọn" for a variant without size.
QString importedOptionName(const QString &size);

// A price under this is loaded as read but named among the warnings: in a shop's menu it is
// nearly always a price in thousands written without them.
constexpr qint64 kLowestUsualPriceVnd = 1000;

// What a menu workbook holds: its groups in order of first occurrence and the warnings about
// rows skipped, merged or priced under kLowestUsualPriceVnd, in row order, with the count of
// fully duplicate rows last.
struct MenuImportPlan
{
    QList<ImportCategory> categories;
    QStringList warnings;
    // The prices written for a unit ("28.000đ/kg"), each also named among the warnings.
    int unitPriceCount = 0;
    // The name of the sheet read, and those of the later sheets that have a header row too,
    // whose rows were not read.
    QString sheetName {};
    // The header of the column the prices were read from, as written ("Giá bán lẻ").
    QString priceColumn {};
    QStringList unreadSheets {};

    bool isEmpty() const { return categories.isEmpty(); }
    int productCount() const;
    int variantCount() const;
    // The variants priced under kLowestUsualPriceVnd.
    int lowPriceCount() const;
};

// The menu reader's only refusal; its message is one complete sentence shown unchanged.
class MenuImportException : public AppException
{
public:
    using AppException::AppException;
};

// Reads a menu from the bytes of an XLSX workbook. The first sheet, in workbook order, with a
// header row (within its first 30 rows: cells holding "nhóm", "tên" and "giá", any case)
// is read; every row below it becomes a product price or a warning, but for the rows right
// under it that repeat its group and name headers (a header merged over two rows). Later
// sheets with a header row are named in `unreadSheets`, not read. A block of merged cells
// gives its value to every cell it covers: a group written once beside three rows is the
// group of all three. The price column is the one header cell holding "giá" or, when several
// do ("Giá nhập | Giá bán lẻ"), the one that says it sells ("bán", "lẻ"); it is named in
// `priceColumn`. A number cell is a price when it is a whole, not negative number of đồng (a
// formula's float noise aside); a text cell is read as the amount fields read what is typed
// (amountDigits: "25.000 ₫" and "25k" are both 25000, "8,5k" is 8500). A row whose price is
// negative ("-10.000", "−30.000", -5000), has a fraction (8.5), could be read as more than one
// amount ("Size 2 35.000", "29.000/35.000", "KM 9.000 (giá gốc 10.000)") or is written in a
// way no amount is read from ("1tr2", "12.5") is skipped with a warning saying which. A price
// written for a unit ("28.000đ/kg", "25k/kg", "45.000đ (1kg)") loads as the amount before the
// unit and is named in a warning ("giá theo đơn vị: 28.000 ₫/kg"); a note beside it in
// brackets or on a line of its own ("22.000 (chưa VAT)") loads the amount and is named as the
// row's note. A row whose group, name or size is longer than the menu's tables hold is
// skipped with a warning. Touches no database.
//
// Refuses with MenuImportException: "Không đọc được tệp. Hãy chọn tệp Excel .xlsx hợp lệ."
// when the bytes are not a readable workbook (also a file past the reader's limits);
// "Không tìm thấy bảng thực đơn. …" (in the shop's word for the menu) when no sheet has a
// header row; and "Tệp có nhiều cột giá (…) mà không rõ cột nào là giá bán, …", naming them,
// when the header read has several price columns and not exactly one of them sells. A header
// with no data rows gives an empty plan. A requested `cancel` throws WorkCancelled.
MenuImportPlan parseMenuWorkbook(const QByteArray &bytes, const LabelSet &labels,
    const XlsxLimits &limits = {}, const Cancellation &cancel = {});

// The same for the workbook file at `path`: its size is checked before anything is read, so a
// file past the reader's size limit is refused with the unreadable-file sentence without
// being read (as is a file that cannot be opened).
MenuImportPlan parseMenuWorkbookFile(const QString &path, const LabelSet &labels,
    const Cancellation &cancel = {});
