#pragma once

#include "data/db/query_executor.h"
#include "data/db/schema_plan.h"
#include "data/db/sqlite_connection.h"

#include <memory>

// The local executor: an SQLite file. Nothing touches the file until the first call; that
// call opens it and brings its schema to the plan's version (see openSchema).
class SqliteExecutor final : public QueryExecutor
{
public:
    explicit SqliteExecutor(QString path, SchemaPlan plan = shopSchemaPlan());

    // A private work file that nothing needs after a crash (a restore fills one before it
    // takes the shop file's place): opened without a schema plan, written without a journal
    // or waits for the disk, and without checking links as rows go in.
    static std::unique_ptr<SqliteExecutor> scratch(QString path);

    // Called with the text of every statement the connection starts, the opening's included.
    void setTraceHook(std::function<void(const QString &sql)> hook);

    void ensureOpen() override;
    SqlResult select(const QString &sql, const SqlArgs &args) override;
    qint64 insert(const QString &sql, const SqlArgs &args) override;
    qint64 update(const QString &sql, const SqlArgs &args) override;
    void execute(const QString &sql, const SqlArgs &args) override;
    void writeBatch(const QList<SqlStatement> &writes) override;
    void executeBatch(const QStringList &statements) override;
    void executeEach(const QString &sql, const QList<SqlArgs> &argsList) override;
    void begin(int depth) override;
    void commit(int depth) override;
    void rollback(int depth) override;
    void close() override;
    bool replacesItsFile() const override { return true; }
    void replaceFileWith(const QString &path) override;

private:
    SqliteConnection &openConnection();

    SqliteConnection connection_;
    SchemaPlan plan_;
    bool ready_ = false;
    bool closed_ = false;
    bool scratch_ = false;
};
