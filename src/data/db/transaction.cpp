/*
 * Ties a database transaction to an object's lifetime, keeping the depth from its beginning to
 * name it when it ends.
 */
#include "data/db/transaction.h"

#include "data/db/app_database.h"

Transaction::Transaction(AppDatabase &db)
    : db_(db)
    , depth_(db.beginTransaction())
{ }

Transaction::Transaction(AppDatabase &db, RunsAgain)
    : db_(db)
    , depth_(db.beginTransaction(true))
{ }

Transaction::~Transaction()
{
    if (!done_)
        db_.rollbackTransaction(depth_);
}

void Transaction::commit()
{
    db_.commitTransaction(depth_);
    // Reached only if the commit did not throw; otherwise the destructor still rolls back.
    done_ = true;
}
