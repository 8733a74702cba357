#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// One workbook being written. The writer can only write to a file, so the book lives in a
// private temporary folder (0700) that is removed with this object, whatever happens; bytes()
// closes it and reads it back. Every call of the writer is checked: a refused sheet name, a
// row past the sheet's end or any other writer error throws instead of dropping data.
class XlsxBook
{
public:
    // `streaming` keeps only the current row in memory: rows must then be written top-down
    // and nothing may be merged. For the large sheets of orders and report rows.
    explicit XlsxBook(bool streaming);
    ~XlsxBook();
    XlsxBook(const XlsxBook &) = delete;
    XlsxBook &operator=(const XlsxBook &) = delete;

    lxw_workbook *workbook() const { return workbook_; }
    // Adds a sheet named `name` (already a legal, unique name). Throws when refused.
    lxw_worksheet *addSheet(const QString &name);
    lxw_format *addFormat();

    // Closes the book and returns the file's bytes. Call once. When the file cannot be
    // written (a full disk), throws AppException "Không ghi được tệp Excel tạm <file>. Hãy
    // kiểm tra quyền ghi và dung lượng ổ đĩa."
    QByteArray bytes();

    // Removes from `tempFolder` the work folders of books that a killed or crashed run left
    // (the writer's parts of the sheets, the shop's figures in the clear): only folders of this
    // user whose name carries the id of a program that has ended, never a link. Another
    // program working beside this one (on another data folder) keeps its folders. Returns how
    // many it removed.
    static int removeLeftovers(const QString &tempFolder);

    // The file the book is written to when it is closed.
    const QString &path() const { return path_; }

    // Throws AppException naming the writer's error unless `error` is success.
    static void check(int error);
    // Whether the writer's `error` is a file that could not be made, written or read.
    static bool isFileError(int error);

    // The last row a sheet holds (0-based), 1,048,575.
    static constexpr qint64 maxRow = 1'048'575;
    // Throws AppException "… vượt quá 1.048.576 dòng …" when a sheet would need `rows` rows.
    static void requireRows(const QString &sheet, qint64 rows);

private:
    QTemporaryDir dir_;
    QString path_;
    lxw_workbook *workbook_ = nullptr;
};

// Writing helpers: every one checks the writer's result.
namespace xlsx {
void text(lxw_worksheet *sheet, qint64 row, int col, const QString &value, lxw_format *format = nullptr);
void number(lxw_worksheet *sheet, qint64 row, int col, double value, lxw_format *format = nullptr);
void blank(lxw_worksheet *sheet, qint64 row, int col, lxw_format *format);
void merge(lxw_worksheet *sheet, qint64 firstRow, int firstCol, qint64 lastRow, int lastCol,
    const QString &value, lxw_format *format);
void columnWidth(lxw_worksheet *sheet, int col, double width);
void rowHeight(lxw_worksheet *sheet, qint64 row, double height);
void setFont(lxw_format *format, const char *name, double size);
} // namespace xlsx
