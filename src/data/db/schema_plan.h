#pragma once

#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

// What an opening runs to bring a file to the current schema: the statements that create
// the schema in an empty file, and those that upgrade a file of an older version. Tests
// pass plans of their own to exercise the opening without the shop schema.
struct SchemaPlan
{
    int version = 0;
    std::function<QStringList()> createStatements;
    // The statements of every upgrade block above `fromVersion`, in order.
    std::function<QStringList(int fromVersion)> upgradeStatements;
    // Index name and exact CREATE INDEX statement of every index the schema holds. An index
    // of a file at the current version whose stored statement differs (an index whose columns
    // changed without a change of version) or that is missing is dropped and created again at
    // opening. None given: no index is checked.
    std::function<QList<std::pair<QString, QString>>()> indexStatements;
};

// The shop schema at AppDatabase::schemaVersion.
SchemaPlan shopSchemaPlan();
