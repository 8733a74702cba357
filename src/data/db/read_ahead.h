#pragma once

#include "data/db/sql_value.h"
#include "data/db/table_update.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <mutex>

class AppDatabase;

// The selects that the watched queries of one database make, so that a database whose every
// answer crosses a network can send them together, ahead of the runs that need them, instead
// of one run after another. Each watcher (a live query) states the tables it reads and the
// selects its latest run made; it is due when a run of it is about to start, or when a write
// of one of its tables is about to be sent. What is read ahead is only ever a guess: a run
// that makes other selects simply asks for them. Any thread may call it. An inactive one (its
// database's executor reads nothing ahead) keeps nothing and costs nothing.
class ReadAhead
{
public:
    explicit ReadAhead(bool active)
        : active_(active)
    { }
    bool isActive() const { return active_; }

    void watch(const void *watcher, const QSet<QString> &tables);
    // The selects the watcher's next run is expected to make.
    void expect(const void *watcher, QList<SqlStatement> reads);
    void forget(const void *watcher);
    // The watcher's reads serve a later step, not what the screen shows (a payment's reads
    // kept in hand while the cart changes): they go after every other watcher's, so that the
    // host reads and answers first what the person is looking at.
    void readAfterOthers(const void *watcher);

    // The selects the watcher's next run is expected to make; none for one not watched.
    QList<SqlStatement> expected(const void *watcher);

    // A run of `watcher` is about to start.
    void due(const void *watcher);
    // `watcher` was made just now and its first run will leave once the code that made it is
    // done: until then no take() reads ahead for it, so that a take() on the worker meanwhile
    // cannot send the reads of the lists made first without those of the lists made with them.
    void starting(const void *watcher);
    // The watchers made so far are due, all together.
    void startingDone();
    // `updates` are about to be written: the watchers of those tables will run again.
    void dueOnChange(const TableUpdates &updates);
    // The expected selects of the due watchers, each watcher once, those watched last first
    // (and those read after the others last of all); none is due afterwards. The host answers
    // them in that order, and the lists made last are those of what the person just chose (a
    // cart's order and lines), which they look at, while a day's lists, made with the screen,
    // take longer to read.
    QList<SqlStatement> take();

private:
    struct Watched
    {
        QSet<QString> tables;
        QList<SqlStatement> reads;
        quint64 since = 0; // when it was first watched, in the order of watching
        bool afterOthers = false;
    };
    void markDue(const void *watcher);

    const bool active_;
    std::mutex mutex_;
    QHash<const void *, Watched> watched_;
    QList<const void *> due_;
    QList<const void *> starting_;
    quint64 watchedSoFar_ = 0;
};

// While it lives, the selects that the calling thread makes on `db` outside a transaction are
// appended to `into`: a live query's run learns what to read ahead next time.
class ReadRecorder
{
public:
    ReadRecorder(const AppDatabase &db, QList<SqlStatement> &into);
    ~ReadRecorder();
    ReadRecorder(const ReadRecorder &) = delete;
    ReadRecorder &operator=(const ReadRecorder &) = delete;

    // Called by the database for each such select.
    static void record(const AppDatabase &db, const QString &sql, const SqlArgs &args);

private:
    const AppDatabase *db_;
    QList<SqlStatement> *into_;
    ReadRecorder *previous_;
};
