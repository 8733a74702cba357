#pragma once

#include "data/db/table_update.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

// Marks the statements that the calling thread prepares and runs while it lives as another
// machine's text (a LAN client's, which arrives as SQL). The connection then lets them read
// and write the rows of the shop's own tables and nothing more: no write to a table of
// SQLite's own (sqlite_schema, sqlite_sequence, …), no other database file
// (ATTACH, DETACH, VACUUM and VACUUM INTO, which attach one), no schema change of any kind
// (the host alone migrates), no transaction control as text (the protocol's own controls
// open and end a client's transactions), no pragma but reading those in
// remoteReadablePragmas(), and no function but those in remoteFunctions(). A refused statement
// throws SqlError (SQLITE_AUTH, or SQLITE_ERROR "not authorized…" for a function), as any statement
// SQLite refuses does.
//
// Besides, the statements of a scope are bounded, so that a client cannot hold the one
// connection the host's own till sells on: a text longer than `maxSqlBytes` (in UTF-8) is
// refused before SQLite reads it; together they run for at most `timeBudget` (counted from
// the scope's start, preparing included), stop as soon as `stop` is set (their client went
// away or withdrew the request), build no value longer than `maxValueBytes` and collect rows
// worth at most `maxResultBytes` (each value counted as its bytes plus a fixed overhead,
// about what it takes on the wire, so the rows are measured while they are read rather than
// after). A statement stopped so throws SqlError (SQLITE_INTERRUPT, or SQLITE_TOOBIG for a
// size) and the scope tells why (stopReason).
//
// The mark is per thread: the host's own statements, on the same connection and worker,
// are never limited by it. Scopes nest; the innermost one's limits apply.
struct RemoteStatementLimits
{
    std::chrono::milliseconds timeBudget = std::chrono::seconds(5);
    qint64 maxValueBytes = 32 * 1024 * 1024;
    qint64 maxResultBytes = 32 * 1024 * 1024;
    std::shared_ptr<const std::atomic<bool>> stop;
    // The stores' longest statements are a few kilobytes; SQLite reads a text of megabytes
    // for seconds, partly where nothing can interrupt it.
    qint64 maxSqlBytes = 1024 * 1024;
    // The machine that sent the statements, as the host's log names it.
    QString source;
};

class RemoteStatementScope
{
public:
    using Limits = RemoteStatementLimits;
    enum class StopReason { none, timeBudget, stopped, valueSize, resultSize, textLength };

    explicit RemoteStatementScope(Limits limits = {});
    ~RemoteStatementScope();
    RemoteStatementScope(const RemoteStatementScope &) = delete;
    RemoteStatementScope &operator=(const RemoteStatementScope &) = delete;

    // Whether the calling thread is inside a scope.
    static bool active();
    // The calling thread's innermost scope, or null.
    static RemoteStatementScope *current();

    const Limits &limits() const { return limits_; }
    // Why a statement of this scope was stopped; none while none was.
    StopReason stopReason() const { return stopReason_; }
    // When its time budget ends, and how long it has run.
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }
    std::chrono::milliseconds elapsed() const;

    // For the connection, while it runs a statement of this scope: whether to interrupt it
    // now (time spent or stop set), noting why.
    bool shouldInterrupt();
    // Counts one collected row (its values' sizes in bytes, text in UTF-8); false once the
    // rows of this scope are over the limit, noting why.
    bool acceptRow(qint64 valueBytes, int valueCount);
    // Notes that SQLite refused a value over maxValueBytes.
    void noteValueTooLarge() { stopReason_ = StopReason::valueSize; }
    // Refuses a text over maxSqlBytes before it is prepared: throws SqlError (SQLITE_TOOBIG),
    // noting why.
    void checkTextLength(qint64 utf8Bytes);

    // The tables that the scope's statements which ran to their end wrote, with the kind of
    // each write (SQLite's own reading of each text: what it inserts into, updates or deletes
    // from), so that the host can report another machine's writes as its own changes.
    void noteWrites(const TableUpdates &writes) { writes_.unite(writes); }
    // Those noted so far, leaving none.
    TableUpdates takeWrites() { return std::exchange(writes_, {}); }

private:
    Limits limits_;
    std::chrono::steady_clock::time_point deadline_;
    qint64 resultBytes_ = 0;
    StopReason stopReason_ = StopReason::none;
    TableUpdates writes_;
    RemoteStatementScope *outer_;
};

// The functions a remote statement may call, by lower-case name: an allow-list, so that a
// function this program does not use is refused even when a later SQLite adds it.
const QSet<QByteArray> &remoteFunctions();

// The pragmas a remote statement may read (never set), by name: those a paired machine's
// screens need.
const QStringList &remoteReadablePragmas();

// The connection's authorizer verdict for one action of a statement being prepared (or
// run, for what SQLite prepares inside it) inside a scope: SQLITE_OK or SQLITE_DENY. The
// arguments are those of sqlite3_set_authorizer's callback.
int remoteStatementVerdict(int action, const char *arg1, const char *arg2);
