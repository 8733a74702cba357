#include "data/db/remote_statement_scope.h"

#include <sqlite3.h>

#include <QByteArray>

namespace {

thread_local int scopeDepth = 0;

bool readablePragma(const char *name, const char *value)
{
    // A value (or a table-valued pragma's argument) sets something or reaches beyond the
    // plain reading of the named pragma.
    if (!name || value)
        return false;
    return remoteReadablePragmas().contains(QString::fromUtf8(name).toLower());
}

} // namespace

RemoteStatementScope::RemoteStatementScope()
{
    ++scopeDepth;
}

RemoteStatementScope::~RemoteStatementScope()
{
    --scopeDepth;
}

bool RemoteStatementScope::active()
{
    return scopeDepth > 0;
}

const QStringList &remoteReadablePragmas()
{
    // user_version: a client checks the host's schema version when it connects. The restore
    // reads the other three (it runs on the host, and through the LAN loopback in the data
    // tests): temp_store before it tunes the connection (which it may not set here),
    // foreign_key_check on the rows it wrote, database_list for the file's name in its
    // full-disk sentence.
    static const QStringList names {QStringLiteral("user_version"),
        QStringLiteral("temp_store"), QStringLiteral("foreign_key_check"),
        QStringLiteral("database_list")};
    return names;
}

int remoteStatementVerdict(int action, const char *arg1, const char *arg2)
{
    switch (action) {
    // The rows of the shop's tables, read and written.
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // The function's name is the second argument.
        return qstricmp(arg2, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
        return readablePragma(arg1, arg2) ? SQLITE_OK : SQLITE_DENY;
    default:
        // ATTACH and DETACH (VACUUM attaches its target), every CREATE, DROP and ALTER,
        // REINDEX, ANALYZE, virtual tables, and whatever later SQLite versions add. Also
        // BEGIN, COMMIT, ROLLBACK and savepoints as text: a client's transactions are the
        // protocol's, which the host opens and ends itself; text could end the host's own
        // or leave one open under it.
        return SQLITE_DENY;
    }
}
