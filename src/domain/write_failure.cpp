#include "domain/write_failure.h"

#include <QtGlobal>

#include <cerrno>
#include <initializer_list>
#include <utility>

QString diskFullAdvice()
{
    return QStringLiteral(
        "Ổ đĩa đã đầy. Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi thử lại.");
}

QString diskFailureAdvice()
{
    return QStringLiteral(
        "Lỗi đọc ghi ổ đĩa. Hãy kiểm tra ổ đĩa (hoặc cắm lại ổ ngoài) rồi thử lại.");
}

namespace {

// The Vietnamese for the reasons a person can act on; Qt words them as strerror does.
QString adviceFor(const QString &systemReason)
{
    const std::initializer_list<std::pair<int, QString>> known = {
        {ENOSPC, diskFullAdvice()},
        {EDQUOT, diskFullAdvice()},
        {EFBIG,
            QStringLiteral("Ổ đĩa không nhận tệp lớn đến vậy (ổ định dạng FAT32 chỉ nhận tệp "
                           "dưới 4 GB). Hãy lưu vào ổ khác.")},
        {EACCES, QStringLiteral("Không có quyền ghi vào thư mục này. Hãy chọn thư mục khác.")},
        {EPERM, QStringLiteral("Không có quyền ghi vào thư mục này. Hãy chọn thư mục khác.")},
        {EROFS, QStringLiteral("Ổ đĩa chỉ cho đọc, không ghi được. Hãy chọn ổ khác.")},
        {EIO, diskFailureAdvice()},
        {ENOENT,
            QStringLiteral("Không tìm thấy thư mục này (ổ đĩa đã được rút ra hoặc thư mục đã bị "
                           "xóa). Hãy chọn lại nơi lưu.")},
    };
    if (isDiskFullReason(systemReason))
        return diskFullAdvice();
    // A library may wrap the system's words in its own ("Write error: …").
    for (const auto &[code, advice] : known)
        if (systemReason.contains(qt_error_string(code)))
            return advice;
    QString general = QStringLiteral("Hãy kiểm tra quyền ghi và dung lượng ổ đĩa.");
    // "Unknown error" says nothing more than the sentence already does.
    if (!systemReason.isEmpty() && systemReason != QStringLiteral("Unknown error"))
        general += QStringLiteral(" (Máy báo: ") + systemReason + QStringLiteral(".)");
    return general;
}

} // namespace

bool isDiskFullReason(const QString &systemReason)
{
    // The system's words for a full disk or a used-up quota, and SQLite's.
    for (const QString &full : {qt_error_string(ENOSPC), qt_error_string(EDQUOT),
             QStringLiteral("database or disk is full")})
        if (systemReason.contains(full, Qt::CaseInsensitive))
            return true;
    return false;
}

QString writeFailureText(const QString &what, const QString &path, const QString &systemReason)
{
    return what + u' ' + path + QStringLiteral(". ") + adviceFor(systemReason);
}
