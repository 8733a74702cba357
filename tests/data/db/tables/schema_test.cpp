/*
 * Checks that a new database file gets the expected schema and that files of older versions reach
 * the same schema when opened. The expected SQL is written out as text and compared with
 * sqlite_master, while the program's own table and index definitions are checked against the same
 * text. For upgrades, a plan writes a file at an older version, the test adds rows and closes it,
 * and opening it again with the default plan brings it up to date. The result is then compared
 * with a new file, and the rows are read back. The helpers turn schema entries and column details
 * into plain strings, so that whole lists can be compared at once.
 */
#include "data/db/app_database.h"
#include "data/db/app_database_tables.h"
#include "data/db/tables/schema.h"
#include "support/temp_database.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The schema a new file must hold, as SQLite keeps it in sqlite_master, in creation order:
// written out in full so that a fault in how declarations are made shows here.
const QStringList
    expectedTables {
        uR"sql(CREATE TABLE "categories" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "sort_order" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))sql"_s,
        uR"sql(CREATE TABLE "products" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "category_id" INTEGER NOT NULL REFERENCES categories (id), "name" TEXT NOT NULL, "price_vnd" INTEGER NOT NULL CHECK("price_vnd" >= 0), "sort_order" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))sql"_s,
        uR"sql(CREATE TABLE "product_options" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "product_id" INTEGER NOT NULL REFERENCES products (id), "name" TEXT NOT NULL, "price_delta_vnd" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))sql"_s,
        uR"sql(CREATE TABLE "dining_tables" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "label" TEXT NOT NULL UNIQUE, "sort_order" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))sql"_s,
        uR"sql(CREATE TABLE "orders" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "business_date" TEXT NOT NULL, "code" INTEGER NOT NULL, "table_id" INTEGER NULL REFERENCES dining_tables (id), "status" INTEGER NOT NULL DEFAULT 0, "discount_percent" INTEGER NOT NULL DEFAULT 0 CHECK("discount_percent" BETWEEN 0 AND 100), "discount_vnd" INTEGER NOT NULL DEFAULT 0 CHECK("discount_vnd" >= 0), "subtotal_vnd" INTEGER NOT NULL DEFAULT 0, "total_vnd" INTEGER NOT NULL DEFAULT 0, "note" TEXT NULL, "created_at" INTEGER NOT NULL, "paid_at" INTEGER NULL, "payment_method" INTEGER NULL, "cash_received_vnd" INTEGER NULL, "void_reason" TEXT NULL, "created_by" INTEGER NULL, "created_by_name" TEXT NULL, "paid_by" INTEGER NULL, "paid_by_name" TEXT NULL, "voided_by" INTEGER NULL, "voided_by_name" TEXT NULL, "channel" INTEGER NULL, "delivery_app" TEXT NULL, "payment_detail" TEXT NULL, "discount_reason" TEXT NULL, "voided_at" INTEGER NULL, "shift_id" INTEGER NULL, UNIQUE ("business_date", "code")))sql"_s,
        uR"sql(CREATE TABLE "order_items" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "order_id" INTEGER NOT NULL REFERENCES orders (id) ON DELETE CASCADE, "product_id" INTEGER NULL REFERENCES products (id), "product_name_snapshot" TEXT NOT NULL, "option_snapshot" TEXT NULL, "unit_price_vnd" INTEGER NOT NULL CHECK("unit_price_vnd" >= 0), "quantity" INTEGER NOT NULL CHECK("quantity" > 0), "line_total_vnd" INTEGER NOT NULL, "note" TEXT NULL, "kitchen_sent_qty" INTEGER NOT NULL DEFAULT 0))sql"_s,
        uR"sql(CREATE TABLE "shop_profile" ("id" INTEGER NOT NULL DEFAULT 1, "name" TEXT NOT NULL DEFAULT 'Quán cà phê', "address" TEXT NOT NULL DEFAULT '', "phone" TEXT NOT NULL DEFAULT '', "receipt_footer" TEXT NOT NULL DEFAULT 'PHIẾU TẠM TÍNH – KHÔNG PHẢI HÓA ĐƠN', "tax_code" TEXT NOT NULL DEFAULT '', "owner_name" TEXT NOT NULL DEFAULT '', "business_location" TEXT NOT NULL DEFAULT '', "ledger_transaction_text" TEXT NOT NULL DEFAULT 'Bán hàng cho: Bán cho người tiêu dùng', PRIMARY KEY ("id")))sql"_s,
        uR"sql(CREATE TABLE "app_settings" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))sql"_s,
        uR"sql(CREATE TABLE "staff_users" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "display_name" TEXT NOT NULL, "role" INTEGER NOT NULL, "pin_hash" TEXT NOT NULL, "pin_salt" TEXT NOT NULL, "pin_iterations" INTEGER NOT NULL, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), "failed_attempts" INTEGER NOT NULL DEFAULT 0, "locked_until" INTEGER NULL, "must_change_pin" INTEGER NOT NULL DEFAULT 0 CHECK ("must_change_pin" IN (0, 1)), "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL))sql"_s,
        uR"sql(CREATE TABLE "audit_log" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "at" INTEGER NOT NULL, "actor_id" INTEGER NULL, "actor_name" TEXT NOT NULL, "action" TEXT NOT NULL, "target_type" TEXT NULL, "target_id" TEXT NULL, "detail" TEXT NULL, "outcome" TEXT NOT NULL DEFAULT 'ok'))sql"_s,
        uR"sql(CREATE TABLE "security_secrets" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))sql"_s,
        uR"sql(CREATE TABLE "shifts" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "opened_at" INTEGER NOT NULL, "opened_by" INTEGER NULL, "opened_by_name" TEXT NULL, "opening_cash_vnd" INTEGER NOT NULL DEFAULT 0, "closed_at" INTEGER NULL, "closed_by" INTEGER NULL, "closed_by_name" TEXT NULL, "expected_cash_vnd" INTEGER NULL, "counted_cash_vnd" INTEGER NULL, "handover_vnd" INTEGER NULL, "note" TEXT NULL))sql"_s,
        uR"sql(CREATE TABLE "money_categories" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "kind" INTEGER NOT NULL, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), "sort_order" INTEGER NOT NULL DEFAULT 0))sql"_s,
        uR"sql(CREATE TABLE "money_entries" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "kind" INTEGER NOT NULL, "amount_vnd" INTEGER NOT NULL CHECK("amount_vnd" > 0), "category_id" INTEGER NOT NULL REFERENCES money_categories (id), "source" INTEGER NOT NULL, "business_date" TEXT NOT NULL, "note" TEXT NULL, "counterparty" TEXT NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NULL, "created_by" INTEGER NULL, "created_by_name" TEXT NULL, "voided_at" INTEGER NULL, "voided_by" INTEGER NULL, "voided_by_name" TEXT NULL, "void_reason" TEXT NULL))sql"_s,
        uR"sql(CREATE TABLE "money_attachments" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "entry_id" INTEGER NOT NULL REFERENCES money_entries (id) ON DELETE CASCADE, "data_base64" TEXT NOT NULL, "created_at" INTEGER NOT NULL))sql"_s,
        uR"sql(CREATE TABLE "ingredients" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "unit" TEXT NOT NULL, "min_stock" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), "stock_qty" INTEGER NOT NULL DEFAULT 0, "stock_value_vnd" INTEGER NOT NULL DEFAULT 0, "avg_cost_milli" INTEGER NOT NULL DEFAULT 0, "created_at" INTEGER NOT NULL))sql"_s,
        uR"sql(CREATE TABLE "ingredient_packs" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "ingredient_id" INTEGER NOT NULL REFERENCES ingredients (id) ON DELETE CASCADE, "name" TEXT NOT NULL, "qty_base" INTEGER NOT NULL CHECK("qty_base" > 0)))sql"_s,
        uR"sql(CREATE TABLE "recipe_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "product_id" INTEGER NOT NULL REFERENCES products (id), "ingredient_id" INTEGER NOT NULL REFERENCES ingredients (id), "qty" INTEGER NOT NULL CHECK("qty" > 0), UNIQUE ("product_id", "ingredient_id")))sql"_s,
        uR"sql(CREATE TABLE "option_recipe_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "option_id" INTEGER NOT NULL REFERENCES product_options (id), "ingredient_id" INTEGER NOT NULL REFERENCES ingredients (id), "qty_delta" INTEGER NOT NULL, UNIQUE ("option_id", "ingredient_id")))sql"_s,
        uR"sql(CREATE TABLE "stock_movements" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "ingredient_id" INTEGER NOT NULL REFERENCES ingredients (id), "kind" INTEGER NOT NULL, "qty" INTEGER NOT NULL, "value_vnd" INTEGER NOT NULL DEFAULT 0, "business_date" TEXT NOT NULL, "created_at" INTEGER NOT NULL, "created_by" INTEGER NULL, "created_by_name" TEXT NULL, "supplier" TEXT NULL, "pack_name" TEXT NULL, "note" TEXT NULL, "order_id" INTEGER NULL, "product_id" INTEGER NULL, "reverses_id" INTEGER NULL, "count_id" INTEGER NULL))sql"_s,
        uR"sql(CREATE TABLE "stock_counts" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "counted_at" INTEGER NOT NULL, "business_date" TEXT NOT NULL, "created_by" INTEGER NULL, "created_by_name" TEXT NULL, "note" TEXT NULL))sql"_s,
        uR"sql(CREATE TABLE "stock_count_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "count_id" INTEGER NOT NULL REFERENCES stock_counts (id) ON DELETE CASCADE, "ingredient_id" INTEGER NOT NULL REFERENCES ingredients (id), "system_qty" INTEGER NOT NULL, "counted_qty" INTEGER NOT NULL, "diff_qty" INTEGER NOT NULL, "diff_value_vnd" INTEGER NOT NULL DEFAULT 0))sql"_s,
        uR"sql(CREATE TABLE "kitchen_cancels" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "order_id" INTEGER NOT NULL REFERENCES orders (id) ON DELETE CASCADE, "product_name" TEXT NOT NULL, "option_name" TEXT NULL, "note" TEXT NULL, "qty" INTEGER NOT NULL CHECK("qty" > 0), "created_at" INTEGER NOT NULL, "printed" INTEGER NOT NULL DEFAULT 0 CHECK ("printed" IN (0, 1))))sql"_s,
    };

// Compared with indexDefinitions() as a list, so the order counts as well as the text. SQLite
// keeps the words of a CREATE INDEX as they were given, so a different space or quote is a
// difference too. The WHERE clauses make partial indexes, and their conditions are part of what is
// checked.
const QStringList expectedIndexes {
    uR"sql(CREATE INDEX idx_orders_created_at ON orders (created_at))sql"_s,
    uR"sql(CREATE INDEX idx_orders_status ON orders (status, voided_at))sql"_s,
    uR"sql(CREATE INDEX idx_orders_paid_at ON orders (paid_at))sql"_s,
    uR"sql(CREATE INDEX idx_order_items_order ON order_items (order_id))sql"_s,
    uR"sql(CREATE INDEX idx_audit_log_at ON audit_log (at))sql"_s,
    uR"sql(CREATE INDEX idx_money_entries_date ON money_entries (business_date))sql"_s,
    uR"sql(CREATE INDEX idx_recipe_product ON recipe_lines (product_id))sql"_s,
    uR"sql(CREATE INDEX idx_option_recipe_option ON option_recipe_lines (option_id))sql"_s,
    uR"sql(CREATE INDEX idx_stock_mov_ing ON stock_movements (ingredient_id, business_date, qty, value_vnd))sql"_s,
    uR"sql(CREATE INDEX idx_stock_mov_order ON stock_movements (order_id))sql"_s,
    uR"sql(CREATE INDEX idx_stock_mov_by_hand ON stock_movements (id) WHERE kind NOT IN (2, 3))sql"_s,
    uR"sql(CREATE INDEX idx_orders_shift ON orders (shift_id))sql"_s,
    uR"sql(CREATE INDEX idx_stock_mov_reversal ON stock_movements (business_date, reverses_id, kind) WHERE kind = 7)sql"_s,
};

// A version-1 file as the first edition wrote it: eight tables, `orders` without its actor,
// channel and shift columns, `order_items` without kitchen_sent_qty, `shop_profile` without
// its tax and ledger columns, and the first four indexes.
const QStringList versionOneStatements {
    uR"sql(CREATE TABLE "categories" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "sort_order" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))sql"_s,
    uR"sql(CREATE TABLE "products" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "category_id" INTEGER NOT NULL REFERENCES categories (id), "name" TEXT NOT NULL, "price_vnd" INTEGER NOT NULL CHECK("price_vnd" >= 0), "sort_order" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))sql"_s,
    uR"sql(CREATE TABLE "product_options" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "product_id" INTEGER NOT NULL REFERENCES products (id), "name" TEXT NOT NULL, "price_delta_vnd" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))sql"_s,
    uR"sql(CREATE TABLE "dining_tables" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "label" TEXT NOT NULL UNIQUE, "sort_order" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))))sql"_s,
    uR"sql(CREATE TABLE "orders" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "business_date" TEXT NOT NULL, "code" INTEGER NOT NULL, "table_id" INTEGER NULL REFERENCES dining_tables (id), "status" INTEGER NOT NULL DEFAULT 0, "discount_percent" INTEGER NOT NULL DEFAULT 0 CHECK("discount_percent" BETWEEN 0 AND 100), "discount_vnd" INTEGER NOT NULL DEFAULT 0 CHECK("discount_vnd" >= 0), "subtotal_vnd" INTEGER NOT NULL DEFAULT 0, "total_vnd" INTEGER NOT NULL DEFAULT 0, "note" TEXT NULL, "created_at" INTEGER NOT NULL, "paid_at" INTEGER NULL, "payment_method" INTEGER NULL, "cash_received_vnd" INTEGER NULL, "void_reason" TEXT NULL, UNIQUE ("business_date", "code")))sql"_s,
    uR"sql(CREATE TABLE "order_items" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "order_id" INTEGER NOT NULL REFERENCES orders (id) ON DELETE CASCADE, "product_id" INTEGER NULL REFERENCES products (id), "product_name_snapshot" TEXT NOT NULL, "option_snapshot" TEXT NULL, "unit_price_vnd" INTEGER NOT NULL CHECK("unit_price_vnd" >= 0), "quantity" INTEGER NOT NULL CHECK("quantity" > 0), "line_total_vnd" INTEGER NOT NULL, "note" TEXT NULL))sql"_s,
    uR"sql(CREATE TABLE "shop_profile" ("id" INTEGER NOT NULL DEFAULT 1, "name" TEXT NOT NULL DEFAULT 'Quán cà phê', "address" TEXT NOT NULL DEFAULT '', "phone" TEXT NOT NULL DEFAULT '', "receipt_footer" TEXT NOT NULL DEFAULT 'PHIẾU TẠM TÍNH – KHÔNG PHẢI HÓA ĐƠN', PRIMARY KEY ("id")))sql"_s,
    uR"sql(CREATE TABLE "app_settings" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))sql"_s,
    uR"sql(CREATE INDEX idx_orders_created_at ON orders (created_at))sql"_s,
    uR"sql(CREATE INDEX idx_orders_status ON orders (status))sql"_s,
    uR"sql(CREATE INDEX idx_orders_paid_at ON orders (paid_at))sql"_s,
    uR"sql(CREATE INDEX idx_order_items_order ON order_items (order_id))sql"_s,
    u"INSERT INTO shop_profile DEFAULT VALUES"_s,
};

// The indexes whose columns changed without a version of their own, as files were first made
// with them: the stock index (versions 6 and 7) before it carried quantity and value, the
// status index before it carried the void's time.
const QHash<QString, QString> firstForms {
    {u"idx_stock_mov_ing"_s,
        u"CREATE INDEX idx_stock_mov_ing ON stock_movements (ingredient_id, business_date)"_s},
    {u"idx_orders_status"_s, u"CREATE INDEX idx_orders_status ON orders (status)"_s},
};

// A file at `version` (2 to 7), made from the column lists: each table that version had,
// with the columns it had then, and the indexes of that version in their first form (the
// shift and reversal indexes came later without a version of their own, so no such file has
// them).
QStringList statementsAtVersion(int version)
{
    QStringList statements;
    // A table belongs to the file when the version that introduced it is not later than the one
    // asked for. The tables come first because an index can be created only on a table that
    // exists.
    for (const TableSchema *table : tableSchemas())
        if (table->since <= version)
            statements << table->createStatementAt(version);
    // value() returns its second argument when the name is not in firstForms, so most indexes keep
    // their present statement. At version 6, for example, idx_stock_mov_ing is written with two
    // columns, while idx_audit_log_at is written as it is defined today.
    for (const IndexDefinition &index : indexDefinitions())
        if (index.since <= version && index.name != u"idx_orders_shift"_s
            && index.name != u"idx_stock_mov_reversal"_s)
            statements << firstForms.value(index.name, index.createStatement);
    // The profile is a single row that the file must already have: the upgrade test changes it
    // with an UPDATE, which would touch nothing without it.
    statements << u"INSERT INTO shop_profile DEFAULT VALUES"_s;
    return statements;
}

// A plan that writes a file at an older version.
SchemaPlan olderPlan(int version)
{
    // The version is captured by value because the plan calls the lambda after this function has
    // returned. Version 1 uses the statements written out above, so that one starting point does
    // not depend on the column lists under test. The second function returns no upgrade
    // statements: such a plan is meant for making a file, not for raising one.
    return SchemaPlan {version,
        [version] { return version == 1 ? versionOneStatements : statementsAtVersion(version); },
        [](int) { return QStringList(); }, {}};
}

QString textOf(const SqlValue &value)
{
    // NULL and numbers give an empty string, the same as an empty text. Callers that need to see a
    // number must handle it before calling this, as columnInfo does.
    return std::holds_alternative<QString>(value) ? std::get<QString>(value) : QString();
}

// type, name and SQL of every schema entry, in creation order.
QList<QStringList> masterEntries(AppDatabase &db, const QString &orderBy = u"rowid"_s)
{
    // The name filter drops SQLite's own entries, such as sqlite_sequence for AUTOINCREMENT and
    // the automatic indexes behind UNIQUE. The sort column is joined into the SQL because a bound
    // parameter would be a constant value, not a column name; callers pass rowid for creation
    // order or name for an order that does not depend on it.
    const SqlResult result = db.select(
        u"SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY "_s
        + orderBy);
    QList<QStringList> entries;
    for (const auto &row : result.rows)
        entries.append({textOf(row.at(0)), textOf(row.at(1)), textOf(row.at(2))});
    return entries;
}

// Every table's columns as PRAGMA table_info gives them: name, type, NOT NULL, default, key.
QStringList columnInfo(AppDatabase &db)
{
    QStringList info;
    for (const QString &table : tableNames()) {
        const SqlResult result = db.select(
            u"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)"_s,
            {table});
        for (const auto &row : result.rows) {
            // One line of text for each column, starting with its table. The id of categories
            // becomes categories|id|INTEGER|1||1: type, NOT NULL set, no default, part of the key.
            // A column without a default has an empty cell, while a default of empty text shows as
            // two quote marks, so the two stay distinct.
            QStringList cells {table};
            for (const SqlValue &cell : row)
                cells << (std::holds_alternative<qint64>(cell)
                        ? QString::number(std::get<qint64>(cell))
                        : textOf(cell));
            info << cells.join(u'|');
        }
    }
    return info;
}

} // namespace

TEST(Schema, NewFileHoldsTheTablesAndIndexesInCreationOrder)
{
    TempDatabase db;
    // Built in the order in which a new file is created: tables first, then indexes. The
    // comparison covers the order too, since masterEntries sorts by rowid unless told otherwise.
    QList<QStringList> expected;
    // The names and the written statements are paired by position, so expectedTables must follow
    // the order of tableNames().
    for (qsizetype i = 0; i < expectedTables.size(); ++i)
        expected.append({u"table"_s, tableNames().at(i), expectedTables.at(i)});
    // The index entries come from the program's own definitions, which would prove little alone.
    // The last check of this test compares those definitions with the written list, so together
    // they tie the file to the text above.
    for (const IndexDefinition &index : indexDefinitions())
        expected.append({u"index"_s, index.name, index.createStatement});
    EXPECT_EQ(masterEntries(db.db()), expected);
    // The lambda is called on the spot to gather the statements, so a failure prints two plain
    // lists of SQL.
    EXPECT_EQ(expectedIndexes, [] {
        QStringList statements;
        for (const IndexDefinition &index : indexDefinitions())
            statements << index.createStatement;
        return statements;
    }());
}

TEST(Schema, NewFileHasOneShopProfileOfDefaults)
{
    TempDatabase db;
    // Nothing is inserted here, so the row read is the one that creating the file put there.
    const ShopProfileData profile = db->shopProfile().select().getSingle();
    EXPECT_EQ(profile.id, 1);
    EXPECT_EQ(profile.name, u"Quán cà phê"_s);
    // A null QString equals an empty one, so this and the similar checks below ask for empty text.
    EXPECT_EQ(profile.address, QString());
    EXPECT_EQ(profile.phone, QString());
    // The escape is the en dash that the schema's default text contains as a plain character.
    EXPECT_EQ(profile.receiptFooter, u"PHIẾU TẠM TÍNH \u2013 KHÔNG PHẢI HÓA ĐƠN"_s);
    EXPECT_EQ(profile.taxCode, QString());
    EXPECT_EQ(profile.ownerName, QString());
    EXPECT_EQ(profile.businessLocation, QString());
    EXPECT_EQ(profile.ledgerTransactionText, u"Bán hàng cho: Bán cho người tiêu dùng"_s);
}

TEST(Schema, ListsHoldTheTablesThenTheIndexes)
{
    TempDatabase db;
    const QList<SchemaEntity> entities = db->tables().allSchemaEntities();
    const QList<const TableDescriptor *> tables = db->tables().allTables();
    // 23 tables and 13 indexes make 36 entries. These are assertions that stop the test, because
    // the loops below index into both lists.
    ASSERT_EQ(entities.size(), 36);
    ASSERT_EQ(tables.size(), 23);
    for (qsizetype i = 0; i < 23; ++i) {
        EXPECT_TRUE(entities.at(i).isTable());
        // Addresses are compared, not contents: both lists must refer to the same table object.
        EXPECT_EQ(entities.at(i).table, tables.at(i));
        EXPECT_EQ(tables.at(i)->sqlName(), tableNames().at(i));
    }
    // The indexes start right after the tables, so index i is at position 23 + i: the first at 23
    // and the last at 35.
    for (qsizetype i = 0; i < 13; ++i)
        EXPECT_EQ(entities.at(23 + i).name(), indexDefinitions().at(i).name);
    // The typed accessors and the general list must give the same objects, so code that holds one
    // can be compared by address with the other.
    EXPECT_EQ(tables.first(), &db->categories());
    EXPECT_EQ(tables.last(), &db->kitchenCancels());
    EXPECT_EQ(db->tables().tableNamed(u"stock_movements"), &db->stockMovements());
    EXPECT_EQ(db->tables().idxStockMovIng().name, u"idx_stock_mov_ing"_s);
}

TEST(Schema, CurrentVersionNeedsNoUpgrade)
{
    // The argument is the version a file is at, so a file already at the current one must get an
    // empty list.
    EXPECT_TRUE(upgradeStatements(AppDatabase::schemaVersion).isEmpty());
}

// The parameter is the version of the old file. GoogleTest makes a separate object for each
// parameter, so each run has its own directory and the runs cannot meet in old.sqlite.
class SchemaUpgrade : public ::testing::TestWithParam<int>
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no file is written when the
    // directory could not be made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path() const { return QDir(dir_.path()).filePath(u"old.sqlite"_s); }

    // Removes the directory and the database in it when the fixture is destroyed.
    QTemporaryDir dir_;
};

// A file of every older version, with rows in it, comes out of the upgrade with the same
// schema as a new file, column for column, and keeps its rows: the added columns read NULL
// or their defaults.
TEST_P(SchemaUpgrade, MatchesANewFileAndKeepsTheRows)
{
    const int version = GetParam();
    {
        // The block ends the old database object before the same path is opened again below. The
        // statements inside name just those columns that version 1 had, because the same SQL runs
        // against each older version.
        auto old = AppDatabase::forFile(path(), olderPlan(version));
        // An UPDATE, since the plan has already put the profile row into the file.
        old->execute(u"UPDATE shop_profile SET name = ?1, address = ?2, phone = ?3"_s,
            {u"Quán Gió"_s, u"12 Lý Thường Kiệt"_s, u"0901"_s});
        old->execute(u"INSERT INTO dining_tables (label) VALUES ('Bàn 1')"_s);
        // Status 1 is paid and table_id 1 is the table inserted just above. The actor, channel and
        // shift columns are not named, since a version 1 file does not have them.
        old->execute(u"INSERT INTO orders (business_date, code, table_id, status, created_at) "
                     "VALUES ('2024-03-01', 1, 1, 1, 1709280000)"_s);
        // Two at 5000 make the line total of 10000. kitchen_sent_qty is left out because it is one
        // of the columns a later version added.
        old->execute(u"INSERT INTO order_items (order_id, product_name_snapshot, unit_price_vnd, "
                     "quantity, line_total_vnd) VALUES (1, 'Trà đá', 5000, 2, 10000)"_s);
        old->execute(u"INSERT INTO app_settings (key, value) VALUES ('print_mode', 'auto')"_s);
    }

    // No plan is passed, so the current one applies, and the upgrade has to be done by the time
    // forFile returns.
    auto upgraded = AppDatabase::forFile(path());
    TempDatabase fresh;
    // Sorted by name because creation order differs: an upgraded file has its old indexes before
    // tables that were added later. The SQL text is compared as well. SQLite rewrites a table's
    // stored statement when a column is added, so the new columns must come in the same order and
    // with the same words as in a new file.
    EXPECT_EQ(masterEntries(*upgraded, u"name"_s), masterEntries(fresh.db(), u"name"_s));
    // Read on a connection of the file's own, as both files' owner would.
    EXPECT_EQ(columnInfo(*upgraded), columnInfo(*AppDatabase::forFile(fresh.path())));
    // The stored version must have moved to 7, or the next opening would take the file for an old
    // one.
    EXPECT_EQ(upgraded->select(u"PRAGMA user_version"_s).rows.at(0).at(0), SqlValue(qint64(7)));

    const ShopProfileData profile = upgraded->shopProfile().select().getSingle();
    EXPECT_EQ(profile.name, u"Quán Gió"_s);
    EXPECT_EQ(profile.address, u"12 Lý Thường Kiệt"_s);
    EXPECT_EQ(profile.phone, u"0901"_s);
    // A column added to a table with rows gives those rows its default: empty text here, and the
    // ledger sentence below.
    EXPECT_EQ(profile.taxCode, QString());
    EXPECT_EQ(profile.ledgerTransactionText, u"Bán hàng cho: Bán cho người tiêu dùng"_s);

    const CafeOrder order = upgraded->orders().select().getSingle();
    // Stored as 1 before the upgrade, so this also shows that the enum numbers still mean the same
    // afterwards.
    EXPECT_EQ(order.status, OrderStatus::paid);
    EXPECT_EQ(order.tableId, 1);
    EXPECT_EQ(order.createdAt, QDateTime::fromSecsSinceEpoch(1709280000));
    // The columns added to orders are nullable and have no default, so an order written before
    // them reads as unset, not as 0 or empty text.
    EXPECT_EQ(order.createdBy, std::nullopt);
    EXPECT_EQ(order.voidedByName, std::nullopt);
    EXPECT_EQ(order.channel, std::nullopt);
    EXPECT_EQ(order.shiftId, std::nullopt);

    const OrderItem item = upgraded->orderItems().select().getSingle();
    EXPECT_EQ(item.quantity, 2);
    // This added column is NOT NULL, so its default of 0 has to fill the existing lines.
    EXPECT_EQ(item.kitchenSentQty, 0);
    EXPECT_EQ(upgraded->appSettings().select().getSingle().value, u"auto"_s);
}

// Version 7 is the current number and is here on purpose: its plan writes the first forms of two
// indexes and leaves out the shift and reversal indexes, so opening has to put that right without
// any change of version. The names come out as v1 to v7.
INSTANTIATE_TEST_SUITE_P(FromEveryOlderVersion, SchemaUpgrade, ::testing::Values(1, 2, 3, 4, 5, 6, 7),
    [](const auto &info) { return "v" + std::to_string(info.param); });

// A current file whose indexes still have their first forms is given the wider ones when it
// opens, in place, its version and rows unchanged, and the opening after that keeps them.
TEST(SchemaIndexes, AnOldFormOfAnIndexIsRebuiltAtOpeningWithoutAVersionChange)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"old.sqlite"_s);
    // Returns the stored statement of one index. The index has to exist, since at(0) on an empty
    // result is out of range.
    const auto indexSql = [](AppDatabase &db, const QString &name) {
        return db.select(u"SELECT sql FROM sqlite_master WHERE name = ?1"_s, {name})
            .rows.at(0)
            .at(0);
    };
    {
        // The plan carries the current version number but writes the indexes in their first forms,
        // so the version alone gives no sign that anything is to be done. The block closes the
        // file before it is opened again.
        auto old = AppDatabase::forFile(path, olderPlan(AppDatabase::schemaVersion));
        // The ingredient comes first because the movement refers to it as id 1.
        old->execute(u"INSERT INTO ingredients (name, unit, created_at) VALUES ('Sữa', 'ml', 0)"_s);
        old->execute(u"INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, "
                     "business_date, created_at) VALUES (1, 1, 500, 12000, '2025-03-01', 0)"_s);
        // voided_at is 200 so that the query after the rebuild, which asks for 150 or later, finds
        // this order through both columns of the wider status index.
        old->execute(u"INSERT INTO orders (business_date, code, status, created_at, voided_at) "
                     "VALUES ('2025-03-01', 1, 2, 100, 200)"_s);
        // Makes sure the file really starts with the first forms. If the plan wrote the wide ones,
        // the checks that follow would pass without a rebuild.
        for (auto form = firstForms.cbegin(); form != firstForms.cend(); ++form)
            EXPECT_EQ(indexSql(*old, form.key()), SqlValue(form.value()));
    }
    // The wide forms are written out as text instead of being taken from indexDefinitions(), so a
    // mistake in the definitions shows here too.
    const QHash<QString, QString> current {
        {u"idx_stock_mov_ing"_s,
            u"CREATE INDEX idx_stock_mov_ing ON stock_movements "
            "(ingredient_id, business_date, qty, value_vnd)"_s},
        {u"idx_orders_status"_s, u"CREATE INDEX idx_orders_status ON orders (status, voided_at)"_s},
    };
    {
        // Opening alone has to replace the indexes; no statement between here and the checks asks
        // for it.
        auto opened = AppDatabase::forFile(path);
        for (auto form = current.cbegin(); form != current.cend(); ++form)
            EXPECT_EQ(indexSql(*opened, form.key()), SqlValue(form.value()));
        // The rebuild must leave the version number at 7.
        EXPECT_EQ(opened->select(u"PRAGMA user_version"_s).rows.at(0).at(0), SqlValue(qint64(7)));
        // The sums can be answered from the wide index, so they also show that the rebuilt index
        // took in the row that was there before: 500 and 12000. Dates in year-month-day form sort
        // as text in calendar order, so '2025-03-01' is before '2025-04-01'.
        EXPECT_EQ(opened->select(u"SELECT SUM(qty), SUM(value_vnd) FROM stock_movements "
                                 "WHERE ingredient_id = 1 AND business_date < '2025-04-01'"_s)
                      .rows.at(0),
            (QList<SqlValue> {qint64(500), qint64(12000)}));
        // The order has status 2 and a void time of 200, which is at least 150, so its code 1 is
        // the one row expected.
        EXPECT_EQ(
            opened->select(u"SELECT code FROM orders WHERE status = 2 AND voided_at >= 150"_s).rows,
            (QList<QList<SqlValue>> {{qint64(1)}}));
    }
    // Opens a file that already has the wide forms, with the database from the block before
    // closed. The statements must still be the same.
    auto again = AppDatabase::forFile(path);
    for (auto form = current.cbegin(); form != current.cend(); ++form)
        EXPECT_EQ(indexSql(*again, form.key()), SqlValue(form.value()));
    // The plan is asked for the same kind of stock sum as above. EXPLAIN QUERY PLAN gives its
    // readable description in the last column of a row, and the first row is the search on
    // stock_movements.
    const auto plan = again->select(u"EXPLAIN QUERY PLAN SELECT SUM(qty) FROM stock_movements "
                                    "WHERE ingredient_id = 1 AND business_date < '2025-04-01'"_s);
    // COVERING means SQLite answers from the index without reading the table. That needs qty
    // inside the index, which the first form, with just ingredient and date, did not have. Taking
    // qty out again would keep the result right but fail this check. On a failure the plan's text
    // is printed.
    EXPECT_TRUE(std::get<QString>(plan.rows.at(0).last()).contains(u"COVERING INDEX idx_stock_mov_ing"_s))
        << std::get<QString>(plan.rows.at(0).last()).toStdString();
}
