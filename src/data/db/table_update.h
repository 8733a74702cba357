#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The kind of a reported write. A report without a kind (a custom update, or "every table
// changed") widens like a delete.
enum class UpdateKind { insert, update, remove };

// One table reported as written, with the kind of the write when it is known.
struct TableUpdate
{
    QString table;
    std::optional<UpdateKind> kind;

    friend bool operator==(const TableUpdate &, const TableUpdate &) = default;
};

inline size_t qHash(const TableUpdate &u, size_t seed = 0)
{
    return qHashMulti(seed, u.table, u.kind ? int(*u.kind) + 1 : 0);
}

using TableUpdates = QSet<TableUpdate>;
