#include "data/db/schema_opening.h"

#include "data/db/sqlite_connection.h"
#include "domain/app_exception.h"

namespace {

int storedVersion(SqliteConnection &connection)
{
    SqlResult result;
    connection.run(QStringLiteral("PRAGMA user_version"), {}, &result);
    return int(std::get<qint64>(result.rows.at(0).at(0)));
}

void refuseNewerFile(int stored, const SchemaPlan &plan)
{
    if (stored > plan.version)
        throw AppException(QStringLiteral(
            "Dữ liệu được tạo bởi phiên bản Korvane mới hơn. Hãy cập nhật chương trình."));
}

void migrate(SqliteConnection &connection, const SchemaPlan &plan)
{
    connection.run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Another program may have brought the file up while this one waited for the lock.
        const int stored = storedVersion(connection);
        refuseNewerFile(stored, plan);
        if (stored < plan.version) {
            const QStringList statements
                = stored == 0 ? plan.createStatements() : plan.upgradeStatements(stored);
            for (const QString &statement : statements)
                connection.run(statement);
            // PRAGMA takes no bound values; the version is our own constant.
            connection.run(QStringLiteral("PRAGMA user_version = %1").arg(plan.version));
        }
        connection.run(QStringLiteral("COMMIT TRANSACTION"));
    } catch (...) {
        // The original error is the one to report; closing the connection after a failed
        // opening rolls back whatever this rollback could not.
        try {
            if (connection.inTransaction())
                connection.run(QStringLiteral("ROLLBACK TRANSACTION"));
        } catch (...) { }
        throw;
    }
}

} // namespace

void openSchema(SqliteConnection &connection, const SchemaPlan &plan)
{
    const int stored = storedVersion(connection);
    refuseNewerFile(stored, plan);
    if (stored < plan.version)
        migrate(connection, plan);
    connection.run(QStringLiteral("PRAGMA foreign_keys = ON"));
    connection.run(QStringLiteral("PRAGMA journal_mode = WAL"));
}
