#pragma once

#include "data/db/link_lost.h"
#include "data/db/sql_value.h"
#include "data/db/table_update.h"
#include "lan/lan_value.h"

#include <exception>

// The database's remote protocol: each message is one list. [0, id, payload] is a request,
// [1, id, result] its answer, [2, id, error text, stack or null] its failure and [3, id] its
// cancellation. Requests run statements ([3, …]), batches ([4, …]), executor controls
// ([5, …]) and the opening check ([6, …]); notices ([8, …]) tell of changed tables.
// A begin, [5, 0, parent, name], may carry the name the client gives the new executor, which
// it then uses at once, without waiting for the answer; without a name, the host numbers it
// and answers the number. A commit, [5, 1, executor, failures], may carry how many failed
// requests of that executor the client has read: the host refuses it when more failed. An
// end-or-undo, [5, 5, executor, failures], ends a savepoint either way: it is released when
// no more of its requests failed, else rolled back, and then answered with a failure (which is
// not one of the outer level's), so that a client can send it without waiting when its
// caller keeps all of the savepoint's writes or none.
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
    serverInfo = 13
};
enum Method : int { noResult = 0, changes = 1, insertId = 2, rows = 3 };
enum Control : int {
    begin = 0,
    commit = 1,
    rollback = 2,
    startExclusive = 3,
    endExclusive = 4,
    endOrUndo = 5
};
enum ResultTag : int { number = 10, rowSet = 11 };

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
