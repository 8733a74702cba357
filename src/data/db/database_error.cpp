/*
 * Holds the fixed texts of the data layer's errors and turns SQLite result codes into advice for
 * the user. ReadChangedError is a DatabaseError with an English text for the program, while
 * ReadsKeptChangingError is an AppException whose Vietnamese sentence can be shown.
 */
#include "data/db/database_error.h"

#include "domain/write_failure.h"

#include <sqlite3.h>

// Stored as UTF-8, which message() decodes again, so Vietnamese text survives the trip through
// what().
DatabaseError::DatabaseError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

QString SqlError::advice() const
{
    // Matches primary codes only: SQLITE_IOERR is 10, but its extended form SQLITE_IOERR_READ is
    // 266 and would reach the default.
    switch (code_) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Dữ liệu đang bị một chương trình khác giữ. Hãy đóng bản Korvane "
                              "khác đang mở trên máy này rồi thử lại.");
    case SQLITE_NOTADB:
        return QStringLiteral("Tệp dữ liệu không đọc được: tệp bị hỏng hoặc không phải dữ liệu "
                              "của Korvane. Hãy khôi phục từ một bản sao lưu.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Dữ liệu bị hỏng. Hãy khôi phục từ một bản sao lưu.");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("Không ghi được vào thư mục dữ liệu. Hãy kiểm tra quyền ghi của "
                              "thư mục và ổ đĩa rồi mở lại chương trình.");
    case SQLITE_FULL:
        return diskFullAdvice();
    case SQLITE_IOERR:
        return diskFailureAdvice();
    default:
        // An empty string tells the caller that there is no advice for this code.
        return {};
    }
}

ReadChangedError::ReadChangedError()
    : DatabaseError(QStringLiteral("What this transaction read changed before it began."))
{ }

ReadsKeptChangingError::ReadsKeptChangingError()
    : AppException(QStringLiteral("Máy khác liên tục thay đổi dữ liệu mà thao tác này dựa vào, "
                                  "nên thao tác chưa được lưu. Hãy thử lại."))
{ }

SqlError::SqlError(const QString &message, int code, int extendedCode, bool transactionLost)
    : DatabaseError(message)
    , code_(code)
    , extendedCode_(extendedCode)
    , transactionLost_(transactionLost)
{ }
