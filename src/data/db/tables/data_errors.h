#pragma once

#include "data/db/database_error.h"

#include <QList>
#include <QString>

// Errors of the typed table layer. None is an AppException: they stand for a program fault
// (a store that skipped its own check, a file that holds what the schema forbids), not for a
// sentence a person must read.
class DataError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// A write refused before any SQL ran, because a present value breaks its column's nullability
// or length bounds, or an insert lacks a required column.
class InvalidDataError : public DataError
{
public:
    enum class Reason { notNullable, tooShort, tooLong, missingRequired, unknownColumn };

    struct Failure
    {
        QString field;
        Reason reason;
        int bound = -1; // the length bound broken, for tooShort and tooLong

        friend bool operator==(const Failure &, const Failure &) = default;
        QString text() const;
    };

    // `changeSetText` is the change set's text form, with secrets already hidden.
    InvalidDataError(const QString &changeSetText, QList<Failure> failures);

    const QList<Failure> &failures() const { return failures_; }

private:
    QList<Failure> failures_;
};

// A stored value that the row reader cannot turn into its field: NULL in a non-nullable column,
// an enum index outside its enum, a value of the wrong storage class, a missing column.
class RowReadError : public DataError
{
public:
    using DataError::DataError;
};

// getSingle() found no row, or more than one.
class SingleRowError : public DataError
{
public:
    explicit SingleRowError(const QString &table, qsizetype rowCount);

    qsizetype rowCount() const { return rowCount_; }

private:
    qsizetype rowCount_;
};
