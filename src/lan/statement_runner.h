#pragma once

#include "data/db/query_executor.h"
#include "lan/lan_value.h"

// The host's side of statement and batch requests, on whichever executor the request's
// turn gives. Throws ProtocolError for a malformed payload and whatever the executor throws.
// The client's texts run inside a RemoteStatementScope: every text a client sends reaches
// the connection only through these two functions.
namespace remote {

// [3, method, sql, [arguments], executor] → null, [10, n] or rows.
LanValue runStatement(QueryExecutor &target, const LanValue::List &payload);
// [4, [sql texts], [index, arguments…]…, executor] → null.
LanValue runBatch(QueryExecutor &target, const LanValue::List &payload);

} // namespace remote
