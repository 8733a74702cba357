#include "data/db/sqlite_executor.h"

#include "data/db/database_error.h"
#include "data/db/schema_opening.h"
#include "domain/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString savepointName(int depth)
{
    return QStringLiteral("korvane_sp%1").arg(depth);
}

// Makes what was written to `path` (a file or a folder's entries) durable; the system's
// reason when it could not.
std::optional<QString> syncToDisk(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    return synced ? std::nullopt : std::optional<QString>(qt_error_string(error));
}

[[noreturn]] void refuseReplacing(const QString &target, const QString &why)
{
    throw DatabaseError(QStringLiteral("The database file %1 was not replaced: %2").arg(target, why));
}

} // namespace

std::unique_ptr<SqliteExecutor> SqliteExecutor::scratch(QString path)
{
    auto executor = std::make_unique<SqliteExecutor>(std::move(path), SchemaPlan {});
    executor->scratch_ = true;
    return executor;
}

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
        if (scratch_) {
            connection_.run(QStringLiteral("PRAGMA journal_mode = OFF"));
            connection_.run(QStringLiteral("PRAGMA synchronous = OFF"));
            connection_.run(QStringLiteral("PRAGMA foreign_keys = OFF"));
        } else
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

void SqliteExecutor::replaceFileWith(const QString &path)
{
    SqliteConnection &connection = openConnection();
    if (connection.inTransaction())
        throw DatabaseError(QStringLiteral("The database file cannot be replaced inside a transaction."));
    const QString target = connection.path();
    if (const auto why = syncToDisk(path, O_RDONLY))
        refuseReplacing(target, *why);
    // Closing the last connection folds the write-ahead log into the file and removes it.
    connection_.close();
    ready_ = false;
    const QString log = target + QStringLiteral("-wal");
    // A log SQLite could not fold in (a full disk, another connection) would be read as part of
    // the new file at its next opening.
    if (QFileInfo(log).size() > 0)
        refuseReplacing(target, QStringLiteral("its write-ahead log could not be folded into it"));
    QFile::remove(log);
    QFile::remove(target + QStringLiteral("-shm"));
    if (QFileInfo::exists(target))
        QFile::setPermissions(path, QFile::permissions(target));
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        refuseReplacing(target, qt_error_string(errno));
    // The new name is durable once the folder is: until then a power cut leaves the old file,
    // whole, which is as good.
    if (const auto why = syncToDisk(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY))
        qCWarning(lcDatabase, "The folder of %s was not synced: %s", qUtf8Printable(target),
                  qUtf8Printable(*why));
}
