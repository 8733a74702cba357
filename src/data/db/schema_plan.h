#pragma once

#include <QStringList>

#include <functional>

// What an opening runs to bring a file to the current schema: the statements that create
// the schema in an empty file, and those that upgrade a file of an older version. Tests
// pass plans of their own to exercise the opening without the shop schema.
struct SchemaPlan
{
    int version = 0;
    std::function<QStringList()> createStatements;
    // The statements of every upgrade block above `fromVersion`, in order.
    std::function<QStringList(int fromVersion)> upgradeStatements;
};

// The shop schema at AppDatabase::schemaVersion.
SchemaPlan shopSchemaPlan();
