#include "data/db/schema_plan.h"

#include "data/db/app_database.h"
#include "data/db/tables/schema.h"

SchemaPlan shopSchemaPlan()
{
    return SchemaPlan {AppDatabase::schemaVersion, &createSchemaStatements, &upgradeStatements};
}
