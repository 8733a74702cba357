#pragma once

#include "data/db/app_database_tables.h"
#include "data/db/sql_value.h"
#include "data/db/table_update.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The shop's one database. Its statements run on one connection, one at a time; store
// methods call the synchronous operations below from the database worker (or, in tests,
// from the test thread), never from the UI thread.
//
// The synchronous operations are the one place where SQL reaches the connection: the typed
// table operations build their statement and call these.
class AppDatabase : public QObject, public AppDatabaseTables
{
    Q_OBJECT
public:
    static constexpr int schemaVersion = 7;

    // Rows of a select. `sql` uses positional parameters ?1 … ?n bound to `args`.
    SqlResult select(const QString &sql, const SqlArgs &args = {});

    // An INSERT; returns the new row's id and reports `updates`.
    qint64 insertReturningId(const QString &sql, const SqlArgs &args, const TableUpdates &updates);

    // An UPDATE or DELETE; returns the number of changed rows and reports `updates`.
    qint64 updateReturningCount(const QString &sql, const SqlArgs &args, const TableUpdates &updates);

    // A statement without result; reports nothing.
    void execute(const QString &sql, const SqlArgs &args = {});

    // Runs `body` as one transaction (a savepoint inside another): commits when it returns,
    // rolls back and rethrows the original error when it throws. Its change reports reach
    // the watched queries once, when the outermost transaction commits.
    template<class F>
    auto transaction(F &&body) -> decltype(body());

signals:
    // Every widened set of reported changes, on the thread that owns this object (the UI).
    void tablesUpdated(const TableUpdates &updates);
};
