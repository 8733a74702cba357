#include "support/temp_database.h"

#include <QDir>

TempDatabase::TempDatabase()
    : TempDatabase(shopSchemaPlan())
{ }

TempDatabase::TempDatabase(SchemaPlan plan)
{
    if (!dir_.isValid())
        qFatal("The temporary folder for a test database cannot be created.");
    db_ = AppDatabase::forFile(path(), std::move(plan));
}

QString TempDatabase::path() const
{
    return QDir(dir_.path()).filePath(AppDatabase::fileName());
}
