/*
 * Turns data failures into exception messages: each failure gives one line of text, and these
 * lines are joined beneath the change set's text.
 */
#include "data/db/tables/data_errors.h"

QString InvalidDataError::Failure::text() const
{
    switch (reason) {
    case Reason::notNullable:
        return field + QStringLiteral(": must not be null");
    case Reason::tooShort:
        return field + QStringLiteral(": too short, at least %1 UTF-16 code units").arg(bound);
    case Reason::tooLong:
        return field + QStringLiteral(": too long, at most %1 UTF-16 code units").arg(bound);
    case Reason::missingRequired:
        return field + QStringLiteral(": required on insert but absent");
    case Reason::unknownColumn:
        return field + QStringLiteral(": no such column");
    }
    return field;
}

// A failure on `name` with reason tooShort and bound 2 adds the indented line "name: too short, at
// least 2 UTF-16 code units".
static QString invalidDataMessage(
    const QString &changeSetText, const QList<InvalidDataError::Failure> &failures)
{
    QString message = QStringLiteral("Invalid data in ") + changeSetText + QLatin1Char(':');
    for (const auto &failure : failures)
        message += QStringLiteral("\n  ") + failure.text();
    return message;
}

// The base class is initialized before the members, so the message is built from `failures` before
// the list is moved away.
InvalidDataError::InvalidDataError(const QString &changeSetText, QList<Failure> failures)
    : DataError(invalidDataMessage(changeSetText, failures))
    , failures_(std::move(failures))
{ }

SingleRowError::SingleRowError(const QString &table, qsizetype rowCount)
    : DataError(QStringLiteral("Expected exactly one row of %1, found %2").arg(table).arg(rowCount))
    , rowCount_(rowCount)
{ }
