#pragma once

#include "data/db/query_executor.h"

#include <memory>

// An executor that sends every call through the remote protocol's messages, encoded and
// decoded as on the wire, to a host side in the same process that runs it on `local`. It
// proves that what the data layer asks of its executor survives the trip to a LAN host;
// the data-layer tests run through it as well as on the plain file.
// `schemaVersion` is the version the local file is brought to, which the client side checks.
std::unique_ptr<QueryExecutor> makeLoopbackExecutor(
    std::unique_ptr<QueryExecutor> local, int schemaVersion);
