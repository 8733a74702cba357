#include "data/db/app_database.h"

#include "data/db/database_error.h"
#include "data/db/sqlite_executor.h"
#include "data/db/tables/schema.h"
#include "data/db/update_rules.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace {

TableUpdates updatesOf(const QStringList &tables, std::optional<UpdateKind> kind)
{
    TableUpdates updates;
    for (const QString &table : tables)
        updates.insert(TableUpdate {table, kind});
    return updates;
}

} // namespace

AppDatabase::AppDatabase(std::unique_ptr<QueryExecutor> executor, QObject *parent)
    : QObject(parent)
    , executor_(std::move(executor))
{ }

AppDatabase::~AppDatabase()
{
    try {
        close();
    } catch (const std::exception &e) {
        qCritical("The database could not be closed cleanly: %s", e.what());
    }
}

std::unique_ptr<AppDatabase> AppDatabase::forFile(const QString &path, SchemaPlan plan)
{
    return std::make_unique<AppDatabase>(std::make_unique<SqliteExecutor>(path, std::move(plan)));
}

std::unique_ptr<AppDatabase> AppDatabase::open()
{
    return openInFolder(defaultFolder());
}

std::unique_ptr<AppDatabase> AppDatabase::openInFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("The folder %1 cannot be created.").arg(folder));
    migrateLegacyData(folder, legacyFolderFor(folder));
    return forFile(QDir(folder).filePath(fileName()));
}

QString AppDatabase::fileName()
{
    return QStringLiteral("korvane.sqlite");
}

QString AppDatabase::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppDatabase::legacyFolderFor(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath() + QStringLiteral("/../Dravelo"));
}

// ---- Statements

template<class F>
auto AppDatabase::onExecutor(F &&statement) -> decltype(statement(std::declval<QueryExecutor &>()))
{
    GateHold hold(gate_);
    try {
        return statement(usableExecutor());
    } catch (...) {
        noteFailure(std::current_exception());
        throw;
    }
}

QueryExecutor &AppDatabase::usableExecutor()
{
    if (QThread::currentThread() == forbiddenThread_.load())
        throw DatabaseError(QStringLiteral("No SQL may run on the UI thread; post it with run()."));
    if (closed_)
        throw DatabaseError(QStringLiteral("The database is closed."));
    if (depth_ > 0 && transactionLost_)
        throw DatabaseError(
            QStringLiteral("The transaction was rolled back after an error and can only end now."));
    executor_->ensureOpen();
    return *executor_;
}

// SQLite rolls a whole transaction back after some errors (a full disk, an I/O error). Its
// savepoints are gone with it, so nothing of it may go on as if they were still open.
void AppDatabase::noteFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqlError &e) {
        if (e.transactionLost() && depth_ > 0)
            transactionLost_ = true;
    } catch (...) { }
}

SqlResult AppDatabase::select(const QString &sql, const SqlArgs &args)
{
    return onExecutor([&](QueryExecutor &executor) { return executor.select(sql, args); });
}

qint64 AppDatabase::insertReturningId(
    const QString &sql, const SqlArgs &args, const TableUpdates &updates)
{
    const qint64 id
        = onExecutor([&](QueryExecutor &executor) { return executor.insert(sql, args); });
    report(updates);
    return id;
}

qint64 AppDatabase::updateReturningCount(
    const QString &sql, const SqlArgs &args, const TableUpdates &updates)
{
    const qint64 count
        = onExecutor([&](QueryExecutor &executor) { return executor.update(sql, args); });
    report(updates);
    return count;
}

void AppDatabase::execute(const QString &sql, const SqlArgs &args)
{
    onExecutor([&](QueryExecutor &executor) { executor.execute(sql, args); });
}

void AppDatabase::executeBatch(const QStringList &statements)
{
    onExecutor([&](QueryExecutor &executor) { executor.executeBatch(statements); });
}

QList<SqlRow> AppDatabase::customSelect(const QString &sql, const SqlArgs &args)
{
    return rowsOf(select(sql, args));
}

void AppDatabase::customStatement(const QString &sql, const SqlArgs &args)
{
    execute(sql, args);
}

qint64 AppDatabase::customUpdate(
    const QString &sql, const SqlArgs &args, const QStringList &updatesTables)
{
    return updateReturningCount(sql, args, updatesOf(updatesTables, std::nullopt));
}

qint64 AppDatabase::customInsert(const QString &sql, const SqlArgs &args, const QStringList &tables)
{
    return insertReturningId(sql, args, updatesOf(tables, UpdateKind::insert));
}

// ---- Transactions

int AppDatabase::beginTransaction()
{
    gate_.enter();
    try {
        usableExecutor().begin(depth_ + 1);
    } catch (...) {
        noteFailure(std::current_exception());
        gate_.leave();
        throw;
    }
    ++depth_;
    pendingUpdates_.append(TableUpdates());
    return depth_;
}

void AppDatabase::commitTransaction(int depth)
{
    if (depth != depth_)
        throw DatabaseError(QStringLiteral("Transactions must end innermost first."));
    if (transactionLost_)
        throw DatabaseError(QStringLiteral("The transaction was rolled back after an error."));
    try {
        executor_->commit(depth);
    } catch (...) {
        noteFailure(std::current_exception());
        throw;
    }
    const TableUpdates updates = pendingUpdates_.takeLast();
    --depth_;
    if (depth_ > 0) {
        pendingUpdates_.last().unite(updates);
        gate_.leave();
        return;
    }
    gate_.leave();
    deliver(widenUpdates(updates));
}

void AppDatabase::rollbackTransaction(int depth) noexcept
{
    Q_ASSERT(depth == depth_);
    // Once SQLite has rolled everything back, only the outermost level has anything to end.
    if (depth == 1 || !transactionLost_) {
        try {
            executor_->rollback(depth);
        } catch (const std::exception &e) {
            if (depth > 1)
                transactionLost_ = true;
            qWarning("A rollback failed: %s", e.what());
        }
    }
    pendingUpdates_.removeLast();
    if (--depth_ == 0)
        transactionLost_ = false;
    gate_.leave();
}

// ---- Change notices

void AppDatabase::markTablesUpdated(const QStringList &tables)
{
    report(updatesOf(tables, std::nullopt));
}

void AppDatabase::notifyUpdates(const TableUpdates &updates)
{
    report(updates);
}

void AppDatabase::markAllTablesUpdated()
{
    markTablesUpdated(tableNames());
}

void AppDatabase::report(const TableUpdates &updates)
{
    if (updates.isEmpty())
        return;
    if (gate_.heldByCurrentThread() && depth_ > 0) {
        pendingUpdates_.last().unite(updates);
        return;
    }
    deliver(widenUpdates(updates));
}

void AppDatabase::deliver(const TableUpdates &widened)
{
    if (widened.isEmpty())
        return;
    if (QThread::currentThread() == thread()) {
        emit tablesUpdated(widened);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, widened] { emit tablesUpdated(widened); }, Qt::QueuedConnection);
}

// ---- Jobs and closing

std::exception_ptr AppDatabase::closedError()
{
    return std::make_exception_ptr(DatabaseError(QStringLiteral("The database is closed.")));
}

void AppDatabase::close()
{
    if (worker_.isCurrentThread())
        throw DatabaseError(QStringLiteral("The database cannot be closed from its own worker."));
    if (gate_.heldByCurrentThread() && depth_ > 0)
        throw DatabaseError(QStringLiteral("The database cannot be closed inside a transaction."));
    worker_.stop();
    GateHold hold(gate_);
    if (closed_)
        return;
    closed_ = true;
    executor_->close();
}

void AppDatabase::forbidStatementsOn(QThread *thread)
{
    forbiddenThread_.store(thread);
}
