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
