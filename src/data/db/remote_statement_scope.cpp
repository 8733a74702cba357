#include "data/db/remote_statement_scope.h"

#include "data/db/database_error.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QSet>

namespace {

thread_local RemoteStatementScope *innermost = nullptr;

// What a collected value costs beyond its bytes, and a row beyond its values: about their
// tags and lengths on the wire, rounded up.
constexpr qint64 valueOverhead = 16;
constexpr qint64 rowOverhead = 16;

bool readablePragma(const char *name, const char *value)
{
    // A value (or a table-valued pragma's argument) sets something or reaches beyond the
    // plain reading of the named pragma.
    if (!name || value)
        return false;
    return remoteReadablePragmas().contains(QString::fromUtf8(name).toLower());
}

} // namespace

RemoteStatementScope::RemoteStatementScope(Limits limits)
    : limits_(std::move(limits))
    , deadline_(std::chrono::steady_clock::now() + limits_.timeBudget)
    , outer_(std::exchange(innermost, this))
{ }

RemoteStatementScope::~RemoteStatementScope()
{
    innermost = outer_;
}

bool RemoteStatementScope::active()
{
    return innermost != nullptr;
}

RemoteStatementScope *RemoteStatementScope::current()
{
    return innermost;
}

bool RemoteStatementScope::shouldInterrupt()
{
    if (limits_.stop && limits_.stop->load(std::memory_order_relaxed)) {
        stopReason_ = StopReason::stopped;
        return true;
    }
    if (std::chrono::steady_clock::now() >= deadline_) {
        stopReason_ = StopReason::timeBudget;
        return true;
    }
    return false;
}

std::chrono::milliseconds RemoteStatementScope::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - (deadline_ - limits_.timeBudget));
}

void RemoteStatementScope::checkTextLength(qint64 utf8Bytes)
{
    if (utf8Bytes <= limits_.maxSqlBytes)
        return;
    stopReason_ = StopReason::textLength;
    throw SqlError(QStringLiteral("The statement text is over the remote limit."), SQLITE_TOOBIG,
        SQLITE_TOOBIG);
}

bool RemoteStatementScope::acceptRow(qint64 valueBytes, int valueCount)
{
    resultBytes_ += rowOverhead + valueBytes + valueOverhead * valueCount;
    if (resultBytes_ <= limits_.maxResultBytes)
        return true;
    stopReason_ = StopReason::resultSize;
    return false;
}

const QStringList &remoteReadablePragmas()
{
    // A client checks the host's schema version when it connects; nothing else a paired
    // machine's screens do reads a pragma (backups, restores and wipes are done on the host,
    // so neither the host's file name nor its storage settings are a client's to read).
    static const QStringList names {QStringLiteral("user_version")};
    return names;
}

const QSet<QByteArray> &remoteFunctions()
{
    // What the stores' statements, the reports and the schema's triggers and views call,
    // and the plain value functions beside them. Anything else, present or added by a later
    // SQLite (fts3_tokenizer, load_extension, the json and pointer-passing ones), is refused.
    // clang-format off
    static const QSet<QByteArray> names {
        // aggregates and windows
        "count", "sum", "total", "min", "max", "avg", "group_concat",
        // values
        "coalesce", "ifnull", "nullif", "iif", "abs", "round", "length", "lower", "upper",
        "trim", "ltrim", "rtrim", "substr", "substring", "replace", "instr",
        "char", "unicode", "hex", "typeof", "like", "glob",
        // built to a size, which the value limit bounds (the tests' fixtures make rows so)
        "zeroblob", "randomblob",
        "ceil", "ceiling", "floor", "sign",
        // dates and times
        "date", "time", "datetime", "julianday", "strftime", "unixepoch",
        // what a statement changed
        "changes", "last_insert_rowid",
    };
    // clang-format on
    return names;
}

namespace {

// SQLite's own tables (the schema, the AUTOINCREMENT counters, the statistics) hold no rows
// of the shop: a client writes none of them (one counter set to the largest integer would
// stop every new order).
bool shopTable(const char *name)
{
    return name && qstrnicmp(name, "sqlite_", 7) != 0;
}

} // namespace

int remoteStatementVerdict(int action, const char *arg1, const char *arg2)
{
    switch (action) {
    // Rows are read anywhere, SQLite's schema too (it is the client's own schema); written
    // only in the shop's tables (the table is the first argument).
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
    case SQLITE_READ:
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return shopTable(arg1) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        // The function's name is the second argument.
        return arg2 && remoteFunctions().contains(QByteArray(arg2).toLower()) ? SQLITE_OK
                                                                              : SQLITE_DENY;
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
