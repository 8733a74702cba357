#pragma once

#include "domain/app_exception.h"

#include <QString>

#include <stdexcept>

// A failure of the data layer that is not meant for users: a closed database, a misuse of
// the connection, an SQL statement refused by SQLite. Screens show an AppException instead
// where there is a sentence to show.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message);

    QString message() const { return QString::fromUtf8(what()); }
};

// A statement that SQLite refused. `transactionLost` is true when SQLite rolled back the
// whole open transaction because of the error, so none of its writes survive.
class SqlError : public DatabaseError
{
public:
    SqlError(const QString &message, int code, int extendedCode, bool transactionLost = false);

    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }
    bool transactionLost() const { return transactionLost_; }

    // What a person should do about this failure, in Vietnamese, for the failures that come
    // from the machine rather than from the program (a lock held by another copy, a full or
    // failing disk, a damaged or foreign file, a read-only folder); empty for the others.
    QString advice() const;

private:
    int code_;
    int extendedCode_;
    bool transactionLost_;
};

// A paired machine reads before its transaction opens at the host, and the host checks
// inside the transaction that each read still answers the same: this is the answer when one
// does not. Nothing of the transaction stays; running it again reads afresh.
class ReadChangedError : public DatabaseError
{
public:
    ReadChangedError();
};

// A transaction that a changed read ended at each of the runs it was given: none of them was
// stored. Its sentence tells the user so.
class ReadsKeptChangingError : public AppException
{
public:
    ReadsKeptChangingError();
};

// A refusal for the user (an AppException) that also ended the open transaction: a LAN host
// stopped one of its statements, and the whole transaction went with it. Every later step
// of that transaction is refused with the same sentence, until it is rolled back.
class TransactionLostException : public AppException
{
public:
    using AppException::AppException;
};
