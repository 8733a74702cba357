#include "data/db/statement_cache.h"

#include <sqlite3.h>

#include <algorithm>

StatementCache::StatementCache(qsizetype capacity)
    : capacity_(std::max<qsizetype>(capacity, 1))
{ }

StatementCache::~StatementCache()
{
    clear();
}

StatementCache::Entry *StatementCache::find(const QString &sql)
{
    const auto it = entries_.find(sql);
    if (it == entries_.end())
        return nullptr;
    it->lastUse = ++uses_;
    return &*it;
}

StatementCache::Entry &StatementCache::add(const QString &sql, sqlite3_stmt *stmt)
{
    remove(sql);
    if (entries_.size() >= capacity_)
        evictOldest();
    return *entries_.insert(sql, Entry {stmt, {}, false, ++uses_, {}});
}

void StatementCache::remove(const QString &sql)
{
    const auto it = entries_.find(sql);
    if (it == entries_.end())
        return;
    sqlite3_finalize(it->stmt);
    entries_.erase(it);
}

void StatementCache::clear()
{
    for (const Entry &entry : std::as_const(entries_))
        sqlite3_finalize(entry.stmt);
    entries_.clear();
}

// A linear look at a few hundred entries, made only when a new text arrives on a full cache:
// far less than preparing that text costs.
void StatementCache::evictOldest()
{
    const auto oldest = std::min_element(entries_.begin(), entries_.end(),
        [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
    if (oldest == entries_.end())
        return;
    sqlite3_finalize(oldest->stmt);
    entries_.erase(oldest);
}
