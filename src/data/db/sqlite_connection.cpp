#include "data/db/sqlite_connection.h"

#include "data/db/database_error.h"
#include "data/db/remote_statement_scope.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>

namespace {

// How long a statement waits for another process's lock before failing as busy.
constexpr int busyTimeoutMs = 5000;

// The values are bound without SQLite copying them: `args` outlives the statement's run, and
// a text's UTF-8 form is kept in `texts` until the statement is reset. A year's restore binds
// millions of texts, and the extra copy was a tenth of its inserting thread.
void bindValue(sqlite3_stmt *stmt, int index, const SqlValue &value, QVarLengthArray<QByteArray, 16> &texts)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(stmt, index);
    } else if (const auto *i = std::get_if<qint64>(&value)) {
        rc = sqlite3_bind_int64(stmt, index, *i);
    } else if (const auto *d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(stmt, index, *d);
    } else if (const auto *text = std::get_if<QString>(&value)) {
        texts.append(text->toUtf8());
        const QByteArray &utf8 = texts.back();
        rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
            SQLITE_STATIC, SQLITE_UTF8);
    } else {
        const auto &blob = std::get<QByteArray>(value);
        // An empty blob must stay a blob: binding a null pointer would store NULL.
        rc = blob.isEmpty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                            : sqlite3_bind_blob64(stmt, index, blob.constData(),
                                sqlite3_uint64(blob.size()), SQLITE_STATIC);
    }
    if (rc != SQLITE_OK)
        throw SqlError(QString::fromUtf8(sqlite3_errstr(rc)), rc & 0xff, rc);
}

SqlValue columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QByteArray(data, sqlite3_column_bytes(stmt, column));
    }
    default:
        return std::monostate();
    }
}

// Leaves a cached statement ready for its next use, whatever happened to this one.
class StatementReset
{
public:
    explicit StatementReset(sqlite3_stmt *stmt)
        : stmt_(stmt)
    { }
    ~StatementReset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    StatementReset(const StatementReset &) = delete;
    StatementReset &operator=(const StatementReset &) = delete;

private:
    sqlite3_stmt *stmt_;
};

// What a collected value weighs for a remote scope's result limit: its bytes (text as the
// UTF-8 SQLite holds).
qint64 valueBytes(sqlite3_stmt *stmt, int column)
{
    const int type = sqlite3_column_type(stmt, column);
    return type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_column_bytes(stmt, column) : 8;
}

qint64 rowBytes(sqlite3_stmt *stmt, int columnCount)
{
    qint64 bytes = 0;
    for (int c = 0; c < columnCount; ++c)
        bytes += valueBytes(stmt, c);
    return bytes;
}

// How many virtual-machine steps pass between two looks at a remote statement's limits: a
// few microseconds of work, so a statement stops within a millisecond of its budget.
constexpr int progressSteps = 1000;

// Holds a statement of a RemoteStatementScope to the scope's limits while it runs: the value
// length limit and the progress handler are the connection's, so they are set for this
// statement and put back after it.
class RemoteLimitsInForce
{
public:
    RemoteLimitsInForce(sqlite3 *db, RemoteStatementScope *scope)
        : db_(db)
        , scope_(scope)
    {
        if (!scope_)
            return;
        const qint64 maxValue = std::clamp<qint64>(scope_->limits().maxValueBytes, 1, INT_MAX);
        previousLength_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, int(maxValue));
        sqlite3_progress_handler(db_, progressSteps, &RemoteLimitsInForce::onProgress, scope_);
    }
    ~RemoteLimitsInForce()
    {
        if (!scope_)
            return;
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, previousLength_);
    }
    RemoteLimitsInForce(const RemoteLimitsInForce &) = delete;
    RemoteLimitsInForce &operator=(const RemoteLimitsInForce &) = delete;

private:
    static int onProgress(void *scope)
    {
        return static_cast<RemoteStatementScope *>(scope)->shouldInterrupt() ? 1 : 0;
    }

    sqlite3 *db_;
    RemoteStatementScope *scope_;
    int previousLength_ = 0;
};

} // namespace

SqliteConnection::SqliteConnection(QString path)
    : path_(std::move(path))
{ }

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open()
{
    if (db_)
        return;
    // No mutex of SQLite's own: the database's gate already lets one thread at a time use
    // the connection (the worker; a test's thread; a LAN session's jobs on the worker).
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message
            = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int extended = db_ ? sqlite3_extended_errcode(db_) : rc;
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqlError(
            message + QStringLiteral(" (") + path_ + QStringLiteral(")"), rc & 0xff, extended);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // Installed once: setting an authorizer expires every prepared statement, so it is not
    // switched per statement. It only limits statements inside a RemoteStatementScope.
    sqlite3_set_authorizer(db_, &SqliteConnection::authorize, this);
    if (traceHook_)
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &SqliteConnection::traceCallback, this);
}

void SqliteConnection::close()
{
    if (!db_)
        return;
    finalizeAll();
    sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteConnection::inTransaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

void SqliteConnection::setTraceHook(std::function<void(const QString &sql)> hook)
{
    traceHook_ = std::move(hook);
    if (db_)
        sqlite3_trace_v2(db_, traceHook_ ? SQLITE_TRACE_STMT : 0,
            traceHook_ ? &SqliteConnection::traceCallback : nullptr, this);
}

int SqliteConnection::authorize(
    void *context, int action, const char *arg1, const char *arg2, const char *, const char *)
{
    if (!RemoteStatementScope::active())
        return SQLITE_OK;
    const int verdict = remoteStatementVerdict(action, arg1, arg2);
    TableUpdates *writes = static_cast<SqliteConnection *>(context)->writesRead_;
    if (writes && verdict == SQLITE_OK && arg1) {
        // The table is the first argument of each of the three.
        if (action == SQLITE_INSERT)
            writes->insert({QString::fromUtf8(arg1), UpdateKind::insert});
        else if (action == SQLITE_UPDATE)
            writes->insert({QString::fromUtf8(arg1), UpdateKind::update});
        else if (action == SQLITE_DELETE)
            writes->insert({QString::fromUtf8(arg1), UpdateKind::remove});
    }
    return verdict;
}

int SqliteConnection::traceCallback(unsigned type, void *context, void *, void *text)
{
    const auto *self = static_cast<SqliteConnection *>(context);
    const auto *sql = static_cast<const char *>(text);
    // Statements that triggers run are traced as comments; only our own statements count.
    if (type == SQLITE_TRACE_STMT && self->traceHook_ && !QByteArrayView(sql).startsWith("--"))
        self->traceHook_(QString::fromUtf8(sql));
    return 0;
}

SqliteConnection::Outcome SqliteConnection::run(
    const QString &sql, const SqlArgs &args, SqlResult *rows)
{
    if (!db_)
        throw DatabaseError(QStringLiteral("The database connection is not open."));
    return runPrepared(prepared(sql), sql, args, rows);
}

void SqliteConnection::runEach(const QString &sql, const QList<SqlArgs> &argsList)
{
    if (!db_)
        throw DatabaseError(QStringLiteral("The database connection is not open."));
    Prepared &statement = prepared(sql);
    for (const SqlArgs &args : argsList)
        runPrepared(statement, sql, args, nullptr);
}

SqliteConnection::Outcome SqliteConnection::runPrepared(
    Prepared &statement, const QString &sql, const SqlArgs &args, SqlResult *rows)
{
    sqlite3_stmt *stmt = statement.stmt;
    QVarLengthArray<QByteArray, 16> boundTexts; // outlives `reset`, which unbinds them
    StatementReset reset(stmt);
    RemoteStatementScope *const remote = RemoteStatementScope::current();
    const RemoteLimitsInForce limits(db_, remote);

    if (sqlite3_bind_parameter_count(stmt) != args.size())
        throw DatabaseError(QStringLiteral("The statement takes %1 arguments but got %2: %3")
                                .arg(sqlite3_bind_parameter_count(stmt))
                                .arg(args.size())
                                .arg(sql));
    try {
        for (int i = 0; i < args.size(); ++i)
            bindValue(stmt, i + 1, args.at(i), boundTexts);
    } catch (const SqlError &e) {
        if (remote && e.code() == SQLITE_TOOBIG)
            remote->noteValueTooLarge();
        throw;
    }

    const int columnCount = sqlite3_column_count(stmt);
    if (rows) {
        // SQLite prepares a statement again after a schema change, which can add columns
        // to a "*"; the names are read again then.
        if (!statement.columnsRead || statement.columns.size() != columnCount) {
            statement.columns.clear();
            for (int c = 0; c < columnCount; ++c)
                statement.columns.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
            statement.columnsRead = true;
        }
        rows->columns = statement.columns;
        rows->rows.clear();
    }

    const bool wasInTransaction = inTransaction();
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_ROW) {
            if (rows) {
                if (remote && !remote->acceptRow(rowBytes(stmt, columnCount), columnCount)) {
                    // Measured as it grows, so a huge answer stops here rather than once
                    // it is all in memory; what was collected goes at once.
                    rows->rows = {};
                    throw SqlError(QStringLiteral("The result is over the remote limit."),
                        SQLITE_TOOBIG, SQLITE_TOOBIG);
                }
                QList<SqlValue> values;
                values.reserve(columnCount);
                for (int c = 0; c < columnCount; ++c)
                    values.append(columnValue(stmt, c));
                rows->rows.append(std::move(values));
            }
            continue;
        }
        if (remote && (rc & 0xff) == SQLITE_TOOBIG
            && remote->stopReason() == RemoteStatementScope::StopReason::none)
            remote->noteValueTooLarge();
        const bool lost = wasInTransaction && !inTransaction();
        throw SqlError(
            QString::fromUtf8(sqlite3_errmsg(db_)), rc & 0xff, sqlite3_extended_errcode(db_), lost);
    }
    if (remote && !statement.writes.isEmpty())
        remote->noteWrites(statement.writes);
    return Outcome {sqlite3_changes64(db_), sqlite3_last_insert_rowid(db_)};
}

SqliteConnection::Prepared &SqliteConnection::prepared(const QString &sql)
{
    RemoteStatementScope *const remote = RemoteStatementScope::current();
    StatementCache &cache = remote ? remoteStatements_ : ownStatements_;
    if (Prepared *cached = cache.find(sql))
        return *cached;
    TableUpdates writes;
    sqlite3_stmt *stmt = prepareOne(sql, remote, remote ? &writes : nullptr);
    Prepared &added = cache.add(sql, stmt);
    added.writes = std::move(writes);
    return added;
}

// Prepares the one statement `sql` holds. A remote scope's text is measured first, and its
// preparing is interrupted when the scope's time is spent or its stop is set.
sqlite3_stmt *SqliteConnection::prepareOne(
    const QString &sql, RemoteStatementScope *remote, TableUpdates *writes)
{
    const QByteArray utf8 = sql.toUtf8();
    std::unique_ptr<InterruptWatch::Watching> watching;
    const auto failed = [&](int rc, const QString &message) {
        if (remote && (rc & 0xff) == SQLITE_INTERRUPT)
            remote->shouldInterrupt(); // notes why: the time spent or the stop
        return SqlError(message, rc & 0xff, rc);
    };
    if (remote) {
        remote->checkTextLength(utf8.size());
        if (remote->shouldInterrupt())
            throw failed(SQLITE_INTERRUPT, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)));
        watching = interruptWatch_.watch(db_, remote->deadline(), remote->limits().stop);
    }

    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    writesRead_ = writes;
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, &tail);
    writesRead_ = nullptr;
    if (rc != SQLITE_OK) {
        throw failed(sqlite3_extended_errcode(db_),
            QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(": ") + sql);
    }
    if (!stmt)
        throw DatabaseError(QStringLiteral("The text holds no statement: ") + sql);

    // A second statement in the text would be silently ignored; refuse it instead.
    const char *end = utf8.constData() + utf8.size();
    sqlite3_stmt *extra = nullptr;
    const int tailRc = sqlite3_prepare_v2(db_, tail, int(end - tail), &extra, nullptr);
    if (extra || tailRc != SQLITE_OK) {
        sqlite3_finalize(extra);
        sqlite3_finalize(stmt);
        if ((tailRc & 0xff) == SQLITE_INTERRUPT)
            throw failed(tailRc, QString::fromUtf8(sqlite3_errstr(tailRc)));
        throw DatabaseError(QStringLiteral("The text holds more than one statement: ") + sql);
    }
    ++statementsPrepared_;
    return stmt;
}

void SqliteConnection::finalizeAll()
{
    ownStatements_.clear();
    remoteStatements_.clear();
}
