#pragma once

#include "data/db/connection_gate.h"
#include "data/db/database_error.h"
#include "data/db/database_worker.h"
#include "data/db/fetched_rows.h"
#include "data/db/posted_job.h"
#include "data/db/query_executor.h"
#include "data/db/schema_plan.h"
#include "data/db/tables/table_names.h"
#include "data/db/sql_value.h"
#include "data/db/table_update.h"
#include "data/db/transaction.h"
#include "data/db/write_answer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

class AppDatabaseTables;
class QThread;
class ReadAhead;
class WriteBatch;

// The shop's one database. Its statements run on one connection, one at a time; store
// methods call the synchronous operations below from the database worker (or, in tests,
// from the test thread), never from the UI thread. The UI posts work with run().
//
// The synchronous operations are the one place where SQL reaches the connection: the typed
// table operations build their statement and call these. Any thread may call them; while an
// owner has a transaction open, statements of other owners wait until it ends, and the
// owner's own statements (through this same object) run inside it. An owner is the calling
// thread, or the session whose job the worker is running (see runAs): a LAN host runs every
// client's statements on the one worker, and a client's transaction spans several jobs.
//
// Writes report the tables they changed. Outside a transaction a report is delivered at
// once; inside one, the reports are collected and delivered once when the outermost
// transaction commits, and dropped when it rolls back. Before delivery they are widened by
// the schema's delete cascades (widenUpdates).
class AppDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int schemaVersion = 7;

    // Builds the database over `executor`. Nothing runs until the first statement, which
    // opens the database; an error there is thrown by that statement and the next one
    // tries again.
    explicit AppDatabase(std::unique_ptr<QueryExecutor> executor, QObject *parent = nullptr);
    // Closes the database, letting jobs already posted finish.
    ~AppDatabase() override;

    // A database over the SQLite file at `path`, created at the first statement when
    // missing and brought to the plan's schema version.
    static std::unique_ptr<AppDatabase> forFile(
        const QString &path, SchemaPlan plan = shopSchemaPlan());

    // The shop's database in the per-user application-support folder (defaultFolder()),
    // after copying a former installation's data there once (migrateLegacyData). Throws
    // when the folder cannot be made or the copy fails; the database file itself is not
    // touched until the first statement.
    static std::unique_ptr<AppDatabase> open();
    // As open(), in `folder`, with the legacy folder beside it.
    static std::unique_ptr<AppDatabase> openInFolder(const QString &folder);

    // "korvane.sqlite".
    static QString fileName();
    // The application-support folder: the application's data location (the application
    // name is "Korvane", with no organisation name).
    static QString defaultFolder();
    // The former installation's folder, "Dravelo", beside `folder`.
    static QString legacyFolderFor(const QString &folder);

    // Copies a former installation's database and backup files from `legacyDir` into
    // `newDir` when `newDir` holds no database yet and `legacyDir` holds one. The database
    // appears under its final name only as the copy's last step, so an interrupted copy is
    // simply done again at the next start. Nothing in `legacyDir` changes. Throws
    // DatabaseError naming the file at the first file-system failure.
    static void migrateLegacyData(const QString &newDir, const QString &legacyDir);

    // The table descriptors, index definitions and schema lists (app_database_tables.h).
    const AppDatabaseTables &tables() const { return *tables_; }
    // Each table's descriptor, by its accessor (db.orders(), …); table_classes.h defines them.
#define KORVANE_TABLE_ACCESSOR(Class, Row, accessor, ...) const Class##Table &accessor() const;
    KORVANE_TABLES(KORVANE_TABLE_ACCESSOR)
#undef KORVANE_TABLE_ACCESSOR

    // Rows of a select. `sql` uses positional parameters ?1 … ?n bound to `args`. The selects
    // started with fetch() and not run yet run with it, answered together.
    SqlResult select(const QString &sql, const SqlArgs &args = {});

    // The rows of several selects, in order (QueryExecutor::selectTogether): over the LAN
    // they cross the link together.
    QList<SqlResult> selectTogether(const QList<SqlStatement> &reads);

    // An INSERT; returns the new row's id and reports `updates`.
    qint64 insertReturningId(const QString &sql, const SqlArgs &args, const TableUpdates &updates);

    // What a write answers: the new row's id, or the number of rows it changed.
    enum class Answer { newId, changedRows };
    // An INSERT (Answer::newId), UPDATE or DELETE whose answer is waited for only when it is
    // read (WriteAnswer); reports `updates`. Outside a transaction it is waited for at once.
    WriteAnswer write(
        const QString &sql, const SqlArgs &args, Answer answer, const TableUpdates &updates);
    // Whether `insert` is the write the calling thread (or session) sent last, inside its open
    // transaction, and its id has not come yet: a statement that takes the id of the row
    // inserted last then names that row without waiting for it.
    bool isLastInsertPending(const WriteAnswer &insert) const;

    // An UPDATE or DELETE; returns the number of changed rows and reports `updates`.
    qint64 updateReturningCount(
        const QString &sql, const SqlArgs &args, const TableUpdates &updates);

    // An INSERT, UPDATE or DELETE whose result the caller does not read; reports `updates`.
    // Over the LAN, inside a transaction, it travels without waiting for its answer (see
    // QueryExecutor::writeUnanswered).
    void writeUnanswered(const QString &sql, const SqlArgs &args, const TableUpdates &updates);

    // The writes of `batch` in order, whose results the caller does not read; reports the
    // tables they write, as the single writes would. Over the LAN they travel as one message,
    // inside a transaction without waiting for its answer (see QueryExecutor::writeBatch).
    // Stops at the first failure; run it in a transaction when all or none must stay.
    void writeBatch(const WriteBatch &batch);

    // The writes of `batch` in a savepoint of their own, all of them or none: when one fails,
    // none stays and the failure is logged, not thrown, so that the work around it goes on (a
    // transaction that SQLite rolled back whole still fails, at its commit at the latest).
    // Over the LAN, inside a transaction, they travel without waiting, and the caller does
    // not learn whether they stayed.
    void writeBatchOrNone(const WriteBatch &batch);

    // A statement without result; reports nothing.
    void execute(const QString &sql, const SqlArgs &args = {});

    // Statements without arguments, one after another; reports nothing.
    void executeBatch(const QStringList &statements);

    // One statement run once per entry of `argsList`, in order; reports nothing. Stops at
    // the first failure.
    void executeEach(const QString &sql, const QList<SqlArgs> &argsList);

    // Runs `body` as one transaction (a savepoint inside another): commits when it returns,
    // rolls back and rethrows the original error when it throws. Its change reports reach
    // the watched queries once, when the outermost transaction commits. The body uses this
    // same object for its statements. It runs once: what it reads, it reads inside the
    // transaction. Over the LAN it may not read at all (see readInsideRefused): a body that
    // reads is one that may run twice.
    template<class F> auto transaction(F &&body) -> decltype(body());

    // Marks a body that may run twice: transaction(mayRunTwice, body).
    struct MayRunTwice
    { };
    static constexpr MayRunTwice mayRunTwice {};
    // As transaction(body), for a body that may run twice. What it reads before its first
    // write may be read before the transaction holds the database, and is checked once it
    // does: when some of it changed in between, nothing of that run stays and the body runs
    // again, reading before as the first run did, five runs at most: after that it throws
    // ReadsKeptChangingError, nothing of it stored. Over the LAN it reads only before its
    // first write (see readInsideRefused). So it has no effect outside the database
    // before it returns (nothing shown, printed, sent or logged; what it keeps in memory, each
    // run sets anew), and everything it calls runs again with it. Inside another transaction
    // it is a savepoint and runs once.
    template<class F> auto transaction(MayRunTwice, F &&body) -> decltype(body());
    // Whether the calling thread (or session) has a transaction open.
    bool inTransaction() const;

    // What became of the last change whose outcome could not be told when it ran (a paired
    // machine's, whose link went before its answer), asked of the host once a link is back;
    // none when no such change waits. Outside a transaction.
    std::optional<UnknownChange> settleUnknownChange();
    // The host's name of the last change told as not known, to ask about it later
    // (settleChangeNamed); none on a local database or a host that cannot tell.
    std::optional<qint64> unknownChangeName();
    // What became of change `name`, asked of the host; outside a transaction.
    UnknownChange settleChangeNamed(qint64 name);

    // Starts `read`, whose rows are waited for when they are read (FetchedRows): it runs before
    // the next statement of the calling thread (or session), and selects started one after the
    // other are answered together. Outside a transaction it runs at once.
    FetchedRows fetch(const SqlStatement &read);

    // A select whose rows are read by column name.
    QList<SqlRow> customSelect(const QString &sql, const SqlArgs &args = {});
    // A statement that reports no change.
    void customStatement(const QString &sql, const SqlArgs &args = {});
    // An UPDATE or DELETE that reports the named tables as changed, without a kind.
    // Returns the number of changed rows.
    qint64 customUpdate(const QString &sql, const SqlArgs &args, const QStringList &updatesTables);
    // An INSERT that reports an insert on the named tables (nothing when none is named).
    // Returns the new row's id.
    qint64 customInsert(const QString &sql, const SqlArgs &args, const QStringList &tables = {});

    // Makes the database usable (opening it at the first call); throws what opening throws.
    void ensureOpen();

    // Reports `tables` as changed without a kind, as a write of this thread would.
    void markTablesUpdated(const QStringList &tables);
    // Reports `updates` as having happened, as a write of this thread would.
    void notifyUpdates(const TableUpdates &updates);
    // Reports every table of the schema as changed without a kind (after a restore or a
    // wipe of the data).
    void markAllTablesUpdated();

    // A database over a private work file that nothing needs after a crash (see
    // SqliteExecutor::scratch), for building data apart before it replaces this one's.
    static std::unique_ptr<AppDatabase> forScratchFile(const QString &path);
    // Whether replaceFileWith runs here: not on a LAN client.
    bool replacesItsFile() const;
    // Puts the SQLite file at `path` in the place of this database's file, outside a
    // transaction. `prepare` runs first, with no other owner let in until the file is in
    // place: what it reads through this database is what the replaced file last held. Then
    // the connection closes, the file takes its name durably, and the next statement opens it.
    // Reports nothing (markAllTablesUpdated does). Throws what `prepare` throws, or
    // DatabaseError when the file could not be put in place; this database is unchanged then.
    void replaceFileWith(const QString &path, const std::function<void()> &prepare);

    // How many sets of changes have been reported so far (each counted as it is reported,
    // once its rows are in the file). A reader that takes this number before its statements
    // reads every change counted up to it; a notice handled while the number is still no
    // larger tells that reader nothing new.
    quint64 changesReported() const { return changesReported_.load(); }

    // How many times a transaction ran again because a read it made before it opened had
    // changed by then (transaction()).
    quint64 transactionsRunAgain() const { return runsAgain_.load(); }

    // Runs `job` on the database worker after the jobs posted before it, then calls
    // `onDone(result)` (or `onDone()` for a job without result) or `onFailed(exception_ptr)`
    // on the thread of `context`, from its event loop. Nothing is called when `context` is
    // destroyed first. After close() the job does not run and onFailed gets a DatabaseError.
    // There is deliberately no way to wait for a job: a caller that blocked on the worker
    // while holding the database would wait forever.
    // `turn`: a watched list's run says so (DatabaseWorker::Turn::reRead), and a person's
    // change may then go ahead of it.
    using Turn = DatabaseWorker::Turn;
    template<class Job, class Done, class Failed>
    void run(Job job, QObject *context, Done onDone, Failed onFailed, Turn turn = Turn::inOrder);

    // Runs `task` on the database worker after the jobs posted before it, as run() runs its
    // job; `task` must not throw and sends its own answer back (PostedJob), which is how the
    // screens' database lane reaches the worker. Returns false, running nothing, once the
    // database is closed.
    bool post(std::function<void()> task, Turn turn = Turn::inOrder);

    // As run() with Turn::reRead, for a run of the watched list `watcher` (see ReadAhead).
    // Where answers cross a network, the selects due to be read ahead leave first, and the run
    // waits in the queue until the answers it is expected to read have come: the lane is
    // never held while a list's reads cross the link, so a person's change goes at once, and
    // the lists run in the order their answers come.
    template<class Job, class Done, class Failed>
    void runWatched(Job job, QObject *context, Done onDone, Failed onFailed, const void *watcher);

    // A session: an owner of transactions that lives across jobs of the worker, so that
    // several of them can share the worker without entering each other's transactions.
    using SessionId = ConnectionGate::Owner;
    // A new session id, never given before.
    static SessionId newSession();

    // As run(), but `job` runs as `session`: its statements belong to that session's open
    // transaction, if any. While another owner holds a transaction the job waits in the
    // worker's queue, and later jobs that can run go first; the worker never blocks on it.
    // `turn` as run()'s.
    template<class Job, class Done, class Failed>
    void runAs(SessionId session, Job job, QObject *context, Done onDone, Failed onFailed,
        Turn turn = Turn::inOrder);

    // Inside a session's job (runAs): opens a transaction level of the session that stays
    // open after the job ends, until a later job of the session commits or rolls it back,
    // innermost first. Returns its depth (1 for a transaction, more for a savepoint).
    int beginSessionTransaction();
    void commitSessionTransaction(int depth);
    void rollbackSessionTransaction(int depth);
    // Rolls back every level the session still holds (its peer went away), as a job of the
    // session; nothing happens when it holds none.
    void endSession(SessionId session);

    // Lets jobs already posted finish, waits for other threads' transactions, then closes
    // the connection. Every later statement throws DatabaseError and later jobs fail with
    // it. Refused (throws) from the worker itself and inside a transaction.
    void close();

    // Makes every statement issued on `thread` throw DatabaseError: the program passes its
    // UI thread, where no SQL may run.
    void forbidStatementsOn(QThread *thread);

    // The selects its watched queries are expected to make. Before a select or a write outside
    // a transaction, and before the outermost commit, the due ones go to the executor, which
    // may send them with that statement (QueryExecutor::readAhead).
    ReadAhead &readAhead() { return *readAhead_; }
    // The same, for a watcher that may outlive this database.
    std::weak_ptr<ReadAhead> readAheadShared() const { return readAhead_; }

signals:
    // Every widened set of reported changes, on the thread that owns this object (the UI).
    void tablesUpdated(const TableUpdates &updates);
    // Each of the same sets, right after it, with the session whose job reported it (a job
    // of runAs; 0 when none did): whoever shares the database on a session's behalf tells it
    // apart from the changes it did not make.
    void tablesUpdatedBySession(const TableUpdates &updates, AppDatabase::SessionId session);

private:
    friend class Transaction;
    friend class FetchedRows;

    // Transaction levels of the calling thread; see Transaction.
    int beginTransaction(bool runsAgain = false);
    void commitTransaction(int depth);
    void rollbackTransaction(int depth) noexcept;

    // The owner that the calling thread acts for now: its session, else the thread itself.
    // (Readiness checks of queued jobs run on the worker, so there it is the worker.)
    static ConnectionGate::Owner currentOwner();
    void released(bool last);
    void rollBackAllLevels() noexcept;

    bool postWatched(std::function<void()> task, const void *watcher);
    // Sends the selects due to be read ahead, without waiting for their answers.
    void sendDueReadsNow();
    // Whether an answer that `watcher`'s next run is expected to read is still on its way.
    bool awaitsReadsOf(const void *watcher);
    // Runs `statement` on the executor while holding the gate.
    template<class F>
    auto onExecutor(F &&statement) -> decltype(statement(std::declval<QueryExecutor &>()));
    QueryExecutor &usableExecutor();
    void noteFailure(const std::exception_ptr &error);
    // Runs the selects started with fetch() and not run yet, all together; each keeps its own
    // rows or failure. Only the gate's holder calls it.
    void runFetches(QueryExecutor &executor) noexcept;
    // Drops the fetches not run yet: their transaction ended without them.
    void dropFetches() noexcept;
    [[noreturn]] void throwTransactionLost(const char *what) const;
    // Throws DatabaseError when a select now would read inside a transaction that holds a
    // host's one write turn (QueryExecutor::holdsAHostsTurn): any select of a transaction that
    // was not marked to run again, or one made after its first write. Its answer would cross
    // the link while the host's own till waits, so the store is wrong, whatever the link's
    // speed: its body reads first and is marked mayRunTwice. Only the gate's holder calls it.
    void readInsideRefused() const;
    // Counts a run of transaction() that a changed read ended; throws ReadsKeptChangingError
    // once `run` is the last one a transaction is given.
    void runAgainAfterAChangedRead(int run);
    // Whether `refusal`, a rule's refusal of the transaction run last, may rest on answers the
    // executor held rather than read (QueryExecutor::forgetAnswersInHand): it then runs again.
    bool refusedOnAnswersInHand(const AppException &refusal);
    static constexpr int mostRunsOnChangedReads = 5;

    // Hands the executor the reads of the watched queries due now, with those of the queries
    // that `updates` (about to be written or committed) will run again. Only outside a
    // transaction or for its outermost commit: inside one, what they read is not yet final.
    void sendReadsAhead(QueryExecutor &executor, const TableUpdates &updates);

    void report(const TableUpdates &updates);
    // Emits `widened` to the watched queries; own changes are also published to the peers
    // that share the database, changes that came from them are not sent back.
    void deliver(const TableUpdates &widened, bool publish = true);

    static std::exception_ptr closedError();

    std::unique_ptr<QueryExecutor> executor_;
    std::unique_ptr<AppDatabaseTables> tables_;
    std::shared_ptr<ReadAhead> readAhead_;
    ConnectionGate gate_;
    std::atomic<QThread *> forbiddenThread_ = nullptr;
    std::atomic<quint64> changesReported_ = 0;
    std::atomic<quint64> runsAgain_ = 0;

    // Guarded by the gate: only its holder reads or writes them.
    bool closed_ = false;
    int depth_ = 0;
    bool transactionLost_ = false;
    QString lostReason_; // the sentence of the stop that lost it, when it had one
    QList<TableUpdates> pendingUpdates_; // one set per open transaction level
    QList<std::shared_ptr<FetchedRows::State>> fetches_; // started, not run yet
    quint64 writesSent_ = 0; // every write counted as it goes to the executor
    // Of the open outermost transaction: whether it reads before it opens at a host, and the
    // writes counted when it began (it opens there with the first one after).
    bool readsBeforeOpening_ = false;
    quint64 writesBeforeOpening_ = 0;

    // Last, so that its thread starts once everything it may touch is in place.
    DatabaseWorker worker_;
};

template<class F> auto AppDatabase::transaction(F &&body) -> decltype(body())
{
    Transaction tx(*this);
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        tx.commit();
    } else {
        auto result = body();
        tx.commit();
        return result;
    }
}

template<class F> auto AppDatabase::transaction(MayRunTwice, F &&body) -> decltype(body())
{
    // Over the LAN a transaction may read before it opens at the host, which checks the reads
    // inside it: when one changed meanwhile, nothing of it stayed, and it runs again, reading
    // before it opens as the first run did, so that no run holds the host's turn while an
    // answer crosses the link. A nested one leaves that to the outermost.
    const bool outermost = !inTransaction();
    for (int run = 1;; ++run) {
        try {
            Transaction tx(*this, Transaction::RunsAgain::onAChangedRead);
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                tx.commit();
                return;
            } else {
                auto result = body();
                tx.commit();
                return result;
            }
        } catch (const ReadChangedError &) {
            if (!outermost)
                throw;
            runAgainAfterAChangedRead(run);
        } catch (const AppException &refusal) {
            if (!outermost || !refusedOnAnswersInHand(refusal))
                throw;
        }
    }
}

// Marks the calling thread as acting for a session while it lives.
class SessionScope
{
public:
    explicit SessionScope(AppDatabase::SessionId session);
    ~SessionScope();
    SessionScope(const SessionScope &) = delete;
    SessionScope &operator=(const SessionScope &) = delete;

private:
    AppDatabase::SessionId previous_;
};

template<class Job, class Done, class Failed>
void AppDatabase::runAs(
    SessionId session, Job job, QObject *context, Done onDone, Failed onFailed, Turn turn)
{
    auto posted = makePostedJob(context, std::move(job), std::move(onDone), std::move(onFailed));
    const auto work = [posted, session] {
        SessionScope scope(session);
        posted->run();
    };
    if (!worker_.post(
            work, [this, session] { return gate_.isFreeFor(session); }, turn))
        posted->fail(closedError());
}

template<class Job, class Done, class Failed>
void AppDatabase::runWatched(
    Job job, QObject *context, Done onDone, Failed onFailed, const void *watcher)
{
    auto posted = makePostedJob(context, std::move(job), std::move(onDone), std::move(onFailed));
    if (!postWatched([posted] { posted->run(); }, watcher))
        posted->fail(closedError());
}

template<class Job, class Done, class Failed>
void AppDatabase::run(Job job, QObject *context, Done onDone, Failed onFailed, Turn turn)
{
    auto posted = makePostedJob(context, std::move(job), std::move(onDone), std::move(onFailed));
    if (!post([posted] { posted->run(); }, turn))
        posted->fail(closedError());
}
