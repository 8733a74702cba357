/*
 * Collects the selects that watchers are about to make, so that they can be sent in one go. A
 * watcher registers with watch(), then expect() stores its reads; due(), startingDone() or
 * dueOnChange() queue it, and take() empties the queue into one ordered list. A mutex guards this
 * shared state. ReadRecorder separately notes the selects made on its own thread while it lives.
 */
#include "data/db/read_ahead.h"

#include <algorithm>

namespace {

thread_local ReadRecorder *currentRecorder = nullptr;

} // namespace

void ReadAhead::watch(const void *watcher, const QSet<QString> &tables)
{
    if (!active_)
        return;
    std::lock_guard lock(mutex_);
    Watched &watched = watched_[watcher];
    // Zero marks an entry that operator[] has just made; numbers start at 1, and watching again
    // keeps the old number while replacing the tables.
    if (watched.since == 0)
        watched.since = ++watchedSoFar_;
    watched.tables = tables;
}

void ReadAhead::expect(const void *watcher, QList<SqlStatement> reads)
{
    if (!active_)
        return;
    std::lock_guard lock(mutex_);
    const auto it = watched_.find(watcher);
    if (it != watched_.end())
        it->reads = std::move(reads);
}

QList<SqlStatement> ReadAhead::expected(const void *watcher)
{
    if (!active_)
        return {};
    std::lock_guard lock(mutex_);
    return watched_.value(watcher).reads;
}

void ReadAhead::forget(const void *watcher)
{
    if (!active_)
        return;
    std::lock_guard lock(mutex_);
    watched_.remove(watcher);
    // The keys are bare addresses, so none may stay queued: a later watcher at the same address
    // would inherit the place.
    due_.removeAll(watcher);
    starting_.removeAll(watcher);
}

void ReadAhead::readAfterOthers(const void *watcher)
{
    if (!active_)
        return;
    std::lock_guard lock(mutex_);
    const auto it = watched_.find(watcher);
    if (it != watched_.end())
        it->afterOthers = true;
}

// Expects the caller to hold mutex_; a watcher already queued keeps its one entry, so its reads
// are taken once.
void ReadAhead::markDue(const void *watcher)
{
    if (!due_.contains(watcher))
        due_.append(watcher);
}

void ReadAhead::due(const void *watcher)
{
    if (!active_)
        return;
    std::lock_guard lock(mutex_);
    markDue(watcher);
}

void ReadAhead::starting(const void *watcher)
{
    if (!active_)
        return;
    std::lock_guard lock(mutex_);
    if (!starting_.contains(watcher))
        starting_.append(watcher);
}

void ReadAhead::startingDone()
{
    if (!active_)
        return;
    std::lock_guard lock(mutex_);
    for (const void *watcher : std::as_const(starting_))
        markDue(watcher);
    starting_.clear();
}

void ReadAhead::dueOnChange(const TableUpdates &updates)
{
    if (!active_)
        return;
    std::lock_guard lock(mutex_);
    for (auto it = watched_.cbegin(); it != watched_.cend(); ++it) {
        for (const TableUpdate &update : updates) {
            if (it->tables.contains(update.table)) {
                markDue(it.key());
                break;
            }
        }
    }
}

QList<SqlStatement> ReadAhead::take()
{
    if (!active_)
        return {};
    std::lock_guard lock(mutex_);
    // A watcher's place in the sending order, smallest first: those read after the others go
    // last, and among the rest the newest first (one no longer watched, as if the oldest).
    const auto place = [this](const void *watcher) {
        // Inverting since puts the newer first: of 1 and 3, ~3 is smaller than ~1, so 3 leads; ~0
        // exceeds both, and true sorts after false.
        const auto it = watched_.constFind(watcher);
        return it == watched_.cend() ? std::pair(false, ~quint64(0))
                                     : std::pair(it->afterOthers, ~it->since);
    };
    std::stable_sort(due_.begin(), due_.end(),
        [&place](const void *a, const void *b) { return place(a) < place(b); });
    QList<SqlStatement> reads;
    for (const void *watcher : std::as_const(due_))
        reads += watched_.value(watcher).reads;
    due_.clear();
    return reads;
}

ReadRecorder::ReadRecorder(const AppDatabase &db, QList<SqlStatement> &into)
    : db_(&db)
    , into_(&into)
    , previous_(currentRecorder)
{
    currentRecorder = this;
}

ReadRecorder::~ReadRecorder()
{
    currentRecorder = previous_;
}

void ReadRecorder::record(const AppDatabase &db, const QString &sql, const SqlArgs &args)
{
    // Nested recorders form a chain; the innermost one for this database takes the read, and outer
    // ones do not see it.
    for (ReadRecorder *r = currentRecorder; r; r = r->previous_) {
        if (r->db_ == &db) {
            r->into_->append({sql, args});
            return;
        }
    }
}
