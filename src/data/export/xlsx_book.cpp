#include "data/export/xlsx_book.h"

#include "domain/app_exception.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString kExcelFailed = u"Không ghi được tệp Excel: "_s;
const QString kFolderPrefix = u"korvane-xlsx-"_s;

// "korvane-xlsx-<process id>-XXXXXX": the folder carries the id of the program writing in it,
// so that a program starting beside it (on another data folder) tells it from one left by a
// program that is gone.
QString folderPattern()
{
    return kFolderPrefix + QString::number(::getpid()) + u"-XXXXXX"_s;
}

// Whether the program of that id has ended. A process of another user counts as running.
bool hasEnded(const QString &pid)
{
    bool ok = false;
    const qint64 id = pid.toLongLong(&ok);
    if (!ok || id <= 0 || id > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(id), 0) != 0 && errno == ESRCH;
}

} // namespace

XlsxBook::XlsxBook(bool streaming)
    : dir_(QDir::tempPath() + u"/"_s + folderPattern())
{
    if (!dir_.isValid())
        throw AppException(u"Không tạo được thư mục tạm để ghi tệp Excel."_s);
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    path_ = dir_.filePath(u"book.xlsx"_s);
    const QByteArray file = QFile::encodeName(path_);
    const QByteArray tmp = QFile::encodeName(dir_.path());
    lxw_workbook_options options {};
    options.constant_memory = streaming ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = const_cast<char *>(tmp.constData());
    workbook_ = workbook_new_opt(file.constData(), &options);
    if (!workbook_)
        throw AppException(kExcelFailed + u"không bắt đầu được."_s);
}

XlsxBook::~XlsxBook()
{
    // An unfinished book still has to be closed to free the writer; its file is removed
    // with the folder.
    if (workbook_)
        workbook_close(workbook_);
}

int XlsxBook::removeLeftovers(const QString &tempFolder)
{
    // A folder every user shares: only this user's own folders, never a link someone left.
    const uid_t me = ::geteuid();
    static const QRegularExpression marked(u"^korvane-xlsx-(\\d+)-[A-Za-z0-9]+$"_s);
    int removed = 0;
    const QDir dir(tempFolder);
    for (const QString &name :
        dir.entryList({kFolderPrefix + u"*"_s}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Only the folders of programs that have ended: another program may be exporting
        // right now, and a folder without the mark cannot be told apart from its work.
        const QRegularExpressionMatch match = marked.match(name);
        if (!match.hasMatch() || !hasEnded(match.captured(1)))
            continue;
        const QString path = dir.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        struct stat info;
        if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != me)
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

lxw_worksheet *XlsxBook::addSheet(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    if (workbook_validate_sheet_name(workbook_, utf8.constData()) != LXW_NO_ERROR)
        throw AppException(kExcelFailed + u"tên trang “%1” không hợp lệ."_s.arg(name));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook_, utf8.constData());
    if (!sheet)
        throw AppException(kExcelFailed + u"không thêm được trang “%1”."_s.arg(name));
    return sheet;
}

lxw_format *XlsxBook::addFormat()
{
    lxw_format *format = workbook_add_format(workbook_);
    if (!format)
        throw AppException(kExcelFailed + u"không thêm được định dạng ô."_s);
    return format;
}

QByteArray XlsxBook::bytes()
{
    lxw_workbook *book = workbook_;
    workbook_ = nullptr;
    const lxw_error closed = workbook_close(book);
    // Closing is where the file is written: its failures are the disk's (full, pulled out,
    // not writable), and the writer's own words for them are developer English.
    if (isFileError(closed))
        throw AppException(u"Không ghi được tệp Excel tạm %1. Hãy kiểm tra quyền ghi và dung "
                           u"lượng ổ đĩa."_s.arg(QDir::toNativeSeparators(path_)));
    check(closed);
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(kExcelFailed + u"không đọc lại được tệp vừa ghi."_s);
    QByteArray content = file.readAll();
    file.close();
    file.remove();
    return content;
}

bool XlsxBook::isFileError(int error)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return true;
    default:
        return false;
    }
}

void XlsxBook::check(int error)
{
    if (error != LXW_NO_ERROR)
        throw AppException(kExcelFailed
            + QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error))) + u'.');
}

void XlsxBook::requireRows(const QString &sheet, qint64 rows)
{
    if (rows > maxRow + 1)
        throw AppException(u"Trang “%1” vượt quá 1.048.576 dòng, giới hạn của một trang "
                           u"Excel; hãy chọn khoảng ngày ngắn hơn."_s.arg(sheet));
}

namespace xlsx {

namespace {
lxw_row_t rowOf(qint64 row)
{
    if (row < 0 || row > XlsxBook::maxRow)
        throw AppException(kExcelFailed + u"dòng %1 nằm ngoài trang."_s.arg(row));
    return static_cast<lxw_row_t>(row);
}
} // namespace

void text(lxw_worksheet *sheet, qint64 row, int col, const QString &value, lxw_format *format)
{
    XlsxBook::check(worksheet_write_string(
        sheet, rowOf(row), static_cast<lxw_col_t>(col), value.toUtf8().constData(), format));
}

void number(lxw_worksheet *sheet, qint64 row, int col, double value, lxw_format *format)
{
    XlsxBook::check(
        worksheet_write_number(sheet, rowOf(row), static_cast<lxw_col_t>(col), value, format));
}

void blank(lxw_worksheet *sheet, qint64 row, int col, lxw_format *format)
{
    XlsxBook::check(
        worksheet_write_blank(sheet, rowOf(row), static_cast<lxw_col_t>(col), format));
}

void merge(lxw_worksheet *sheet, qint64 firstRow, int firstCol, qint64 lastRow, int lastCol,
    const QString &value, lxw_format *format)
{
    XlsxBook::check(worksheet_merge_range(sheet, rowOf(firstRow), static_cast<lxw_col_t>(firstCol),
        rowOf(lastRow), static_cast<lxw_col_t>(lastCol), value.toUtf8().constData(), format));
}

void columnWidth(lxw_worksheet *sheet, int col, double width)
{
    XlsxBook::check(worksheet_set_column(
        sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width, nullptr));
}

void rowHeight(lxw_worksheet *sheet, qint64 row, double height)
{
    XlsxBook::check(worksheet_set_row(sheet, rowOf(row), height, nullptr));
}

void setFont(lxw_format *format, const char *name, double size)
{
    format_set_font_name(format, name);
    format_set_font_size(format, size);
}

} // namespace xlsx
