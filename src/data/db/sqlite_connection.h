#pragma once

#include "data/db/interrupt_watch.h"
#include "data/db/sql_value.h"
#include "data/db/statement_cache.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;
class RemoteStatementScope;

// One SQLite connection to a file: prepares, binds and steps single statements. It knows
// nothing of schemas or transactions; the caller serialises its use.
class SqliteConnection
{
public:
    explicit SqliteConnection(QString path);

    const QString &path() const { return path_; }
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Opens the file, creating it when missing. Throws SqlError when SQLite cannot.
    void open();
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // What a statement changed: the rows it changed and the last inserted row id.
    struct Outcome
    {
        qint64 changes = 0;
        qint64 lastInsertId = 0;
    };

    // Runs one statement with `args` bound to ?1 … ?n, collecting its rows into `rows` when
    // given. Throws SqlError when SQLite refuses it, or DatabaseError when the text holds no
    // statement, more than one, or the argument count does not match its parameters. Inside
    // a RemoteStatementScope the statement is held to its rules (SqlError when refused).
    Outcome run(const QString &sql, const SqlArgs &args = {}, SqlResult *rows = nullptr);
    // run() once per entry of `argsList`, the text looked up and checked once; stops at the
    // first failure.
    void runEach(const QString &sql, const QList<SqlArgs> &argsList);

    // True while a transaction is open on the connection.
    bool inTransaction() const;

    // How many texts the connection prepared since it was made (each kept until it is
    // evicted or the connection closes).
    quint64 statementsPrepared() const { return statementsPrepared_; }

    // Called with the text of every statement as it starts, including those of the opening.
    void setTraceHook(std::function<void(const QString &sql)> hook);

    // How many texts each of the two statement caches keeps (the host's own, and those of
    // other machines).
    static constexpr qsizetype cachedStatements = 256;

private:
    // A statement prepared once per text and kept, with its result-column names read once.
    using Prepared = StatementCache::Entry;

    Prepared &prepared(const QString &sql);
    // Prepares the one statement of `sql`; for a remote scope's text, notes in `writes` the
    // tables it writes.
    sqlite3_stmt *prepareOne(
        const QString &sql, RemoteStatementScope *remote, TableUpdates *writes = nullptr);
    Outcome runPrepared(Prepared &statement, const QString &sql, const SqlArgs &args, SqlResult *rows);
    void finalizeAll();
    static int authorize(void *, int action, const char *arg1, const char *arg2, const char *,
        const char *);
    static int traceCallback(unsigned type, void *context, void *statement, void *text);

    QString path_;
    sqlite3 *db_ = nullptr;
    // Another machine's texts are kept apart from the program's own, so that however many
    // distinct texts it sends, the host's own statements stay prepared; and a text is judged
    // by the remote rules only as SQLite prepares it, which a statement prepared for the
    // program's own use never was.
    StatementCache ownStatements_ {cachedStatements};
    StatementCache remoteStatements_ {cachedStatements};
    InterruptWatch interruptWatch_;
    quint64 statementsPrepared_ = 0;
    std::function<void(const QString &)> traceHook_;
    // Where the authorizer notes the writes of the text being prepared, while one is read.
    TableUpdates *writesRead_ = nullptr;
};
