#pragma once

#include "data/db/app_database.h"
#include "domain/actor.h"

#include <QDateTime>

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A fresh shop database on a file of its own in a temporary folder, removed with the
// fixture. The file is created with the full schema at the first statement.
class TempDatabase
{
public:
    TempDatabase();
    explicit TempDatabase(SchemaPlan plan);

    // Wraps the executor of every TempDatabase made afterwards; `schemaVersion` is the
    // version the plan brings the file to. A test executable sets it once, before any test.
    using ExecutorWrapper = std::function<std::unique_ptr<QueryExecutor>(
        std::unique_ptr<QueryExecutor> local, int schemaVersion)>;
    static void setExecutorWrapper(ExecutorWrapper wrapper);
    // Whether databases are made through a wrapper (tests that touch no database and cost
    // much need not run a second time).
    static bool wrapped();

    AppDatabase &db() { return *db_; }
    // Runs `sql` as the machine that owns the file, for a test's fault injection and
    // inspection: through a wrapper (the LAN loopback) it goes straight to the host's
    // connection, where the schema and the connection's settings may change, which a
    // client's statement may not. Without a wrapper it is a statement of db(). Call it while
    // no other statement of the database runs.
    SqlResult hostSql(const QString &sql, const SqlArgs &args = {});
    AppDatabase *operator->() { return db_.get(); }
    // The database file's path and its folder.
    QString path() const;
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<AppDatabase> db_;
    QueryExecutor *wrappedLocal_ = nullptr; // the file's own executor, inside the wrapper
};

// The staff row of `person` (a PIN nobody types), so that stores find the person signed in.
void insertStaffRow(AppDatabase &db, const Actor &person, const QDateTime &now);
