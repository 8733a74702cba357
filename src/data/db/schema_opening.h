#pragma once

#include "data/db/schema_plan.h"

class SqliteConnection;

// Brings the file of an open connection to `plan.version` and prepares the connection for
// use. A file of version 0 gets the create statements, an older one the upgrade statements
// from its version; the statements and the new stored version commit as one transaction,
// so a failure leaves the file at its old version and the next opening starts over.
// Then foreign keys are switched on and the journal set to WAL, at every opening.
// A file of a newer version than the plan is refused with an AppException and not written.
void openSchema(SqliteConnection &connection, const SchemaPlan &plan);
