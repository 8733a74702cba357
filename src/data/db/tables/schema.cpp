#include "data/db/tables/schema.h"

#include "data/db/tables/column_traits.h"

#include <array>

namespace {

QList<QStringList> parseUniqueKeys(QStringView text)
{
    QList<QStringList> keys;
    for (QStringView key : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList columns;
        for (QStringView column : key.split(QLatin1Char(','), Qt::SkipEmptyParts))
            columns.append(column.trimmed().toString());
        keys.append(columns);
    }
    return keys;
}

QStringList primaryKeyOf(const QList<ColumnSpec> &columns)
{
    QStringList key;
    for (const ColumnSpec &column : columns)
        if (column.options.primaryKey)
            key.append(column.name);
    return key;
}

TableSchema makeSchema(const char16_t *name, const char16_t *className, const char16_t *rowClass,
    int since, QList<ColumnSpec> columns, const char16_t *uniqueKeys)
{
    TableSchema schema;
    schema.name = QString::fromUtf16(name);
    schema.rowClass = QString::fromUtf16(rowClass);
    schema.companionClass = QString::fromUtf16(className) + QStringLiteral("Companion");
    schema.since = since;
    schema.primaryKey = primaryKeyOf(columns);
    schema.columns = std::move(columns);
    schema.uniqueKeys = parseUniqueKeys(QStringView(uniqueKeys));
    return schema;
}

const std::array<TableSchema, tableCount> &allSchemas()
{
#define KORVANE_MAKE_SCHEMA(Class, Row, accessor, sql, since, COLUMNS, unique)                     \
    makeSchema(u"" sql, u"" #Class, u"" #Row, since, {COLUMNS(KORVANE_COLUMN_SPEC)}, u"" unique),
    static const std::array<TableSchema, tableCount> schemas {KORVANE_TABLES(KORVANE_MAKE_SCHEMA)};
#undef KORVANE_MAKE_SCHEMA
    return schemas;
}

// How an upgrade block changes the file: it creates a table or an index, or appends to a table
// the columns that the block's version added.
struct UpgradeStep
{
    enum Kind { createTable, createIndex, addColumns } kind;
    QString name;
};

struct UpgradeBlock
{
    int version;
    QList<UpgradeStep> steps;
};

UpgradeStep table(const char16_t *name)
{
    return {UpgradeStep::createTable, QString::fromUtf16(name)};
}
UpgradeStep index(const char16_t *name)
{
    return {UpgradeStep::createIndex, QString::fromUtf16(name)};
}
UpgradeStep columnsOf(const char16_t *name)
{
    return {UpgradeStep::addColumns, QString::fromUtf16(name)};
}

const QList<UpgradeBlock> &upgradeBlocks()
{
    static const QList<UpgradeBlock> blocks {
        {2,
            {table(u"staff_users"), table(u"audit_log"), index(u"idx_audit_log_at"),
                table(u"security_secrets"), columnsOf(u"orders")}},
        {3, {columnsOf(u"shop_profile")}},
        {4, {table(u"shifts"), columnsOf(u"orders")}},
        {5,
            {table(u"money_categories"), table(u"money_entries"), index(u"idx_money_entries_date"),
                table(u"money_attachments")}},
        {6,
            {table(u"ingredients"), table(u"ingredient_packs"), table(u"recipe_lines"),
                index(u"idx_recipe_product"), table(u"option_recipe_lines"),
                index(u"idx_option_recipe_option"), table(u"stock_movements"),
                index(u"idx_stock_mov_ing"), index(u"idx_stock_mov_order"), table(u"stock_counts"),
                table(u"stock_count_lines")}},
        {7, {columnsOf(u"order_items"), table(u"kitchen_cancels")}},
    };
    return blocks;
}

const IndexDefinition &findIndex(const QString &name)
{
    for (const IndexDefinition &index : indexDefinitions())
        if (index.name == name)
            return index;
    qFatal("unknown index in the upgrade blocks");
}

const TableSchema &requireTable(const QString &name)
{
    const TableSchema *schema = findTableSchema(name);
    if (!schema)
        qFatal("unknown table in the upgrade blocks");
    return *schema;
}

QStringList statementsOf(const UpgradeBlock &block)
{
    QStringList statements;
    for (const UpgradeStep &step : block.steps) {
        switch (step.kind) {
        case UpgradeStep::createTable:
            statements.append(requireTable(step.name).createStatement());
            break;
        case UpgradeStep::createIndex:
            statements.append(findIndex(step.name).createStatement);
            break;
        case UpgradeStep::addColumns: {
            const TableSchema &schema = requireTable(step.name);
            for (const ColumnSpec &column : schema.columns)
                if (column.options.since == block.version)
                    statements.append(schema.addColumnStatement(column));
            break;
        }
        }
    }
    return statements;
}

} // namespace

const TableSchema &tableSchema(TableId table)
{
    return allSchemas().at(size_t(table));
}

const QList<const TableSchema *> &tableSchemas()
{
    static const QList<const TableSchema *> list = [] {
        QList<const TableSchema *> schemas;
        for (const TableSchema &schema : allSchemas())
            schemas.append(&schema);
        return schemas;
    }();
    return list;
}

const TableSchema *findTableSchema(QStringView sqlName)
{
    for (const TableSchema &schema : allSchemas())
        if (schema.name == sqlName)
            return &schema;
    return nullptr;
}

QStringList tableNames()
{
    QStringList names;
    for (const TableSchema &schema : allSchemas())
        names.append(schema.name);
    return names;
}

const QList<IndexDefinition> &indexDefinitions()
{
    static const QList<IndexDefinition> indexes {
        {QStringLiteral("idx_orders_created_at"), QStringLiteral("orders"),
            QStringLiteral("CREATE INDEX idx_orders_created_at ON orders (created_at)"), 1},
        // The void's time rides along so that the orders voided since a moment are read
        // alone, not every void of the shop's life (the kitchen's list asks at every change).
        // Files made when it held the status alone are brought to this form at opening.
        {QStringLiteral("idx_orders_status"), QStringLiteral("orders"),
            QStringLiteral("CREATE INDEX idx_orders_status ON orders (status, voided_at)"), 1},
        {QStringLiteral("idx_orders_paid_at"), QStringLiteral("orders"),
            QStringLiteral("CREATE INDEX idx_orders_paid_at ON orders (paid_at)"), 1},
        {QStringLiteral("idx_order_items_order"), QStringLiteral("order_items"),
            QStringLiteral("CREATE INDEX idx_order_items_order ON order_items (order_id)"), 1},
        {QStringLiteral("idx_audit_log_at"), QStringLiteral("audit_log"),
            QStringLiteral("CREATE INDEX idx_audit_log_at ON audit_log (at)"), 2},
        {QStringLiteral("idx_money_entries_date"), QStringLiteral("money_entries"),
            QStringLiteral("CREATE INDEX idx_money_entries_date ON money_entries (business_date)"),
            5},
        {QStringLiteral("idx_recipe_product"), QStringLiteral("recipe_lines"),
            QStringLiteral("CREATE INDEX idx_recipe_product ON recipe_lines (product_id)"), 6},
        {QStringLiteral("idx_option_recipe_option"), QStringLiteral("option_recipe_lines"),
            QStringLiteral(
                "CREATE INDEX idx_option_recipe_option ON option_recipe_lines (option_id)"),
            6},
        // Quantity and value ride along so that the stock of each ingredient on any date is
        // summed from the index alone, in ingredient order, without reading the table. Files
        // made when it held the first two columns alone are brought to this form at opening.
        {QStringLiteral("idx_stock_mov_ing"), QStringLiteral("stock_movements"),
            QStringLiteral("CREATE INDEX idx_stock_mov_ing ON stock_movements (ingredient_id, "
                           "business_date, qty, value_vnd)"),
            6},
        {QStringLiteral("idx_stock_mov_order"), QStringLiteral("stock_movements"),
            QStringLiteral("CREATE INDEX idx_stock_mov_order ON stock_movements (order_id)"), 6},
        // The few rows a person entered among a year of sale deductions, newest first, for the
        // stock history's reversals.
        {QStringLiteral("idx_stock_mov_by_hand"), QStringLiteral("stock_movements"),
            QStringLiteral("CREATE INDEX idx_stock_mov_by_hand ON stock_movements (id) WHERE ")
                + enteredByHandCondition(),
            7},
        // The orders of one shift, for the summary the till shows after every sale. Files
        // made before it existed get it at opening.
        {QStringLiteral("idx_orders_shift"), QStringLiteral("orders"),
            QStringLiteral("CREATE INDEX idx_orders_shift ON orders (shift_id)"), 7},
        // The reversals alone, by the day they are dated to, with what each reverses: a
        // report of a day pairs that day's reversals with their receipts without reading the
        // ledger. The kind rides along so that such a read needs no lookup in the table.
        // Files made before it existed get it at opening.
        {QStringLiteral("idx_stock_mov_reversal"), QStringLiteral("stock_movements"),
            QStringLiteral("CREATE INDEX idx_stock_mov_reversal ON stock_movements "
                           "(business_date, reverses_id, kind) WHERE ")
                + reversalCondition(),
            7},
    };
    return indexes;
}

QString reversalCondition()
{
    return QStringLiteral("kind = %1").arg(int(StockKind::reversal));
}

QString enteredByHandCondition()
{
    return QStringLiteral("kind NOT IN (%1, %2)")
        .arg(int(StockKind::sale))
        .arg(int(StockKind::saleReturn));
}

QStringList createSchemaStatements()
{
    QStringList statements;
    for (const TableSchema &schema : allSchemas())
        statements.append(schema.createStatement());
    for (const IndexDefinition &index : indexDefinitions())
        statements.append(index.createStatement);
    // Every column of the shop profile has a default: the one row gets id 1 and the defaults.
    statements.append(QStringLiteral("INSERT INTO \"shop_profile\" DEFAULT VALUES;"));
    return statements;
}

QStringList upgradeStatements(int fromVersion)
{
    QStringList statements;
    for (const UpgradeBlock &block : upgradeBlocks())
        if (fromVersion < block.version)
            statements += statementsOf(block);
    return statements;
}
