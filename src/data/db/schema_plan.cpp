/*
 * Joins the shop's schema version, statements and indexes into one plan for openSchema.
 */
#include "data/db/schema_plan.h"

#include "data/db/app_database.h"
#include "data/db/tables/schema.h"

SchemaPlan shopSchemaPlan()
{
    return SchemaPlan {AppDatabase::schemaVersion, &createSchemaStatements, &upgradeStatements, [] {
        QList<std::pair<QString, QString>> indexes;
        // SQLite must store this text unchanged, or each opening finds the index stale and
        // rebuilds it.
        for (const IndexDefinition &index : indexDefinitions())
            indexes.append({index.name, index.createStatement});
        return indexes;
    }};
}
