#pragma once

#include "data/db/app_database.h"
#include "data/db/sqlite_executor.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>

// The steps SQLite plans for `sql`, one a line as EXPLAIN QUERY PLAN words them. Each
// parameter is bound to 0: with no statistics in the file the plan does not depend on the
// values.
inline QString queryPlan(AppDatabase &db, const QString &sql)
{
    const SqlArgs zeros(sql.count(u'?'), SqlValue(qint64(0)));
    QString plan;
    for (const auto &row : db.select(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, zeros).rows)
        plan += std::get<QString>(row.last()) + u'\n';
    return plan;
}

// A shop database on a file of its own that records every statement it runs, for a test of
// what a store reads and how SQLite plans it. Statements run on the calling thread.
class TracedDatabase
{
public:
    TracedDatabase()
    {
        auto executor = std::make_unique<SqliteExecutor>(dir_.filePath(AppDatabase::fileName()));
        executor->setTraceHook(
            [statements = statements_](const QString &sql) { statements->append(sql); });
        db_ = std::make_unique<AppDatabase>(std::move(executor));
    }

    AppDatabase &db() { return *db_; }
    // The statements run since the last call.
    QStringList takeStatements() { return std::exchange(*statements_, {}); }

private:
    QTemporaryDir dir_;
    std::shared_ptr<QStringList> statements_ = std::make_shared<QStringList>();
    std::unique_ptr<AppDatabase> db_;
};
