#pragma once

// The plain SQLite the benchmarks measure their floors with, and write their generated years
// through: prepared statements and a bare connection, no layer of ours in between.

#include <QString>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

[[noreturn]] inline void fail(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// One prepared statement, reused for every row.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
        : db_(db)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr)
            != SQLITE_OK)
            fail(db, sql);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int i, qint64 v)
    {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement &bindNull(int i)
    {
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    Statement &bind(int i, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    qint64 run()
    {
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        if (rc != SQLITE_DONE)
            fail(db_, sqlite3_sql(stmt_));
        return sqlite3_last_insert_rowid(db_);
    }
    // Steps one row; false at the end (the statement is then reset).
    bool next()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        if (rc != SQLITE_DONE)
            fail(db_, sqlite3_sql(stmt_));
        return false;
    }
    qint64 integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    QString text(int col) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col)),
            sqlite3_column_bytes(stmt_, col));
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// A connection of its own to the shop's file, beside the program's.
class RawConnection
{
public:
    // `extraFlags` adds open flags (SQLITE_OPEN_NOMUTEX, as the program opens its own).
    explicit RawConnection(const QString &path, int extraFlags = 0)
    {
        if (sqlite3_open_v2(
                path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | extraFlags, nullptr)
            != SQLITE_OK)
            fail(db_, "open");
        sqlite3_busy_timeout(db_, 5'000);
    }
    ~RawConnection() { sqlite3_close_v2(db_); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    void exec(const char *sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(db_, sql);
    }
    // A statement the caller finalizes.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK)
            fail(db_, sql);
        return stmt;
    }
    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};
