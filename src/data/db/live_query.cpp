#include "data/db/live_query.h"

#include <algorithm>

LiveQueryBase::LiveQueryBase(AppDatabase &db, const QStringList &tables, QObject *parent)
    : QObject(parent)
    , db_(db)
    , tables_(tables.cbegin(), tables.cend())
{
    connect(&db, &AppDatabase::tablesUpdated, this, &LiveQueryBase::onTablesUpdated);
}

void LiveQueryBase::start()
{
    runNow();
}

void LiveQueryBase::runNow()
{
    running_ = true;
    postRun();
}

void LiveQueryBase::onTablesUpdated(const TableUpdates &updates)
{
    const bool touched = std::any_of(updates.cbegin(), updates.cend(),
        [&](const TableUpdate &u) { return tables_.contains(u.table); });
    if (!touched)
        return;
    if (running_)
        stale_ = true;
    else
        runNow();
}

void LiveQueryBase::runEnded(std::exception_ptr error)
{
    loading_ = false;
    error_ = std::move(error);
    running_ = false;
    if (stale_) {
        stale_ = false;
        runNow();
    }
    // Last: a receiver may delete this query.
    emit changed();
}

std::unique_ptr<LiveQuery<QList<SqlRow>>> watchCustomSelect(
    AppDatabase &db, const QString &sql, const SqlArgs &args, const QStringList &readsTables)
{
    return std::make_unique<LiveQuery<QList<SqlRow>>>(
        db, readsTables, [&db, sql, args] { return db.customSelect(sql, args); });
}
