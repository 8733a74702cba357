#include "data/db/database_error.h"

DatabaseError::DatabaseError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

SqlError::SqlError(const QString &message, int code, int extendedCode, bool transactionLost)
    : DatabaseError(message)
    , code_(code)
    , extendedCode_(extendedCode)
    , transactionLost_(transactionLost)
{ }
