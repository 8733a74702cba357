#pragma once

#include "data/db/tables/schema.h"
#include "data/db/tables/table_classes.h"

#include <QList>
#include <QStringView>

// One entry of the schema: a table or an index, in creation order.
struct SchemaEntity
{
    const TableDescriptor *table = nullptr; // set for a table
    const IndexDefinition *index = nullptr; // set for an index

    bool isTable() const { return table != nullptr; }
    QString name() const;
    QString createStatement() const;
};

// The table descriptors, index definitions and schema lists of the shop database. The
// database object holds one, made with it and kept for its life (db.tables()), and the
// descriptors run their statements through that database.
class AppDatabaseTables
{
public:
    explicit AppDatabaseTables(AppDatabase &database);
    ~AppDatabaseTables();
    AppDatabaseTables(const AppDatabaseTables &) = delete;
    AppDatabaseTables &operator=(const AppDatabaseTables &) = delete;

#define KORVANE_TABLE_ACCESSOR(Class, Row, accessor, ...)                                          \
    const Class##Table &accessor() const                                                           \
    {                                                                                              \
        return accessor##_;                                                                        \
    }
    KORVANE_TABLES(KORVANE_TABLE_ACCESSOR)
#undef KORVANE_TABLE_ACCESSOR

    const IndexDefinition &idxOrdersCreatedAt() const
    {
        return indexDefinitions().at(0);
    }
    const IndexDefinition &idxOrdersStatus() const
    {
        return indexDefinitions().at(1);
    }
    const IndexDefinition &idxOrdersPaidAt() const
    {
        return indexDefinitions().at(2);
    }
    const IndexDefinition &idxOrderItemsOrder() const
    {
        return indexDefinitions().at(3);
    }
    const IndexDefinition &idxAuditLogAt() const
    {
        return indexDefinitions().at(4);
    }
    const IndexDefinition &idxMoneyEntriesDate() const
    {
        return indexDefinitions().at(5);
    }
    const IndexDefinition &idxRecipeProduct() const
    {
        return indexDefinitions().at(6);
    }
    const IndexDefinition &idxOptionRecipeOption() const
    {
        return indexDefinitions().at(7);
    }
    const IndexDefinition &idxStockMovIng() const
    {
        return indexDefinitions().at(8);
    }
    const IndexDefinition &idxStockMovOrder() const
    {
        return indexDefinitions().at(9);
    }

    // The 23 tables followed by the 12 indexes, in creation order (a fresh list each call).
    QList<SchemaEntity> allSchemaEntities() const;
    // The 23 table descriptors in creation order.
    QList<const TableDescriptor *> allTables() const;
    // The descriptor of the table with that SQL name, or null.
    const TableDescriptor *tableNamed(QStringView sqlName) const;

private:
    AppDatabase *database_; // first: every descriptor below is made with it
#define KORVANE_TABLE_MEMBER(Class, Row, accessor, sql, ...)                                       \
    Class##Table accessor##_ {database_, QStringLiteral(sql)};
    KORVANE_TABLES(KORVANE_TABLE_MEMBER)
#undef KORVANE_TABLE_MEMBER
};
