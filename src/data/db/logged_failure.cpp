/*
 * Turns an exception into one log phrase by trying its dynamic type against a chain of casts; the
 * first match decides, so the order of the tests matters for a type that fits several.
 */
#include "data/db/logged_failure.h"

#include "data/db/database_error.h"
#include "data/db/tables/data_errors.h"
#include "domain/app_exception.h"

#include <sqlite3.h>

QString loggedFailure(const std::exception &failure)
{
    if (const auto *sql = dynamic_cast<const SqlError *>(&failure)) {
        return QStringLiteral("SQLite error %1 (%2, %3)%4")
            .arg(sql->code())
            .arg(sql->extendedCode())
            .arg(QString::fromUtf8(sqlite3_errstr(sql->extendedCode())),
                sql->transactionLost() ? QStringLiteral(", its transaction rolled back")
                                       : QString());
    }
    if (dynamic_cast<const InvalidDataError *>(&failure))
        return QStringLiteral("A value broke its column's bounds");
    // section() keeps what stands before the first separator: "Open failed: x" gives "Open
    // failed", and a message without one stays whole.
    if (const auto *database = dynamic_cast<const DatabaseError *>(&failure))
        return database->message().section(QStringLiteral(": "), 0, 0);
    if (const auto *shown = dynamic_cast<const AppException *>(&failure))
        return shown->message();
    return QStringLiteral("An unexpected failure");
}
