#include "data/db/sqlite_executor.h"

#include "data/db/database_error.h"
#include "data/db/schema_opening.h"

#include <sqlite3.h>

namespace {

QString savepointName(int depth)
{
    return QStringLiteral("korvane_sp%1").arg(depth);
}

} // namespace

SqliteExecutor::SqliteExecutor(QString path, SchemaPlan plan)
    : connection_(std::move(path))
    , plan_(std::move(plan))
{ }

void SqliteExecutor::setTraceHook(std::function<void(const QString &sql)> hook)
{
    connection_.setTraceHook(std::move(hook));
}

void SqliteExecutor::ensureOpen()
{
    if (closed_)
        throw DatabaseError(QStringLiteral("The database is closed."));
    if (ready_)
        return;
    try {
        connection_.open();
        openSchema(connection_, plan_);
        ready_ = true;
    } catch (...) {
        connection_.close();
        throw;
    }
}

SqliteConnection &SqliteExecutor::openConnection()
{
    ensureOpen();
    return connection_;
}

SqlResult SqliteExecutor::select(const QString &sql, const SqlArgs &args)
{
    SqlResult result;
    openConnection().run(sql, args, &result);
    return result;
}

qint64 SqliteExecutor::insert(const QString &sql, const SqlArgs &args)
{
    return openConnection().run(sql, args).lastInsertId;
}

qint64 SqliteExecutor::update(const QString &sql, const SqlArgs &args)
{
    return openConnection().run(sql, args).changes;
}

void SqliteExecutor::execute(const QString &sql, const SqlArgs &args)
{
    openConnection().run(sql, args);
}

void SqliteExecutor::writeBatch(const QList<SqlStatement> &writes)
{
    // Each text is prepared once per connection and kept, so a batch repeating a few texts
    // only binds and steps.
    SqliteConnection &connection = openConnection();
    for (const SqlStatement &write : writes)
        connection.run(write.sql, write.args);
}

void SqliteExecutor::executeBatch(const QStringList &statements)
{
    SqliteConnection &connection = openConnection();
    for (const QString &statement : statements)
        connection.run(statement);
}

void SqliteExecutor::executeEach(const QString &sql, const QList<SqlArgs> &argsList)
{
    openConnection().runEach(sql, argsList);
}

void SqliteExecutor::begin(int depth)
{
    SqliteConnection &connection = openConnection();
    if (depth <= 1)
        connection.run(QStringLiteral("BEGIN IMMEDIATE"));
    else
        connection.run(QStringLiteral("SAVEPOINT ") + savepointName(depth));
}

void SqliteExecutor::commit(int depth)
{
    SqliteConnection &connection = openConnection();
    if (depth <= 1)
        connection.run(QStringLiteral("COMMIT TRANSACTION"));
    else
        connection.run(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(depth));
}

void SqliteExecutor::rollback(int depth)
{
    SqliteConnection &connection = openConnection();
    if (!connection.inTransaction()) {
        if (depth <= 1)
            return; // SQLite already rolled it all back.
        throw SqlError(QStringLiteral("The transaction was already rolled back."), SQLITE_ABORT,
            SQLITE_ABORT, true);
    }
    if (depth <= 1) {
        connection.run(QStringLiteral("ROLLBACK TRANSACTION"));
    } else {
        // ROLLBACK TO keeps the savepoint open; releasing it ends it, now empty.
        connection.run(QStringLiteral("ROLLBACK TRANSACTION TO SAVEPOINT ") + savepointName(depth));
        connection.run(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(depth));
    }
}

void SqliteExecutor::close()
{
    connection_.close();
    ready_ = false;
    closed_ = true;
}
