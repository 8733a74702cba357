/*
 * Runs the statements of many threads and sessions on one executor, one owner at a time. A call
 * enters the gate under its owner, sends the selects that fetch() left waiting, then its own
 * statement; a failure is noted before it reaches the caller. A transaction keeps the gate between
 * calls and counts its levels in depth_, with one entry of pendingUpdates_ for each level. Changed
 * tables are announced at once outside a transaction, and only after the outermost commit inside
 * one. Jobs posted to the worker wait in its queue while another owner holds the gate.
 */
#include "data/db/app_database.h"

#include "data/db/app_database_tables.h"

#include "data/db/database_error.h"
#include "data/db/logged_failure.h"
#include "data/db/private_files.h"
#include "data/db/read_ahead.h"
#include "data/db/sqlite_executor.h"
#include "data/db/tables/schema.h"
#include "data/db/update_rules.h"
#include "data/db/write_batch.h"
#include "domain/log_categories.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>

namespace {

// A `kind` of nullopt says only that the table changed, for SQL whose effect on the rows is not
// known here, as in customUpdate().
TableUpdates updatesOf(const QStringList &tables, std::optional<UpdateKind> kind)
{
    TableUpdates updates;
    for (const QString &table : tables)
        updates.insert(TableUpdate {table, kind});
    return updates;
}

// Session ids have the top bit set; a thread's own id is its QThread's address, which never
// does, so the two kinds cannot meet.
constexpr ConnectionGate::Owner sessionBit = ConnectionGate::Owner(1) << 63;
// Raised before it is used, so the first session is sessionBit | 1 and no session gets the number
// 0 without the bit, which means "none" in sessionOfThread.
std::atomic<ConnectionGate::Owner> lastSession {0};
thread_local ConnectionGate::Owner sessionOfThread = 0;

} // namespace

// Binds the session to the calling thread and remembers the one bound before, so scopes can nest.
// The variable is per thread: a scope has to end on the thread that made it, innermost first.
SessionScope::SessionScope(AppDatabase::SessionId session)
    : previous_(sessionOfThread)
{
    sessionOfThread = session;
}

SessionScope::~SessionScope()
{
    sessionOfThread = previous_;
}

AppDatabase::SessionId AppDatabase::newSession()
{
    return sessionBit | ++lastSession;
}

// The session goes before the thread, so that a session's transaction can be carried on by
// whichever thread runs its next call. Without a session the thread stands for itself.
ConnectionGate::Owner AppDatabase::currentOwner()
{
    if (sessionOfThread != 0)
        return sessionOfThread;
    return ConnectionGate::Owner(quintptr(QThread::currentThread()));
}

// Members are initialized in the order of their declaration, and readAhead_ asks executor_, not
// the parameter, which is empty once moved from. executor_ therefore has to be declared before
// readAhead_.
AppDatabase::AppDatabase(std::unique_ptr<QueryExecutor> executor, QObject *parent)
    : QObject(parent)
    , executor_(std::move(executor))
    , tables_(std::make_unique<AppDatabaseTables>(*this))
    , readAhead_(std::make_shared<ReadAhead>(executor_->readsAhead()))
{
    // A list's run waits in the worker's queue for its answers read ahead (runWatched).
    executor_->setAnswerSink([this] { worker_.wake(); });
    executor_->setPeerUpdateSink([this](const TableUpdates &updates) {
        const TableUpdates widened = widenUpdates(updates);
        // Due before any of them hears it: the first list that runs again reads for them all.
        readAhead_->dueOnChange(widened);
        // Not published: these changes came in through the executor and are not handed back to it.
        deliver(widened, false);
    });
}

// close() throws inside a transaction or on the worker's own thread, and an exception leaving a
// destructor would end the program, so it is logged instead.
AppDatabase::~AppDatabase()
{
    try {
        close();
    } catch (const std::exception &e) {
        qCCritical(lcDatabase, "The database could not be closed cleanly: %s",
            qUtf8Printable(loggedFailure(e)));
    }
}

// Defines one accessor for each entry of KORVANE_TABLES, forwarding to tables_. An entry may carry
// further arguments; they are ignored here.
#define KORVANE_TABLE_ACCESSOR(Class, Row, accessor, ...)                                          \
    const Class##Table &AppDatabase::accessor() const                                              \
    {                                                                                              \
        return tables_->accessor();                                                                \
    }
KORVANE_TABLES(KORVANE_TABLE_ACCESSOR)
#undef KORVANE_TABLE_ACCESSOR

std::unique_ptr<AppDatabase> AppDatabase::forFile(const QString &path, SchemaPlan plan)
{
    return std::make_unique<AppDatabase>(std::make_unique<SqliteExecutor>(path, std::move(plan)));
}

std::unique_ptr<AppDatabase> AppDatabase::open()
{
    return openInFolder(defaultFolder());
}

// The order matters: the folder is prepared before the migration puts anything in it, and the
// database file is made private before an executor is built on its path.
std::unique_ptr<AppDatabase> AppDatabase::openInFolder(const QString &folder)
{
    preparePrivateFolder(folder);
    migrateLegacyData(folder, legacyFolderFor(folder));
    // The copy of a former installation comes in with its old modes: tighten once more.
    preparePrivateFolder(folder);
    const QString path = QDir(folder).filePath(fileName());
    ensurePrivateFile(path);
    return forFile(path);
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
    // A sibling of `folder`: "/home/u/data/Shop" gives "/home/u/data/Dravelo". The path is made
    // absolute first, so that a relative folder has a parent to step up to, and cleanPath folds
    // the "..".
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath() + QStringLiteral("/../Dravelo"));
}

// ---- Statements

template<class F>
auto AppDatabase::onExecutor(F &&statement) -> decltype(statement(std::declval<QueryExecutor &>()))
{
    gate_.enter(currentOwner());
    // Declared outside the try, so it runs after the catch block: noteFailure() still holds the
    // gate when it changes the transaction's state.
    auto leave = qScopeGuard([this] { released(gate_.leave()); });
    try {
        QueryExecutor &executor = usableExecutor();
        // Waiting selects go before the statement, so that they read the data as it was when they
        // were asked for, not as this statement leaves it.
        runFetches(executor);
        return statement(executor);
    } catch (...) {
        noteFailure(std::current_exception());
        throw;
    }
}

bool AppDatabase::post(std::function<void()> task, Turn turn)
{
    // A plain job acts for the worker thread; it waits in the queue, rather than blocking the
    // worker, while a session's transaction is open.
    return worker_.post(
        std::move(task), [this] { return gate_.isFreeFor(currentOwner()); }, turn);
}

// Two jobs are posted: one sends the reads that are due, the other is ready only when the gate is
// free and no read expected for `watcher` is still unanswered. The worker is thus not blocked
// while answers are on their way. The result tells whether the second job was taken.
bool AppDatabase::postWatched(std::function<void()> task, const void *watcher)
{
    if (!readAhead_->isActive())
        return post(std::move(task), Turn::reRead);
    post([this] { sendDueReadsNow(); }, Turn::reRead);
    return worker_.post(
        std::move(task),
        [this, watcher] { return gate_.isFreeFor(currentOwner()) && !awaitsReadsOf(watcher); },
        Turn::reRead);
}

void AppDatabase::sendDueReadsNow()
{
    try {
        onExecutor([this](QueryExecutor &executor) {
            // Not in the middle of a transaction: there the reads go with the outermost commit
            // (commitTransaction).
            if (depth_ != 0)
                return;
            sendReadsAhead(executor, {});
            executor.sendReadsAheadNow();
        });
    } catch (const std::exception &) {
        // The runs that wanted them ask for themselves.
    }
}

// True while at least one read expected for `watcher` is unanswered; with none expected it is
// false and the job need not wait.
bool AppDatabase::awaitsReadsOf(const void *watcher)
{
    const QList<SqlStatement> reads = readAhead_->expected(watcher);
    return std::any_of(reads.cbegin(), reads.cend(),
        [this](const SqlStatement &read) { return executor_->awaitsAnswerTo(read); });
}

// A transaction that spanned jobs may have ended: jobs waiting for the gate can run now.
void AppDatabase::released(bool last)
{
    if (last)
        worker_.wake();
}

// The empty statement is enough: onExecutor() opens the database and runs the waiting selects on
// the way, which is what FetchedRows::get() counts on.
void AppDatabase::ensureOpen()
{
    onExecutor([](QueryExecutor &) { });
}

QueryExecutor &AppDatabase::usableExecutor()
{
    if (QThread::currentThread() == forbiddenThread_.load())
        throw DatabaseError(QStringLiteral("No SQL may run on the UI thread; post it with run()."));
    if (closed_)
        throw DatabaseError(QStringLiteral("The database is closed."));
    // With the transaction gone, SQLite would commit a further write by itself. Statements are
    // refused until the outermost level ends; commit and rollback reach executor_ without passing
    // here.
    if (depth_ > 0 && transactionLost_)
        throwTransactionLost("The transaction was rolled back after an error and can only end now.");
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
        // Errors that leave the transaction standing change nothing here: the caller may handle
        // them and go on. Outside a transaction there is nothing to mark.
        if (e.transactionLost() && depth_ > 0)
            transactionLost_ = true;
    } catch (const TransactionLostException &e) {
        if (depth_ > 0) {
            transactionLost_ = true;
            lostReason_ = e.message();
        }
    } catch (...) { }
}

// The person reads why the transaction ended when the stop that ended it had a sentence;
// otherwise this is a fault of the program, which goes on after a failure it did not handle.
void AppDatabase::throwTransactionLost(const char *what) const
{
    if (!lostReason_.isEmpty())
        throw TransactionLostException(lostReason_);
    throw DatabaseError(QString::fromUtf8(what));
}

// Hands the executor the reads that are due, before the caller sends its own statement. With
// `updates`, the reads those changes touch are made due first, so they go along with the write
// instead of being asked for after its notice.
void AppDatabase::sendReadsAhead(QueryExecutor &executor, const TableUpdates &updates)
{
    if (!readAhead_->isActive())
        return;
    if (!updates.isEmpty())
        readAhead_->dueOnChange(widenUpdates(updates));
    if (QList<SqlStatement> reads = readAhead_->take(); !reads.isEmpty())
        executor.readAhead(reads);
}

// Matters only while the executor holds a host's turn. A read then passes if the transaction was
// opened to run again and nothing was written since: with writesBeforeOpening_ at 7, reads pass
// while writesSent_ is 7 and are refused once a write makes it 8.
void AppDatabase::readInsideRefused() const
{
    if (depth_ == 0 || !executor_->holdsAHostsTurn())
        return;
    if (readsBeforeOpening_ && writesSent_ == writesBeforeOpening_)
        return;
    throw DatabaseError(readsBeforeOpening_
            ? QStringLiteral(
                "A transaction read after its first write, while the host's turn was held.")
            : QStringLiteral("A transaction that reads must be one that may run again, so that it "
                             "reads before it holds the host's turn."));
}

SqlResult AppDatabase::select(const QString &sql, const SqlArgs &args)
{
    // Selects started before are answered with this one.
    if (inTransaction() && !fetches_.isEmpty())
        return fetch({sql, args}).get();
    return onExecutor([&](QueryExecutor &executor) {
        readInsideRefused();
        // Inside a transaction a read is neither recorded for reading ahead nor joined by reads
        // that are due.
        if (depth_ == 0 && readAhead_->isActive()) {
            ReadRecorder::record(*this, sql, args);
            sendReadsAhead(executor, {});
        }
        return executor.select(sql, args);
    });
}

QList<SqlResult> AppDatabase::selectTogether(const QList<SqlStatement> &reads)
{
    return onExecutor([&](QueryExecutor &executor) {
        readInsideRefused();
        if (depth_ == 0 && readAhead_->isActive()) {
            for (const SqlStatement &read : reads)
                ReadRecorder::record(*this, read.sql, read.args);
            sendReadsAhead(executor, {});
        }
        return executor.selectTogether(reads);
    });
}

// The tables are reported after the gate is left and only when the insert succeeded; one that
// throws announces nothing. Inside a transaction report() merely adds them to the current level.
qint64 AppDatabase::insertReturningId(
    const QString &sql, const SqlArgs &args, const TableUpdates &updates)
{
    const qint64 id = onExecutor([&](QueryExecutor &executor) {
        if (depth_ == 0)
            sendReadsAhead(executor, updates);
        // Counted before it is sent, so a write that fails counts too, and a later read in the
        // transaction is judged as coming after a write.
        ++writesSent_;
        return executor.insert(sql, args);
    });
    report(updates);
    return id;
}

// Returns without the number itself: the state holds a LaterNumber and a way to wait for it. The
// write's place in writesSent_ is kept so that isLastInsertPending() can tell whether another
// write followed.
WriteAnswer AppDatabase::write(
    const QString &sql, const SqlArgs &args, Answer answer, const TableUpdates &updates)
{
    auto state = std::make_shared<WriteAnswer::State>();
    state->isInsert = answer == Answer::newId;
    state->answer = onExecutor([&](QueryExecutor &executor) {
        if (depth_ == 0)
            sendReadsAhead(executor, updates);
        QueryExecutor::LaterNumber later = executor.writeLater(sql, args, state->isInsert);
        state->writeNumber = ++writesSent_;
        return later;
    });
    // The answer may outlive the database, so it holds a QPointer, which turns null when the
    // database is destroyed; waiting then throws instead of using a dead object.
    state->awaitWrites = [database = QPointer<AppDatabase>(this)] {
        if (!database)
            throw DatabaseError(QStringLiteral("The database is closed."));
        database->onExecutor([](QueryExecutor &executor) { executor.awaitWrites(); });
    };
    report(updates);
    return WriteAnswer(std::move(state));
}

// An insert numbered 12 qualifies while writesSent_ is still 12. The next write of any sort makes
// it 13, and the insert is no longer the last one, even if its id is still unknown.
bool AppDatabase::isLastInsertPending(const WriteAnswer &insert) const
{
    return inTransaction() && insert.state_->isInsert && insert.state_->writeNumber == writesSent_
        && !insert.isKnown();
}

// Inside a transaction the select is only queued and goes out with the next statement, commit or
// get(), together with others waiting. Outside one it runs now, but a failure is still kept for
// get(), so callers meet errors in the same place either way.
FetchedRows AppDatabase::fetch(const SqlStatement &read)
{
    auto state = std::make_shared<FetchedRows::State>();
    state->read = read;
    if (inTransaction()) {
        readInsideRefused();
        fetches_.append(state);
        return FetchedRows(std::move(state), *this);
    }
    try {
        state->rows = select(read.sql, read.args);
    } catch (...) {
        state->failure = std::current_exception();
    }
    state->ran = true;
    return FetchedRows(std::move(state), *this);
}

// Throws nothing of a failed read: each failure is stored in the state of its own select, so the
// statement that happened to carry the selects is not blamed for them.
void AppDatabase::runFetches(QueryExecutor &executor) noexcept
{
    if (fetches_.isEmpty())
        return;
    const QList<std::shared_ptr<FetchedRows::State>> due = std::exchange(fetches_, {});
    QList<SqlStatement> reads;
    for (const auto &fetch : due)
        reads.append(fetch->read);
    try {
        const QList<SqlResult> rows = executor.selectTogether(reads);
        for (qsizetype i = 0; i < due.size(); ++i)
            due.at(i)->rows = rows.at(i);
    } catch (...) {
        // Some read failed: each is asked alone, so that each keeps its own rows or failure.
        noteFailure(std::current_exception());
        for (const auto &fetch : due) {
            try {
                // A read sent after the loss would run outside the transaction it was asked in, so
                // the remaining selects get the loss as their failure.
                if (transactionLost_)
                    throwTransactionLost("The transaction was rolled back after an error.");
                fetch->rows = executor.select(fetch->read.sql, fetch->read.args);
            } catch (...) {
                noteFailure(std::current_exception());
                fetch->failure = std::current_exception();
            }
        }
    }
    // Set for rows and failures alike; get() looks at `ran` first and at the failure after it.
    for (const auto &fetch : due)
        fetch->ran = true;
}

// What waits here belongs to the level being rolled back, since beginTransaction() ran the selects
// of the enclosing one. Handles may still be held, so each state is given a failure for get() to
// throw.
void AppDatabase::dropFetches() noexcept
{
    for (const auto &fetch : std::exchange(fetches_, {})) {
        fetch->failure = std::make_exception_ptr(DatabaseError(
            QStringLiteral("A select was read after its transaction rolled back unrun.")));
        fetch->ran = true;
    }
}

// A kept failure is thrown again at each call. The reference points into the shared state and
// lives as long as a handle holds it.
const SqlResult &FetchedRows::get() const
{
    if (!state_->ran)
        db_->ensureOpen(); // runs the selects started before, this one among them
    if (!state_->ran)
        throw DatabaseError(QStringLiteral("A select was read before it could run."));
    if (state_->failure)
        std::rethrow_exception(state_->failure);
    return *state_->rows;
}

qint64 AppDatabase::updateReturningCount(
    const QString &sql, const SqlArgs &args, const TableUpdates &updates)
{
    const qint64 count = onExecutor([&](QueryExecutor &executor) {
        if (depth_ == 0)
            sendReadsAhead(executor, updates);
        ++writesSent_;
        return executor.update(sql, args);
    });
    report(updates);
    return count;
}

void AppDatabase::writeUnanswered(
    const QString &sql, const SqlArgs &args, const TableUpdates &updates)
{
    onExecutor([&](QueryExecutor &executor) {
        if (depth_ == 0)
            sendReadsAhead(executor, updates);
        ++writesSent_;
        executor.writeUnanswered(sql, args);
    });
    report(updates);
}

// A batch counts as one write, however many statements it has. An empty one returns before the
// gate, so it does not send waiting selects either.
void AppDatabase::writeBatch(const WriteBatch &batch)
{
    if (batch.isEmpty())
        return;
    onExecutor([&](QueryExecutor &executor) {
        if (depth_ == 0)
            sendReadsAhead(executor, batch.updates());
        ++writesSent_;
        executor.writeBatch(batch.statements());
    });
    report(batch.updates());
}

// In an open transaction the executor is first offered the batch as a level of its own, depth_ +
// 1. If it declines, or no transaction is open, a nested transaction does the work. A failure
// there is rolled back, logged and not passed on, so the caller cannot tell from the return that
// nothing was kept.
void AppDatabase::writeBatchOrNone(const WriteBatch &batch)
{
    if (batch.isEmpty())
        return;
    const bool sent = onExecutor([&](QueryExecutor &executor) {
        ++writesSent_;
        return depth_ > 0 && executor.writeBatchOrNoneUnanswered(batch.statements(), depth_ + 1);
    });
    if (sent) {
        report(batch.updates());
        return;
    }
    try {
        transaction([&] { writeBatch(batch); });
    } catch (const std::exception &e) {
        // Here the enclosing transaction is gone too, not just the batch, so the caller has to
        // hear of it.
        if (const auto *sql = dynamic_cast<const SqlError *>(&e); sql && sql->transactionLost())
            throw;
        qCWarning(lcDatabase, "Writes that go all or none failed; none was kept: %s",
            qUtf8Printable(loggedFailure(e)));
    }
}

// Reports no tables, and neither do executeBatch() and executeEach(): watchers hear of such a
// change only through markTablesUpdated(), notifyUpdates() or markAllTablesUpdated().
void AppDatabase::execute(const QString &sql, const SqlArgs &args)
{
    onExecutor([&](QueryExecutor &executor) {
        ++writesSent_;
        executor.execute(sql, args);
    });
}

void AppDatabase::executeBatch(const QStringList &statements)
{
    onExecutor([&](QueryExecutor &executor) {
        ++writesSent_;
        executor.executeBatch(statements);
    });
}

void AppDatabase::executeEach(const QString &sql, const QList<SqlArgs> &argsList)
{
    onExecutor([&](QueryExecutor &executor) {
        ++writesSent_;
        executor.executeEach(sql, argsList);
    });
}

std::unique_ptr<AppDatabase> AppDatabase::forScratchFile(const QString &path)
{
    return std::make_unique<AppDatabase>(SqliteExecutor::scratch(path));
}

bool AppDatabase::replacesItsFile() const
{
    return executor_->replacesItsFile();
}

// The gate is held from before `prepare` until the file is replaced, so no other owner can write
// in between and lose its change. If `prepare` throws, the file stays as it is.
void AppDatabase::replaceFileWith(const QString &path, const std::function<void()> &prepare)
{
    onExecutor([&](QueryExecutor &executor) {
        if (depth_ > 0)
            throw DatabaseError(
                QStringLiteral("The database file cannot be replaced inside a transaction."));
        prepare(); // its statements enter the gate this call holds
        executor.replaceFileWith(path);
    });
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

std::optional<UnknownChange> AppDatabase::settleUnknownChange()
{
    return onExecutor([&](QueryExecutor &executor) {
        if (depth_ > 0)
            throw DatabaseError(
                QStringLiteral("An unknown change is settled outside a transaction."));
        return executor.settleUnknownChange();
    });
}

std::optional<qint64> AppDatabase::unknownChangeName()
{
    return onExecutor([](QueryExecutor &executor) { return executor.unknownChangeName(); });
}

UnknownChange AppDatabase::settleChangeNamed(qint64 name)
{
    return onExecutor([&](QueryExecutor &executor) {
        if (depth_ > 0)
            throw DatabaseError(
                QStringLiteral("An unknown change is settled outside a transaction."));
        return executor.settleChangeNamed(name);
    });
}

bool AppDatabase::inTransaction() const
{
    // Only the holder changes the depth: asked of anyone else, the gate answers first.
    return gate_.heldBy(currentOwner()) && depth_ > 0;
}

// Each level enters the gate once and keeps it; its commit or rollback leaves it once. Level 1 is
// the transaction, deeper ones are savepoints, and the returned number has to be given back to end
// the level. If opening fails, the gate is left here and there is nothing to roll back.
int AppDatabase::beginTransaction(bool runsAgain)
{
    gate_.enter(currentOwner());
    try {
        if (depth_ > 0) // what the enclosing level started reads before the savepoint opens
            runFetches(usableExecutor());
        // Only the outermost level can be opened to run again; the wish is ignored for a nested
        // one, which follows the transaction around it.
        if (runsAgain && depth_ == 0)
            usableExecutor().beginRunningAgain();
        else
            usableExecutor().begin(depth_ + 1);
    } catch (...) {
        noteFailure(std::current_exception());
        released(gate_.leave());
        throw;
    }
    // Taken once for the whole transaction; readInsideRefused() compares against it at any depth.
    if (depth_ == 0) {
        readsBeforeOpening_ = runsAgain;
        writesBeforeOpening_ = writesSent_;
    }
    ++depth_;
    pendingUpdates_.append(TableUpdates());
    return depth_;
}

// When this throws, the level is still open and the gate still held: the caller has to roll back
// that depth.
void AppDatabase::commitTransaction(int depth)
{
    if (depth != depth_)
        throw DatabaseError(QStringLiteral("Transactions must end innermost first."));
    if (transactionLost_)
        throwTransactionLost("The transaction was rolled back after an error.");
    try {
        // Selects still waiting belong to this transaction and have to read before it ends.
        runFetches(*executor_);
        if (depth == 1) // the reads its notice will cause go with it
            sendReadsAhead(*executor_, pendingUpdates_.last());
        executor_->commit(depth);
    } catch (...) {
        noteFailure(std::current_exception());
        throw;
    }
    const TableUpdates updates = pendingUpdates_.takeLast();
    --depth_;
    if (depth_ > 0) {
        // An inner commit is not final. If level 2 changed a table and level 1 then rolls back,
        // the change is gone, so the notice waits with level 1 and is dropped with it.
        pendingUpdates_.last().unite(updates);
        gate_.leave();
        return;
    }
    // The gate is left before the notice, so listeners called directly from deliver() do not keep
    // other owners waiting.
    released(gate_.leave());
    deliver(widenUpdates(updates));
}

// Ends the level whatever happens: a failed rollback is logged, and the depth, the pending notices
// and the gate are put in order all the same. The level's updates are discarded unannounced.
void AppDatabase::rollbackTransaction(int depth) noexcept
{
    Q_ASSERT(depth == depth_);
    dropFetches();
    // Once SQLite has rolled everything back, only the outermost level has anything to end.
    if (depth == 1 || !transactionLost_) {
        try {
            executor_->rollback(depth);
        } catch (const std::exception &e) {
            // The savepoint's changes could not be undone, so the levels around it must not commit
            // them; marking the transaction lost leaves rollback as the only way out.
            if (depth > 1)
                transactionLost_ = true;
            qCWarning(lcDatabase, "A rollback failed: %s", qUtf8Printable(loggedFailure(e)));
        }
    }
    pendingUpdates_.removeLast();
    if (--depth_ == 0) {
        transactionLost_ = false;
        lostReason_.clear();
    }
    released(gate_.leave());
}

// `run` counts the runs made so far. Were the limit 3, calls with 1 and 2 would return to let the
// transaction run again, and a call with 3 would throw.
void AppDatabase::runAgainAfterAChangedRead(int run)
{
    if (run >= mostRunsOnChangedReads) {
        qCWarning(lcDatabase, "A transaction was given up: what it read changed before each of "
                              "its %d runs.", run);
        throw ReadsKeptChangingError();
    }
    ++runsAgain_;
    qCInfo(lcDatabase, "A transaction runs again: what it read changed before it began.");
}

// True tells the caller to run the transaction again: the refusal rested on answers held from
// earlier, which are now forgotten. False means the refusal stands.
bool AppDatabase::refusedOnAnswersInHand(const AppException &refusal)
{
    // A stop of the link or the host is no rule's refusal: what it says holds as it is.
    if (dynamic_cast<const TransactionLostException *>(&refusal)
        || dynamic_cast<const LanException *>(&refusal))
        return false;
    if (!onExecutor([](QueryExecutor &executor) { return executor.forgetAnswersInHand(); }))
        return false;
    qCInfo(lcDatabase, "A transaction refused on answers held runs again on answers read now.");
    return true;
}

// ---- Sessions

int AppDatabase::beginSessionTransaction()
{
    return beginTransaction();
}

void AppDatabase::commitSessionTransaction(int depth)
{
    // The owner is checked before the depth, since depth_ belongs to whoever holds the gate:
    // another session's level could have the same number.
    if (!gate_.heldBy(currentOwner()) || depth != depth_)
        throw DatabaseError(QStringLiteral("This session holds no such transaction level."));
    commitTransaction(depth);
}

void AppDatabase::rollbackSessionTransaction(int depth)
{
    // Checked here because rollbackTransaction() cannot throw and only asserts its depth, which a
    // release build skips.
    if (!gate_.heldBy(currentOwner()) || depth != depth_)
        throw DatabaseError(QStringLiteral("This session holds no such transaction level."));
    rollbackTransaction(depth);
}

void AppDatabase::rollBackAllLevels() noexcept
{
    while (depth_ > 0 && gate_.heldBy(currentOwner()))
        rollbackTransaction(depth_);
}

// Run under the session's own id, because rollBackAllLevels() does nothing for an owner that does
// not hold the gate. A session without an open transaction ends without effect.
void AppDatabase::endSession(SessionId session)
{
    runAs(
        session, [this] { rollBackAllLevels(); }, this, [] { }, [](const std::exception_ptr &) { });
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

// In the caller's own transaction the updates join the innermost level and wait for the outermost
// commit; otherwise they are widened and delivered now.
void AppDatabase::report(const TableUpdates &updates)
{
    if (updates.isEmpty())
        return;
    if (gate_.heldBy(currentOwner()) && depth_ > 0) {
        pendingUpdates_.last().unite(updates);
        return;
    }
    deliver(widenUpdates(updates));
}

// Expects updates already widened by the caller. `publish` is false for changes that came from a
// peer.
void AppDatabase::deliver(const TableUpdates &widened, bool publish)
{
    if (widened.isEmpty())
        return;
    ++changesReported_;
    // The session is captured now: a queued call runs on another thread, where sessionOfThread
    // would name a different session or none.
    const auto announce = [this, widened, session = sessionOfThread] {
        emit tablesUpdated(widened);
        emit tablesUpdatedBySession(widened, session);
    };
    // Signals are emitted on this object's own thread. From elsewhere the call is queued, so a
    // writer can go on before the listeners have heard.
    if (QThread::currentThread() == thread())
        announce();
    else
        QMetaObject::invokeMethod(this, announce, Qt::QueuedConnection);
    if (publish)
        executor_->publishUpdates(widened);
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
    if (gate_.heldBy(currentOwner()) && depth_ > 0)
        throw DatabaseError(QStringLiteral("The database cannot be closed inside a transaction."));
    // Stopped before the gate is taken, so that no job of the worker is left to run on a closed
    // executor.
    worker_.stop();
    // A session whose peer never ended its transaction cannot end it any more: roll it back.
    const ConnectionGate::Owner holder = gate_.holder();
    // The top bit tells a session from a thread. Only the holder may roll back, so this thread
    // acts as that session for a moment; a thread that holds the gate is waited for below instead.
    if (holder & sessionBit) {
        SessionScope scope(holder);
        rollBackAllLevels();
    }
    GateHold hold(gate_, currentOwner());
    // A second close() ends here. closed_ is set with the gate held, and usableExecutor() reads it
    // with the gate held, so a statement either finishes before the closing or is refused.
    if (closed_)
        return;
    closed_ = true;
    executor_->close();
}

// One thread at a time: a later call replaces the earlier one, and null lifts the ban, as no
// running thread compares equal to it.
void AppDatabase::forbidStatementsOn(QThread *thread)
{
    forbiddenThread_.store(thread);
}
