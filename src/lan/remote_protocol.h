#pragma once

#include "data/db/link_lost.h"
#include "data/db/sql_value.h"
#include "data/db/table_update.h"
#include "lan/lan_value.h"

#include <exception>

// The database's remote protocol: each message is one list. [0, id, payload] is a request,
// [1, id, result] its answer, [2, id, error text, stack or null] its failure and [3, id] its
// cancellation. Requests run statements ([3, …]), batches ([4, …]), executor controls
// ([5, …]) and the opening check ([6, …]); notices ([8, …]) tell of changed tables. The
// host's first message, its server information [13, "sqlite"], may list the faster forms of
// the executor controls it takes and the questions it answers (ClientControls below says
// which a client sends where).
namespace remote {

enum Envelope : int { request = 0, success = 1, failure = 2, cancelled = 3 };
enum Request : int {
    statement = 3,
    batch = 4,
    control = 5,
    open = 6,
    runOpening = 7,
    notice = 8,
    cancel = 12,
    serverInfo = 13,
    outcome = 14
};
enum Method : int { noResult = 0, changes = 1, insertId = 2, rows = 3, checkedRows = 4 };
enum Control : int {
    begin = 0,
    commit = 1,
    rollback = 2,
    startExclusive = 3,
    endExclusive = 4,
    endOrUndo = 5
};
enum ResultTag : int { number = 10, rowSet = 11 };

// The executor controls a client sends, all built here, so that which form goes to which host
// is decided in one place.
//
// The written forms, which every host takes:
//   begin    [5, 0, parent]     answered with the host's number for the new level
//   commit   [5, 1, executor]
//   rollback [5, 2, executor]
// The faster forms, sent only to a host whose server information lists `fasterControls`:
//   begin       [5, 0, parent, name]     the client names the level and uses the name at once,
//                                        without waiting for the answer
//   commit      [5, 1, executor, failures read]   refused while more of the level's requests
//                                        failed than the client has read (counted below)
//   end-or-undo [5, 5, executor, failures read]   ends a savepoint either way: released when
//                                        no more of its requests failed, else rolled back and
//                                        answered with a failure (not one of the outer level's)
// With the written forms a client waits for a begin's answer before naming the level, reads
// every answer of the level before it sends the commit, and ends a savepoint as a level of
// its own.
//
// The failures a faster commit or end-or-undo counts, which both machines count alike:
//   A level's failures are the answers to its requests that are failures or cancellations,
//   whoever decided them and whenever. Its requests are those that name it: its statements,
//   batches and checks, its commit, rollback or end-or-undo, and a request refused before it
//   ran (one sent while the level was ending, a control of the wrong kind, one cancelled while
//   it waited, even for the level's opening). Its begin and anything that names another level,
//   an inner savepoint's failures among them, are not its own.
//   The host counts each where it decides it, before anything of the level can run after it:
//   on the database worker for what runs there, at once on the main thread for what it answers
//   without running. It refuses a commit (and undoes the savepoint of an end-or-undo) when it
//   counted more than the number carried; when a check of that transaction failed, the refused
//   commit also rolls it back there and then (its client can only roll it back and run it
//   again), and the client's rollback is answered as done.
//   The client carries the failures of that level it has thrown to the level's caller (a
//   call that waits for several answers together tells all their failures with its first; a
//   check's failure is never counted, so no commit passes it). Each of them the host counted,
//   so the commit passes exactly when the caller was told every failure the level had: one
//   still on its way, kept for later, or read behind another failure thrown before the call's
//   own answers, stops it, and the caller rolls back. A failure that ended the whole
//   transaction ends every level at the host as well, whatever the counts.
// The checked reads, sent only to a host that lists `checkedReads` as well as the faster forms:
//   check  [3, 4, sql, [arguments], digest, executor]   runs the select inside the level and
//          answers null when its rows are the ones whose digest (answerDigest) the client
//          read before the transaction opened, else fails with ReadChangedError
// A transaction then reads before it opens at the host, and its opening carries a check of
// each read: the host's turn is held only while the transaction's statements run, never
// while an answer crosses the link.
// The question of a commit's outcome, sent only to a host that lists `commitOutcomes` as well
// as the faster forms, over a later link than the one that lost the commit's answer:
//   outcome [14, executor]   what became of the outermost transaction this machine named
//          `executor`; answered [1, [id or null…]] when it committed, with the answer of each
//          of its inserts that return an id (the statements [3, 2, …] it ran, in the order
//          they ran: null for one that failed), [0] when it was rolled back or never opened,
//          and null when the host cannot tell (so many of that machine's commits came after it
//          that it no longer remembers it). The host remembers each paired machine's last few
//          transactions, and stores a record of each commit with the commit itself, so that
//          the answer outlives its restart; one still open, or still ending, is answered once
//          it has ended.
class ClientControls
{
public:
    // The written forms.
    ClientControls() = default;
    // The faster forms, with the checked reads when `checksReads` and the question of a
    // commit's outcome when `asksOutcomes`.
    static ClientControls faster(bool checksReads = false, bool asksOutcomes = false);

    bool namesLevels() const { return faster_; }
    bool endsSavepointsUnanswered() const { return faster_; }
    bool checksReads() const { return checks_; }
    bool asksOutcomes() const { return outcomes_; }

    // `name` is sent only in the faster form.
    LanValue begin(const LanValue &parent, qint64 name) const;
    // `failuresRead` is sent only in the faster form.
    LanValue commit(qint64 executor, qint64 failuresRead) const;
    LanValue rollback(qint64 executor) const;
    // Only in the faster form.
    LanValue endOrUndo(qint64 executor, qint64 failuresRead) const;
    // Only with checked reads.
    LanValue check(const SqlStatement &read, const QByteArray &digest, qint64 executor) const;
    // Only with the question of outcomes.
    LanValue outcome(qint64 executor) const;

private:
    bool faster_ = false;
    bool checks_ = false;
    bool outcomes_ = false;
};

// The names of the faster controls, of the checked reads and of the question of outcomes in
// the host's server information.
inline const QString fasterControls = QStringLiteral("named-levels");
inline const QString checkedReads = QStringLiteral("checked-reads");
inline const QString commitOutcomes = QStringLiteral("commit-outcomes");

// What a host answered to the question of a commit's outcome.
struct CommitOutcome
{
    enum class Kind { committed, notCommitted, unknown };
    Kind kind = Kind::unknown;
    QList<std::optional<qint64>> insertIds; // when committed
};
LanValue outcomeToWire(const CommitOutcome &outcome);
CommitOutcome outcomeFromWire(const LanValue &answer);

// The server information: [13, "sqlite"], with [list of forms] when the host takes more than
// the written ones; and the controls a client may send to the host that sent it.
LanValue serverInformation(bool takesFasterControls);
ClientControls controlsOf(const LanValue::List &serverInformation);

// The digest a checked read compares: of the answer's bytes on the wire, which both machines
// encode alike.
QByteArray answerDigest(const LanValue &rowsAnswer);

// A message that does not follow the protocol; the connection is closed on it.
class ProtocolError : public std::exception
{
public:
    const char *what() const noexcept override { return "malformed protocol message"; }
};

// A failure the host reported for one request: its text and stack text.
class RemoteDatabaseError : public DatabaseError
{
public:
    RemoteDatabaseError(const QString &text, const QString &stack)
        : DatabaseError(text), stack_(stack)
    { }
    const QString &stack() const { return stack_; }

private:
    QString stack_;
};

// The request was cancelled before the host ran it.
class RemoteCancelled : public DatabaseError
{
public:
    RemoteCancelled() : DatabaseError(QStringLiteral("The request was cancelled.")) { }
};

// The connection ended before the answer came.
LinkLost connectionClosed();

// A statement value on the wire and back. Blobs travel as bytes; on receipt a list that is
// ["bigint", decimal text] is an integer and any other list of bytes values is a blob.
LanValue toWire(const SqlValue &value);
SqlValue fromWire(const LanValue &value);
LanValue argsToWire(const SqlArgs &args);
SqlArgs argsFromWire(const LanValue &value);

// Rows as [11] or [11, n, names…, m, values row by row…], and back.
LanValue rowsToWire(const SqlResult &result);
SqlResult rowsFromWire(const LanValue &value);

// The integer of [10, n].
LanValue numberResult(qint64 n);
qint64 numberFromWire(const LanValue &value);

// A notice's payload [8, [table, kind], …] and back (kind 0 insert, 1 update, 2 delete, null
// any change).
LanValue noticeOf(const TableUpdates &updates);
TableUpdates updatesOfNotice(const LanValue::List &payload);

// The error answer to request `id` for the exception `error`. A refusal with a sentence for
// the user (and whether it ended the transaction), and an SQLite error with its codes, are
// marked in the stack text so that the client raises the same kind of failure.
LanValue errorResponse(qint64 id, const std::exception_ptr &error);
// The exception that an error answer stands for.
std::exception_ptr errorFromResponse(const LanValue::List &response);

// Checked access to the parts of a message; each throws ProtocolError on a wrong shape.
const LanValue::List &listOf(const LanValue &value, qsizetype minSize = 0);
qint64 intOf(const LanValue &value);
const QString &textOf(const LanValue &value);
// null for the root database, else an executor number.
std::optional<qint64> executorOf(const LanValue &value);

// The largest message one record can carry.
inline constexpr qsizetype maxMessageBytes = 33554432 - 17;

} // namespace remote
