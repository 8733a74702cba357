#pragma once

#include "data/db/table_update.h"

#include <QHash>
#include <QString>
#include <QStringList>

struct sqlite3_stmt;

// Statements prepared once per text and kept, up to `capacity`; past it, the one used
// longest ago is finalized to make room. The entries stay where they are while no other
// text is added, so a found entry may be used until the next add.
class StatementCache
{
public:
    struct Entry
    {
        sqlite3_stmt *stmt = nullptr;
        QStringList columns;
        bool columnsRead = false;
        quint64 lastUse = 0;
        // The tables the statement writes, with the kind of each write, as SQLite read its
        // text; kept only for another machine's texts.
        TableUpdates writes;
    };

    explicit StatementCache(qsizetype capacity);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The entry of `sql`, marked as used now; null when none was kept.
    Entry *find(const QString &sql);
    // Keeps `stmt` (taking it) for `sql`, finalizing the least recently used entry when full.
    Entry &add(const QString &sql, sqlite3_stmt *stmt);
    // Finalizes the statement of `sql`, if kept.
    void remove(const QString &sql);
    // Finalizes every statement.
    void clear();

    qsizetype size() const { return entries_.size(); }
    qsizetype capacity() const { return capacity_; }

private:
    void evictOldest();

    qsizetype capacity_;
    QHash<QString, Entry> entries_;
    quint64 uses_ = 0;
};
