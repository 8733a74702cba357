/*
 * Lists the schema from the table descriptors held in this object and from the index definitions,
 * and finds a table by its SQL name. The lists carry pointers rather than copies, so a table
 * pointer is valid only while this object lives.
 */
#include "data/db/app_database_tables.h"

QString SchemaEntity::name() const
{
    // An entry has exactly one pointer set, so a null table means index must not be null.
    return table ? table->sqlName() : index->name;
}

QString SchemaEntity::createStatement() const
{
    return table ? table->schema().createStatement() : index->createStatement;
}

AppDatabaseTables::AppDatabaseTables(AppDatabase &database)
    : database_(&database)
{ }

AppDatabaseTables::~AppDatabaseTables() = default;

QList<const TableDescriptor *> AppDatabaseTables::allTables() const
{
// The comma left after the last pointer is legal in a braced list.
#define KORVANE_TABLE_POINTER(Class, Row, accessor, ...) &accessor##_,
    return {KORVANE_TABLES(KORVANE_TABLE_POINTER)};
#undef KORVANE_TABLE_POINTER
}

QList<SchemaEntity> AppDatabaseTables::allSchemaEntities() const
{
    QList<SchemaEntity> entities;
    for (const TableDescriptor *table : allTables())
        entities.append({table, nullptr});
    for (const IndexDefinition &index : indexDefinitions())
        entities.append({nullptr, &index});
    return entities;
}

const TableDescriptor *AppDatabaseTables::tableNamed(QStringView sqlName) const
{
    for (const TableDescriptor *table : allTables())
        if (table->sqlName() == sqlName)
            return table;
    return nullptr;
}
