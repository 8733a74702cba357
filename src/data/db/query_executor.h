#pragma once

#include "data/db/database_error.h"
#include "data/db/sql_value.h"
#include "data/db/table_update.h"
#include "data/db/unknown_change.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The one seam through which every statement of the shop database passes. The local form
// runs it on an SQLite file (SqliteExecutor); a LAN client's form sends each call, as SQL
// text and bound values, to the host, which runs it on its own local executor. Arguments
// and results carry only NULL, integers, doubles, texts and blobs, so every call can be
// encoded as one request and one reply.
//
// An executor is not thread-safe: AppDatabase serialises the calls and decides which
// caller owns an open transaction. Statements use positional parameters ?1 … ?n, bound to
// `args` in order; a statement text holds exactly one statement.
class QueryExecutor
{
public:
    virtual ~QueryExecutor() = default;

    // Makes the database usable at the current schema version: the first call opens the
    // file and creates or upgrades its schema. A failure throws and leaves the executor
    // unopened, so the next call tries again. Throws once closed.
    virtual void ensureOpen() = 0;

    // The rows of a query: the result-column names and each row's values.
    virtual SqlResult select(const QString &sql, const SqlArgs &args) = 0;

    // The rows of several selects, in order, as select() gives each. An executor whose every
    // answer crosses a network sends them all before it waits for the first, so that reads
    // a caller needs together cost one crossing. Throws the first failure; none of the rows
    // are returned then.
    virtual QList<SqlResult> selectTogether(const QList<SqlStatement> &reads)
    {
        QList<SqlResult> results;
        results.reserve(reads.size());
        for (const SqlStatement &read : reads)
            results.append(select(read.sql, read.args));
        return results;
    }

    // Runs an INSERT; returns the id of the row it inserted last.
    virtual qint64 insert(const QString &sql, const SqlArgs &args) = 0;

    // Runs an UPDATE or DELETE; returns the number of rows it changed.
    virtual qint64 update(const QString &sql, const SqlArgs &args) = 0;

    // Runs a statement and discards any rows it gives.
    virtual void execute(const QString &sql, const SqlArgs &args) = 0;

    // Runs an INSERT, UPDATE or DELETE whose result its caller does not read. Inside a
    // transaction an executor may send it on without waiting for it to finish: its failure
    // is then thrown by a later call of the same transaction (at the latest its commit), which
    // rolls the transaction back like any failure in it.
    virtual void writeUnanswered(const QString &sql, const SqlArgs &args) { update(sql, args); }

    // What a write answers (a new row's id, or the number of rows it changed) as far as it
    // is known: none until its answer has come.
    using LaterNumber = std::function<std::optional<qint64>()>;
    // Runs an INSERT (`returnsId`: its answer is the new row's id) or an UPDATE or DELETE (the
    // number of rows changed) whose answer its caller may read later, or never. Inside a
    // transaction an executor may send it on without waiting, as writeUnanswered, and learn
    // the answer when it next waits for one (awaitWrites at the latest).
    virtual LaterNumber writeLater(const QString &sql, const SqlArgs &args, bool returnsId)
    {
        const qint64 answer = returnsId ? insert(sql, args) : update(sql, args);
        return [answer] { return std::optional<qint64>(answer); };
    }
    // Waits for the answers of the writes sent without waiting, and throws the first failure
    // among them as the next call that waits would.
    virtual void awaitWrites() { }

    // Runs INSERT, UPDATE and DELETE statements, each with its arguments, in order, as
    // writeUnanswered runs one: their results are not read, and inside a transaction an
    // executor may send them all on at once without waiting; outside one it waits. Stops at
    // the first failure; the writes before it stay, as separate calls would leave them, so a
    // caller that needs all or none runs it inside a transaction (or a savepoint).
    virtual void writeBatch(const QList<SqlStatement> &writes)
    {
        for (const SqlStatement &write : writes)
            execute(write.sql, write.args);
    }

    // For an executor whose every answer crosses a network: writes `writes` in a savepoint of
    // their own at `depth` (one level below the transaction open now), sending its opening, the
    // writes and its end without waiting; the other side keeps all of them or, when one fails,
    // none, and that failure is not the transaction's (it is logged when its answer is read).
    // Returns false, doing nothing, where the executor does not do this: the database then
    // runs them in a savepoint itself.
    virtual bool writeBatchOrNoneUnanswered(const QList<SqlStatement> &writes, int depth)
    {
        Q_UNUSED(writes)
        Q_UNUSED(depth)
        return false;
    }

    // Selects that watched queries will soon make outside any transaction. An executor whose
    // every answer crosses a network may send them right behind its next statement outside a
    // transaction (or its outermost commit), without waiting, and answer the equal select()
    // calls that follow from what they read, as long as nothing was written, and no change
    // reported by another machine came, in between. The local executor ignores them.
    virtual void readAhead(const QList<SqlStatement> &reads) { Q_UNUSED(reads) }
    // Whether readAhead() does anything: when not, nobody needs to learn what to read ahead.
    virtual bool readsAhead() const { return false; }
    // Sends the selects given to readAhead() now, outside a transaction, without waiting.
    virtual void sendReadsAheadNow() { }
    // Whether a select equal to `read` was sent ahead and its answer has not come yet.
    virtual bool awaitsAnswerTo(const SqlStatement &read) const
    {
        Q_UNUSED(read)
        return false;
    }
    // Called, on any thread, whenever the answer of a select sent ahead comes.
    virtual void setAnswerSink(std::function<void()> sink) { Q_UNUSED(sink) }

    // Runs statements without arguments one after another; stops at the first failure.
    virtual void executeBatch(const QStringList &statements) = 0;

    // Runs one statement once per entry of `argsList`, in order, discarding any rows; stops
    // at the first failure (the runs before it stay, as separate calls would leave them).
    // For loading many rows into one table: a local executor prepares the text once.
    virtual void executeEach(const QString &sql, const QList<SqlArgs> &argsList)
    {
        for (const SqlArgs &args : argsList)
            execute(sql, args);
    }

    // Transaction control by nesting depth: depth 1 is the outermost transaction, a deeper
    // one is a savepoint inside it. Calls nest strictly: commit or roll back the deepest
    // level first. A rollback of a level that SQLite already rolled back throws SqlError
    // with transactionLost, and changes nothing.
    virtual void begin(int depth) = 0;
    // As begin(1), for a transaction that its caller runs again from its start when it fails
    // with ReadChangedError (AppDatabase::transaction): over the LAN it may read before it
    // opens at the host.
    virtual void beginRunningAgain() { begin(1); }
    // Whether a transaction opened here holds another machine's one write turn from its first
    // write until it ends (a LAN client's): a read after that write would hold that machine's
    // till while its answer crosses the link, so the database refuses it.
    virtual bool holdsAHostsTurn() const { return false; }
    // Whether the last transaction run again from its start took any of its reads from answers
    // this side already held rather than asking for them (a LAN client's); those are then
    // forgotten, so that its next run reads anew. A transaction refused on such answers is run
    // once more so: a refusal must rest on what the database holds now.
    virtual bool forgetAnswersInHand() { return false; }
    virtual void commit(int depth) = 0;
    virtual void rollback(int depth) = 0;

    // Whether the database is a file of this machine that replaceFileWith can swap: not
    // across a network.
    virtual bool replacesItsFile() const { return false; }
    // Puts the SQLite file at `path` (in the same file system) in the place of the database's
    // file, durably, outside a transaction: the connection closes, the file takes the name,
    // and the next call opens it as any file of the schema is opened. Throws when it cannot,
    // with the database's file unchanged (and `path` left where it was).
    virtual void replaceFileWith(const QString &path);

    // Ends the connection. Every later call throws DatabaseError.
    virtual void close() = 0;

    // For an executor whose database other machines share: `sink` receives the changes they
    // report, which the database then passes to its watched queries without sending them
    // back. A local executor has no such changes.
    virtual void setPeerUpdateSink(std::function<void(const TableUpdates &)> sink) { Q_UNUSED(sink) }
    // Changes this database reported, after its own watched queries were told; an executor
    // whose database other machines share passes them on. May be called from any thread.
    virtual void publishUpdates(const TableUpdates &updates) { Q_UNUSED(updates) }
    // What became of the last change whose outcome could not be told when it ran, asked of the
    // host anew; none when no such change waits. A local database never has one.
    virtual std::optional<UnknownChange> settleUnknownChange() { return std::nullopt; }
    // The name the host knows the last change told as not known by, when the host answers
    // what became of it: kept, it can be asked about later, by this machine's next run too.
    virtual std::optional<qint64> unknownChangeName() const { return std::nullopt; }
    // What became of change `name` (an unknownChangeName), asked of the host once a link is
    // there; not known when none answers. Settled, it no longer waits (settleUnknownChange).
    virtual UnknownChange settleChangeNamed(qint64 name)
    {
        Q_UNUSED(name)
        return {};
    }
};

inline void QueryExecutor::replaceFileWith(const QString &)
{
    throw DatabaseError(QStringLiteral("This database has no file of its own to replace."));
}
