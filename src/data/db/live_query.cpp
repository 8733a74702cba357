#include "data/db/live_query.h"

#include <algorithm>
#include <limits>
#include <utility>

LiveQueryBase::LiveQueryBase(AppDatabase &db, const QStringList &tables, QObject *parent)
    : QObject(parent)
    , db_(db)
    , tables_(tables.cbegin(), tables.cend())
{
    connect(&db, &AppDatabase::tablesUpdated, this, &LiveQueryBase::onTablesUpdated);
    db.readAhead().watch(this, tables_);
    readAhead_ = db.readAheadShared();
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &LiveQueryBase::runNow);
}

LiveQueryBase::~LiveQueryBase()
{
    if (const std::shared_ptr<ReadAhead> readAhead = readAhead_.lock())
        readAhead->forget(this);
}

void LiveQueryBase::expectReads(QList<SqlStatement> reads)
{
    // A long query runs no sooner than its interval allows: reading it ahead of every change
    // would run it at every change.
    if (minimumInterval_.count() == 0)
        db_.readAhead().expect(this, std::move(reads));
}

void LiveQueryBase::readAfterOthers()
{
    db_.readAhead().readAfterOthers(this);
}

void LiveQueryBase::setMinimumInterval(std::chrono::milliseconds interval)
{
    minimumInterval_ = interval;
    if (interval.count() > 0)
        db_.readAhead().expect(this, {});
}

void LiveQueryBase::refresh()
{
    if (running_) {
        rerun_ = true;
        return;
    }
    due_.stop();
    runNow();
}

void LiveQueryBase::start()
{
    if (!db_.readAhead().isActive()) {
        runNow();
        return;
    }
    // Over the network, lists made together (a cart's order, its lines, its cancellations)
    // ask together: the first run leaves once the code that made them is done, so that the
    // first of them to run reads ahead for all, instead of one crossing the link alone behind
    // the others while the person's next change waits for it. Until then none of them is due,
    // lest another list's run on the worker take the reads of some of them without the rest.
    db_.readAhead().starting(this);
    running_ = true;
    runStarted_.start();
    QMetaObject::invokeMethod(
        this,
        [this] {
            db_.readAhead().startingDone();
            postRun();
        },
        Qt::QueuedConnection);
}

void LiveQueryBase::runWhenDue()
{
    if (due_.isActive())
        return; // already waiting: that run will read this change too
    qint64 wait = 0;
    if (minimumInterval_.count() > 0 && lastEnded_.isValid()) {
        const qint64 gap = std::max<qint64>(minimumInterval_.count(), 2 * lastRunMs_);
        wait = gap - lastEnded_.elapsed();
    }
    if (wait > 0)
        due_.start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
    else
        runNow();
}

void LiveQueryBase::runNow()
{
    db_.readAhead().due(this);
    running_ = true;
    runStarted_.start();
    postRun();
}

void LiveQueryBase::onTablesUpdated(const TableUpdates &updates)
{
    const bool touched = std::any_of(updates.cbegin(), updates.cend(),
        [&](const TableUpdate &u) { return tables_.contains(u.table); });
    if (!touched)
        return;
    // Taken now rather than when the change was reported: a number that is larger only
    // costs a run, never misses one.
    noticed_ = db_.changesReported();
    if (running_)
        stale_ = true;
    else if (noticed_ > seen_)
        runWhenDue();
}

void LiveQueryBase::runEnded(
    std::exception_ptr error, std::optional<quint64> seen, QList<SqlStatement> reads)
{
    loading_ = false;
    error_ = std::move(error);
    running_ = false;
    lastRunMs_ = runStarted_.elapsed();
    lastEnded_.start();
    if (seen) {
        seen_ = *seen;
        expectReads(std::move(reads));
    }
    const bool unread = std::exchange(stale_, false) && noticed_ > seen_;
    if (std::exchange(rerun_, false) || unread)
        runWhenDue();
    // Last: a receiver may delete this query.
    emit changed();
}

std::unique_ptr<LiveQuery<QList<SqlRow>>> watchCustomSelect(
    AppDatabase &db, const QString &sql, const SqlArgs &args, const QStringList &readsTables)
{
    return std::make_unique<LiveQuery<QList<SqlRow>>>(
        db, readsTables, [&db, sql, args] { return db.customSelect(sql, args); });
}
