#pragma once

#include "data/db/query_executor.h"
#include "data/db/remote_statement_scope.h"
#include "lan/lan_value.h"

// The host's side of statement and batch requests, on whichever executor the request's
// turn gives. Throws ProtocolError for a malformed payload and whatever the executor throws.
// The client's texts run inside a RemoteStatementScope with `limits`: every text a client
// sends reaches the connection only through these two functions.
//
// A request stopped by its limits throws instead of SQLite's error: AppException
// overTimeText() for the time budget, AppException tooLongText() for a text over its length,
// RemoteDatabaseError tooLargeText() for a value or an answer over its size, RemoteCancelled
// when its stop flag was set (the client went away or withdrew it). When the stop rolled back
// the open transaction, the sentence comes as a TransactionLostException instead. Each stop
// by a limit writes one line to the LAN log: the machine, the limit, how long it ran.

namespace remote {

// [3, method, sql, [arguments], executor] → null, [10, n] or rows; a check
// [3, 4, sql, [arguments], digest, executor] → null, or ReadChangedError.
LanValue runStatement(QueryExecutor &target, const LanValue::List &payload,
    const RemoteStatementScope::Limits &limits = {});
// [4, [sql texts], [index, arguments…]…, executor] → null.
LanValue runBatch(QueryExecutor &target, const LanValue::List &payload,
    const RemoteStatementScope::Limits &limits = {});

// The sentences a client's user reads when the host stopped a request.
QString tooLargeText();
QString tooLongText();
QString overTimeText(std::chrono::milliseconds budget);

// A paired machine as the host's log names it.
QString machineName(const QString &name);

} // namespace remote
