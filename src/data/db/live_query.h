#pragma once

#include "data/db/app_database.h"
#include "data/db/read_ahead.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The signals and re-run bookkeeping shared by every LiveQuery.
class LiveQueryBase : public QObject
{
    Q_OBJECT
public:
    ~LiveQueryBase() override;

    // The tables whose reported changes make the query run again.
    const QSet<QString> &tables() const { return tables_; }
    // True until the first run has ended.
    bool isLoading() const { return loading_; }
    // The failure of the latest run, or null when it succeeded.
    std::exception_ptr error() const { return error_; }

    // Spaces out the runs that change notices cause, for a query whose run is long (a year of
    // orders): the next run starts no sooner than `interval` after the previous one ended, nor
    // sooner than twice as long as the previous one took, so the worker stays free for other
    // jobs most of the time. Every notice meanwhile is folded into that one run, which reads
    // everything they changed. Zero, the default, runs at once.
    void setMinimumInterval(std::chrono::milliseconds interval);

    // Runs the query again at once (after the run under way, if any), as a change to its
    // tables would but without waiting for the minimum interval: a person asked for it.
    void refresh();

    // The selects the next run is expected to make, before a run has shown them (a query of
    // one known statement states it, so that even its first run can be read ahead); each
    // run then states its own (AppDatabase::readAhead).
    void expectReads(QList<SqlStatement> reads);
    // Over the network, this query's reads go after every other list's: it keeps in hand what
    // a later step will read (a payment's reads while the cart changes), which nothing on the
    // screen waits for.
    void readAfterOthers();

signals:
    // A run ended: the value or the error changed.
    void changed();

protected:
    LiveQueryBase(AppDatabase &db, const QStringList &tables, QObject *parent);

    // Starts the first run; the derived constructor calls it once it is complete. Over the
    // network the run is posted from the event loop, after the code that made the query.
    void start();
    // Posts one run of the query to the worker; it ends with runEnded().
    virtual void postRun() = 0;
    // `seen`: the database's changesReported() taken on the worker before a successful run's
    // statements, and `reads` the selects it made; none for a failed run.
    void runEnded(std::exception_ptr error, std::optional<quint64> seen,
        QList<SqlStatement> reads = {});

    AppDatabase &db_;

private:
    void onTablesUpdated(const TableUpdates &updates);
    // Runs now, or when the minimum interval allows.
    void runWhenDue();
    void runNow();

    QSet<QString> tables_;
    std::weak_ptr<ReadAhead> readAhead_; // to forget this query, should it outlive the database
    bool loading_ = true;
    bool running_ = false;
    // A notice came while the run under way was posted or running.
    bool stale_ = false;
    // refresh() was asked while a run was under way: run again whatever it read.
    bool rerun_ = false;
    // The changes the last successful run read, and the count when a notice last came: a
    // notice whose changes that run already read (the worker committed them before it
    // started) needs no run of its own.
    quint64 seen_ = 0;
    quint64 noticed_ = 0;
    std::exception_ptr error_;
    std::chrono::milliseconds minimumInterval_ {0};
    QTimer due_; // a run waiting for the interval to pass
    QElapsedTimer runStarted_;
    QElapsedTimer lastEnded_;
    qint64 lastRunMs_ = 0;
};

// A query that screens watch: it runs on the database worker at once, and again after
// every reported change to one of its tables (see setMinimumInterval for long ones), and
// hands each result to the thread that owns it (the UI). Changes that arrive while a run is
// under way cause one more run after it, however many they are, unless that run started
// after they were all committed and so already read them. Owned by the UI thread; the
// database must outlive it.
template<class T> class LiveQuery : public LiveQueryBase
{
public:
    using Query = std::function<T()>;

    LiveQuery(
        AppDatabase &db, const QStringList &readsTables, Query query, QObject *parent = nullptr)
        : LiveQueryBase(db, readsTables, parent)
        , query_(std::move(query))
    {
        start();
    }

    // The latest successful result; none before the first one. A failed run keeps the
    // previous value and sets error().
    const std::optional<T> &value() const { return value_; }

    // Replaces the query (another filter or length of the same list) and runs it: until that
    // run ends, value() is still the previous result.
    void setQuery(Query query)
    {
        query_ = std::move(query);
        refresh();
    }

private:
    void postRun() override
    {
        // Written on the worker before the result is posted back, read once it arrives.
        const auto seen = std::make_shared<quint64>(0);
        const auto reads = std::make_shared<QList<SqlStatement>>();
        db_.runWatched(
            [query = query_, seen, reads, db = &db_] {
                *seen = db->changesReported();
                const ReadRecorder recorder(*db, *reads);
                return query();
            },
            this,
            [this, seen, reads](T result) {
                value_ = std::move(result);
                runEnded(nullptr, *seen, std::move(*reads));
            },
            [this](std::exception_ptr error) { runEnded(error, std::nullopt); },
            static_cast<const LiveQueryBase *>(this));
    }

    Query query_;
    std::optional<T> value_;
};

template<class Def> class SimpleSelect;

// A select of one statement, known before it runs, watched on the tables it reads; `make`
// turns the select into the value (its rows, its single row, rows read as another type).
template<class Select, class Make>
auto watchSelect(AppDatabase &db, const Select &query, Make make)
    -> std::unique_ptr<LiveQuery<decltype(make(query))>>
{
    auto watched = std::make_unique<LiveQuery<decltype(make(query))>>(
        db, query.readsTables(), [query, make] { return make(query); });
    watched->expectReads({query.statement()});
    return watched;
}

// A select over one table, watched on that table.
template<class Def>
std::unique_ptr<LiveQuery<QList<typename Def::Row>>> watchRows(
    AppDatabase &db, const SimpleSelect<Def> &query)
{
    return watchSelect(db, query, [](const SimpleSelect<Def> &select) { return select.get(); });
}

// A custom select watched on the tables it reads.
std::unique_ptr<LiveQuery<QList<SqlRow>>> watchCustomSelect(
    AppDatabase &db, const QString &sql, const SqlArgs &args, const QStringList &readsTables);
