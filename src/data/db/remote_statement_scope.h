#pragma once

#include <QStringList>

// Marks the statements that the calling thread prepares and runs while it lives as another
// machine's text (a LAN client's, which arrives as SQL). The connection then lets them read
// and write the rows of the shop's own tables and nothing more: no other database file
// (ATTACH, DETACH, VACUUM and VACUUM INTO, which attach one), no schema change of any kind
// (the host alone migrates), no transaction control as text (the protocol's own controls
// open and end a client's transactions), no pragma but reading those in
// remoteReadablePragmas(), and no extension loading. A refused statement throws SqlError
// (SQLITE_AUTH, or SQLITE_ERROR "not authorized…" for a function), as any statement SQLite
// refuses does.
//
// The mark is per thread: the host's own statements, on the same connection and worker,
// are never limited by it. Scopes nest.
class RemoteStatementScope
{
public:
    RemoteStatementScope();
    ~RemoteStatementScope();
    RemoteStatementScope(const RemoteStatementScope &) = delete;
    RemoteStatementScope &operator=(const RemoteStatementScope &) = delete;

    // Whether the calling thread is inside a scope.
    static bool active();
};

// The pragmas a remote statement may read (never set), by name: those the stores send.
const QStringList &remoteReadablePragmas();

// The connection's authorizer verdict for one action of a statement being prepared (or
// run, for what SQLite prepares inside it) inside a scope: SQLITE_OK or SQLITE_DENY. The
// arguments are those of sqlite3_set_authorizer's callback.
int remoteStatementVerdict(int action, const char *arg1, const char *arg2);
