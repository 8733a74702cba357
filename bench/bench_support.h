#pragma once

// What the benchmarks set up alike: the application object the database's worker wants, and
// a new database file with the program's schema in a folder of its own.

#include "data/db/app_database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

// The application object the database's worker thread wants, as in the program; none when
// one is there already (the benchmarks of one binary run one after the other).
inline std::unique_ptr<QCoreApplication> applicationIfNone()
{
    // Qt keeps a reference to the count for the object's lifetime.
    static int argc = 1;
    static char name[] = "korvane_bench";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return nullptr;
    return std::make_unique<QCoreApplication>(argc, argv);
}

// A database file with the program's schema in a temporary folder, open through the
// program's own connection. The folder goes with it.
struct SchemaDatabase
{
    SchemaDatabase() { db->select(QStringLiteral("SELECT 1")); } // creates the file

    QTemporaryDir folder;
    const QString path = folder.filePath(AppDatabase::fileName());
    const std::unique_ptr<AppDatabase> db = AppDatabase::forFile(path);
};
