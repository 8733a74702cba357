/*
 * Inserts one row into a table through its insert form, reads it back as a typed row and compares
 * the whole of it with a literal. One test does this for table after table on a single new
 * database, so the order of the steps matters: later rows point at id 1 of tables filled earlier,
 * such as a product at its category and an order line at its order. A wrong default, whether it
 * comes from the SQL declaration or from the insert form, shows as a mismatch between the two
 * rows.
 */
#include "support/temp_database.h"
#include "table_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Whole seconds, because time columns store seconds: a fraction here would be lost in the database
// and the rows would no longer compare equal. The value is 2024-03-01 08:00 UTC.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1709280000);
// Business dates are stored as text, so this stays a string.
const QString day = u"2024-03-01"_s;

// Inserts the insert form with only its required columns and reads the row back whole: every
// other column takes its default, or NULL.
template<class Def>
void expectStored(
    const Table<Def> &table, const typename Def::Companion &values, typename Def::Row expected)
{
    // The select below has no filter, so the table must be empty before this insert.
    const qint64 id = table.insert(values);
    // Rows keyed by text, such as settings and secrets, have no id member. The test is made at
    // compile time because a plain if would not compile for them. expected is passed by value, so
    // the caller's row is not changed.
    if constexpr (requires { expected.id; })
        expected.id = id;
    // Whole rows are compared, so a nullable field the caller left out must come back as NULL and
    // an unnamed number as 0.
    EXPECT_EQ(table.select().getSingle(), expected);
}

TEST(MinimalInsert, EveryTableFillsItsDefaults)
{
    // The shop profile gets no insert below: a new file already holds its one row.
    TempDatabase db;
    expectStored(db->categories(), CategoriesCompanion::insert({.name = u"Cà phê"_s}),
        Category {.name = u"Cà phê"_s, .sortOrder = 0, .isActive = true});
    // categoryId 1 is the category inserted just above, since ids in a new file start at 1.
    // sortOrder is not named in the expected row, where it is 0, the same as the column's default.
    expectStored(db->products(),
        ProductsCompanion::insert({.categoryId = 1, .name = u"Trà"_s, .priceVnd = 5000}),
        Product {.categoryId = 1, .name = u"Trà"_s, .priceVnd = 5000, .isActive = true});
    expectStored(db->productOptions(),
        ProductOptionsCompanion::insert({.productId = 1, .name = u"Lớn"_s}),
        ProductOption {.productId = 1, .name = u"Lớn"_s, .priceDeltaVnd = 0, .isActive = true});
    expectStored(db->diningTables(), DiningTablesCompanion::insert({.label = u"Bàn 1"_s}),
        DiningTable {.label = u"Bàn 1"_s, .sortOrder = 0, .isActive = true});
    // The discounts and totals are left out on both sides and must read 0; the times and names of
    // payment and voiding must read NULL.
    expectStored(db->orders(),
        OrdersCompanion::insert({.businessDate = day, .code = 1, .createdAt = t0}),
        CafeOrder {.businessDate = day, .code = 1, .status = OrderStatus::open, .createdAt = t0});
    // quantity has no DEFAULT in the table's SQL; the 1 comes from the insert form itself.
    // kitchenSentQty is the other way round: the form leaves it out and the column gives 0.
    expectStored(db->orderItems(),
        OrderItemsCompanion::insert({.orderId = 1,
            .productNameSnapshot = u"Trà"_s,
            .unitPriceVnd = 5000,
            .lineTotalVnd = 5000}),
        OrderItem {.orderId = 1,
            .productNameSnapshot = u"Trà"_s,
            .unitPriceVnd = 5000,
            .quantity = 1,
            .lineTotalVnd = 5000,
            .kitchenSentQty = 0});
    // The key is text, so no id is filled in and the row is compared as written.
    expectStored(db->appSettings(), AppSettingsCompanion::insert({.key = u"k"_s, .value = u"v"_s}),
        AppSetting {.key = u"k"_s, .value = u"v"_s});
    expectStored(db->staffUsers(),
        StaffUsersCompanion::insert({.displayName = u"Lan"_s,
            .role = StaffRole::cashier,
            .pinHash = u"h"_s,
            .pinSalt = u"s"_s,
            .pinIterations = 60000,
            .createdAt = t0,
            .updatedAt = t0}),
        StaffUser {.displayName = u"Lan"_s,
            .role = StaffRole::cashier,
            .pinHash = u"h"_s,
            .pinSalt = u"s"_s,
            .pinIterations = 60000,
            .isActive = true,
            .failedAttempts = 0,
            .mustChangePin = false,
            .createdAt = t0,
            .updatedAt = t0});
    expectStored(db->auditLog(),
        AuditLogCompanion::insert({.at = t0, .actorName = u"Hệ thống"_s, .action = u"sign_in"_s}),
        AuditLogData {
            .at = t0, .actorName = u"Hệ thống"_s, .action = u"sign_in"_s, .outcome = u"ok"_s});
    // Built directly instead of through insert: with both columns set, nothing is left to default.
    expectStored(db->securitySecrets(),
        SecuritySecretsCompanion {.key = u"recovery_salt"_s, .value = u"ab"_s},
        SecuritySecret {.key = u"recovery_salt"_s, .value = u"ab"_s});
    expectStored(db->shifts(), ShiftsCompanion::insert({.openedAt = t0}),
        Shift {.openedAt = t0, .openingCashVnd = 0});
    expectStored(db->moneyCategories(),
        MoneyCategoriesCompanion::insert({.name = u"Điện"_s, .kind = MoneyKind::expense}),
        MoneyCategory {
            .name = u"Điện"_s, .kind = MoneyKind::expense, .isActive = true, .sortOrder = 0});
    // categoryId here means the money category inserted just before, not the product category at
    // the top.
    expectStored(db->moneyEntries(),
        MoneyEntriesCompanion::insert({.kind = MoneyKind::expense,
            .amountVnd = 1,
            .categoryId = 1,
            .source = MoneySource::bank,
            .businessDate = day,
            .createdAt = t0}),
        MoneyEntry {.kind = MoneyKind::expense,
            .amountVnd = 1,
            .categoryId = 1,
            .source = MoneySource::bank,
            .businessDate = day,
            .createdAt = t0});
    expectStored(db->moneyAttachments(),
        MoneyAttachmentsCompanion::insert({.entryId = 1, .dataBase64 = u"iVBO"_s, .createdAt = t0}),
        MoneyAttachment {.entryId = 1, .dataBase64 = u"iVBO"_s, .createdAt = t0});
    expectStored(db->ingredients(),
        IngredientsCompanion::insert({.name = u"Sữa"_s, .unit = u"ml"_s, .createdAt = t0}),
        Ingredient {.name = u"Sữa"_s,
            .unit = u"ml"_s,
            .minStock = 0,
            .isActive = true,
            .stockQty = 0,
            .stockValueVnd = 0,
            .avgCostMilli = 0,
            .createdAt = t0});
    expectStored(db->ingredientPacks(),
        IngredientPacksCompanion::insert({.ingredientId = 1, .name = u"Hộp"_s, .qtyBase = 1000}),
        IngredientPack {.ingredientId = 1, .name = u"Hộp"_s, .qtyBase = 1000});
    expectStored(db->recipeLines(),
        RecipeLinesCompanion::insert({.productId = 1, .ingredientId = 1, .qty = 30}),
        RecipeLine {.productId = 1, .ingredientId = 1, .qty = 30});
    // A negative change is allowed, unlike the quantity of a recipe line, which the schema
    // requires to be above 0.
    expectStored(db->optionRecipeLines(),
        OptionRecipeLinesCompanion::insert({.optionId = 1, .ingredientId = 1, .qtyDelta = -5}),
        OptionRecipeLine {.optionId = 1, .ingredientId = 1, .qtyDelta = -5});
    expectStored(db->stockMovements(),
        StockMovementsCompanion::insert({.ingredientId = 1,
            .kind = StockKind::opening,
            .qty = 500,
            .businessDate = day,
            .createdAt = t0}),
        StockMovement {.ingredientId = 1,
            .kind = StockKind::opening,
            .qty = 500,
            .valueVnd = 0,
            .businessDate = day,
            .createdAt = t0});
    expectStored(db->stockCounts(),
        StockCountsCompanion::insert({.countedAt = t0, .businessDate = day}),
        StockCount {.countedAt = t0, .businessDate = day});
    // The difference is counted minus system: 480 - 500 = -20. It is passed in, not worked out by
    // the table.
    expectStored(db->stockCountLines(),
        StockCountLinesCompanion::insert(
            {.countId = 1, .ingredientId = 1, .systemQty = 500, .countedQty = 480, .diffQty = -20}),
        StockCountLine {.countId = 1,
            .ingredientId = 1,
            .systemQty = 500,
            .countedQty = 480,
            .diffQty = -20,
            .diffValueVnd = 0});
    expectStored(db->kitchenCancels(),
        KitchenCancelsCompanion::insert(
            {.orderId = 1, .productName = u"Trà"_s, .qty = 1, .createdAt = t0}),
        KitchenCancel {
            .orderId = 1, .productName = u"Trà"_s, .qty = 1, .createdAt = t0, .printed = false});
}

} // namespace
