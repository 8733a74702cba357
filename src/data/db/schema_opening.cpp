#include "data/db/schema_opening.h"

#include "data/db/sqlite_connection.h"
#include "domain/app_exception.h"

#include <QHash>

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

// A file that never had a version yet holds tables of its own is another program's database:
// adding the shop's tables to it would damage both, so it is left untouched.
void refuseForeignFile(SqliteConnection &connection)
{
    SqlResult result;
    connection.run(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
        {}, &result);
    if (std::get<qint64>(result.rows.at(0).at(0)) > 0)
        throw AppException(QStringLiteral("Tệp %1 là dữ liệu của một chương trình khác, không "
                                          "phải của Korvane. Chương trình không thay đổi tệp "
                                          "này; hãy chuyển tệp đi nơi khác rồi mở lại.")
                .arg(connection.path()));
}

// The plan's indexes whose stored CREATE statement is not the plan's, or that are missing.
QList<std::pair<QString, QString>> staleIndexes(SqliteConnection &connection, const SchemaPlan &plan)
{
    QList<std::pair<QString, QString>> stale;
    if (!plan.indexStatements)
        return stale;
    SqlResult result;
    connection.run(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                  "AND sql IS NOT NULL"),
        {}, &result);
    QHash<QString, QString> stored;
    for (const auto &row : result.rows)
        stored.insert(std::get<QString>(row.at(0)), std::get<QString>(row.at(1)));
    for (const auto &[name, statement] : plan.indexStatements()) {
        if (stored.value(name) != statement)
            stale.append({name, statement});
    }
    return stale;
}

void migrate(SqliteConnection &connection, const SchemaPlan &plan)
{
    connection.run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Another program may have brought the file up while this one waited for the lock.
        const int stored = storedVersion(connection);
        refuseNewerFile(stored, plan);
        if (stored == 0)
            refuseForeignFile(connection);
        if (stored < plan.version) {
            const QStringList statements
                = stored == 0 ? plan.createStatements() : plan.upgradeStatements(stored);
            for (const QString &statement : statements)
                connection.run(statement);
            // PRAGMA takes no bound values; the version is our own constant.
            connection.run(QStringLiteral("PRAGMA user_version = %1").arg(plan.version));
        }
        // Index names are our own constants.
        for (const auto &[name, statement] : staleIndexes(connection, plan)) {
            connection.run(QStringLiteral("DROP INDEX IF EXISTS ") + name);
            connection.run(statement);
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
    if (stored < plan.version || !staleIndexes(connection, plan).isEmpty())
        migrate(connection, plan);
    connection.run(QStringLiteral("PRAGMA foreign_keys = ON"));
    connection.run(QStringLiteral("PRAGMA journal_mode = WAL"));
}
