#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The failure of a backup, a validation, a restore or an encrypted-file operation: one
// complete Vietnamese sentence that screens show unchanged. Deliberately not an
// AppException, so that the backup screens and the automatic run can tell a bad backup file
// from a refused action and catch both.
class BackupException : public std::exception
{
public:
    explicit BackupException(QString message)
        : message_(std::move(message))
        , utf8_(message_.toUtf8())
    {
    }

    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The refusal of a backup file that ends before its own layout does (copied only in part, a
// download cut off) or whose content was damaged though the password opened it: it must not
// read as a wrong password, which would send the owner looking for another one.
inline QString incompleteBackupText()
{
    return QStringLiteral("Tệp sao lưu không đầy đủ hoặc đã bị hỏng (có thể chưa được chép hết). "
                          "Hãy chép lại tệp từ nơi đã lưu rồi thử lại.");
}

// The refusal of a file whose rows the database does not take (a value a column refuses, a
// link to a row the file lacks): the same whether the check found it or the restore did.
inline QString invalidRestoreDataText()
{
    return QStringLiteral(
        "Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ liệu hiện tại được giữ nguyên.");
}
