/*
 * Checks the constraints of the shop schema by writing through the typed tables and seeing whether
 * SQLite takes the write. The fixture fills a new database with one row for each thing the cases
 * refer to and keeps the ids. One test goes through a list of named writes, each run in a
 * transaction that is undone, so that all of them start from the same rows. The other deletes
 * parents for good and checks that their children go with them, that a stock movement stays, and
 * that the change reports name the child tables too.
 */
#include "data/db/database_error.h"
#include "support/temp_database.h"
#include "support/wait_for.h"
#include "table_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// 08:00 UTC on 1 March 2024, the date that the fixture's order is filed under. A fixed moment
// keeps the rows the same in each run.
const QDateTime someTime = QDateTime::fromSecsSinceEpoch(1709280000);

// One row in each table that the cases refer to: category, product, option, dining table,
// order, ingredient, money category and voucher, stock count.
class Constraints : public ::testing::Test
{
public: // the cases reach the fixture through a reference to it
    // Parents are inserted before the rows that point to them, because foreign keys are checked:
    // the category before the product, the product before its option, the money category before
    // the voucher.
    void SetUp() override
    {
        category = db->categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
        product = addProduct(u"Cà phê đen"_s);
        option = db->productOptions().insert(
            ProductOptionsCompanion::insert({.productId = product, .name = u"Lớn"_s}));
        table = db->diningTables().insert(DiningTablesCompanion::insert({.label = u"Bàn 1"_s}));
        order = addOrder(u"2024-03-01"_s, 1);
        ingredient = addIngredient(u"Sữa"_s);
        moneyCategory = db->moneyCategories().insert(
            MoneyCategoriesCompanion::insert({.name = u"Điện"_s, .kind = MoneyKind::expense}));
        entry = addEntry(10000);
        count = db->stockCounts().insert(
            StockCountsCompanion::insert({.countedAt = someTime, .businessDate = u"2024-03-01"_s}));
    }

    // Without a category the product goes into the fixture's own. A case passes an id to point the
    // product at a category that does not exist.
    qint64 addProduct(
        const QString &name, qint64 price = 20000, std::optional<qint64> categoryId = {})
    {
        return db->products().insert(ProductsCompanion::insert(
            {.categoryId = categoryId.value_or(category), .name = name, .priceVnd = price}));
    }
    qint64 addOrder(const QString &date, qint64 code, std::optional<qint64> tableId = {})
    {
        auto values
            = OrdersCompanion::insert({.businessDate = date, .code = code, .createdAt = someTime});
        // The column is set only when a table is given; otherwise the order refers to no table and
        // there is no foreign key to check.
        if (tableId)
            values.tableId = *tableId;
        return db->orders().insert(values);
    }
    qint64 addIngredient(const QString &name)
    {
        return db->ingredients().insert(
            IngredientsCompanion::insert({.name = name, .unit = u"ml"_s, .createdAt = someTime}));
    }
    // An expense paid in cash. Only the amount and the category vary, so a refusal can be traced
    // to one of the two.
    qint64 addEntry(qint64 amount, std::optional<qint64> categoryId = {})
    {
        return db->moneyEntries().insert(MoneyEntriesCompanion::insert({
            .kind = MoneyKind::expense,
            .amountVnd = amount,
            .categoryId = categoryId.value_or(moneyCategory),
            .source = MoneySource::cash,
            .businessDate = u"2024-03-01"_s,
            .createdAt = someTime,
        }));
    }
    // The quantity is not given and takes its default. The line total repeats the unit price.
    qint64 addItem(qint64 orderId, qint64 unitPrice = 5000)
    {
        return db->orderItems().insert(OrderItemsCompanion::insert({
            .orderId = orderId,
            .productNameSnapshot = u"Trà đá"_s,
            .unitPriceVnd = unitPrice,
            .lineTotalVnd = unitPrice,
        }));
    }
    // A valid receipt of 10 units, so only the ingredient's id can make SQLite refuse it.
    qint64 addMovement(qint64 ingredientId)
    {
        return db->stockMovements().insert(StockMovementsCompanion::insert({
            .ingredientId = ingredientId,
            .kind = StockKind::receive,
            .qty = 10,
            .businessDate = u"2024-03-01"_s,
            .createdAt = someTime,
        }));
    }
    // A table name cannot be bound as an argument, so it is joined into the text; pass only names
    // written in the tests.
    qint64 rows(const QString &table)
    {
        return std::get<qint64>(db->select(u"SELECT COUNT(*) FROM "_s + table).rows.at(0).at(0));
    }

    TempDatabase db;
    // Ids of the rows that SetUp inserts. The cases read them when they run, not when the list is
    // built.
    qint64 category = 0, product = 0, option = 0, table = 0, order = 0, ingredient = 0;
    qint64 moneyCategory = 0, entry = 0, count = 0;
};

struct ConstraintCase
{
    const char *name;
    // Does the write under test. It gets the fixture as an argument and may add rows first, since
    // everything it does is undone.
    std::function<void(Constraints &)> write;
    // Whether SQLite is expected to take the whole write, including any preparing steps in it.
    bool accepted;
};

// Each CHECK, UNIQUE and foreign key at its edge. The cases run against a fixture, so they are
// listed inside the test body.
TEST_F(Constraints, SqliteAcceptsAndRefusesAtEachEdge)
{
    // These helpers return the write instead of doing it. The inner lambda copies its arguments,
    // because it runs long after the helper has returned. Only the two discount columns of the
    // fixture's order are changed, so both have to be within bounds for the update to pass.
    auto discount = [](qint64 percent, qint64 vnd) {
        return [=](Constraints &t) {
            OrdersCompanion values;
            values.discountPercent = percent;
            values.discountVnd = vnd;
            t.db->orders().update(values, t.db->orders().id.equals(t.order));
        };
    };
    auto recipe = [](bool otherProduct, qint64 qty) {
        return [=](Constraints &t) {
            // The second product is added when the case runs, inside its transaction, and so
            // disappears with it.
            const qint64 productId = otherProduct ? t.addProduct(u"Bạc xỉu"_s) : t.product;
            t.db->recipeLines().insert(RecipeLinesCompanion::insert(
                {.productId = productId, .ingredientId = t.ingredient, .qty = qty}));
        };
    };
    // The change in quantity may be negative, as the case with -5 shows, while a recipe line needs
    // at least 1.
    auto optionLine = [](qint64 delta) {
        return [=](Constraints &t) {
            t.db->optionRecipeLines().insert(OptionRecipeLinesCompanion::insert(
                {.optionId = t.option, .ingredientId = t.ingredient, .qtyDelta = delta}));
        };
    };
    auto pack = [](qint64 qtyBase) {
        return [=](Constraints &t) {
            t.db->ingredientPacks().insert(IngredientPacksCompanion::insert(
                {.ingredientId = t.ingredient, .name = u"Thùng"_s, .qtyBase = qtyBase}));
        };
    };
    // Cases sit on both sides of an edge where there is one: price 0 passes and -1 does not, 100
    // percent passes and 101 does not, an amount of 1 passes and 0 does not. The id 999 stands for
    // a row that does not exist, so a case that uses it tests the foreign key.
    const QList<ConstraintCase> cases {
        {"price0", [](Constraints &t) { t.addProduct(u"Nước"_s, 0); }, true},
        {"priceMinus1", [](Constraints &t) { t.addProduct(u"Nước"_s, -1); }, false},
        {"optionDeltaMinus5000",
            [](Constraints &t) {
                // An option may lower the price, so -5000 passes here although a product's own
                // price of -1 is refused.
                t.db->productOptions().insert(ProductOptionsCompanion::insert(
                    {.productId = t.product, .name = u"Nhỏ"_s, .priceDeltaVnd = -5000}));
            },
            true},
        {"discountPercent0", discount(0, 0), true},
        {"discountPercent100", discount(100, 0), true},
        {"discountPercent101", discount(101, 0), false},
        {"discountPercentMinus1", discount(-1, 0), false},
        {"discountVndMinus1", discount(0, -1), false},
        {"unitPriceMinus1", [](Constraints &t) { t.addItem(t.order, -1); }, false},
        {"quantityUpdatedTo0",
            [](Constraints &t) {
                // The item is inserted with a valid quantity first, so the refusal comes from the
                // update to 0.
                const qint64 item = t.addItem(t.order);
                OrderItemsCompanion values;
                values.quantity = 0;
                t.db->orderItems().update(values, t.db->orderItems().id.equals(item));
            },
            false},
        {"cancelQty0",
            [](Constraints &t) {
                t.db->kitchenCancels().insert(KitchenCancelsCompanion::insert({.orderId = t.order,
                    .productName = u"Trà"_s,
                    .qty = 0,
                    .createdAt = someTime}));
            },
            false},
        {"printed2",
            [](Constraints &t) {
                // Columns are given by name with raw integers, so that a 2 can be sent to
                // `printed`. The other values are ordinary ones, which leaves the 2 as the reason
                // for the refusal.
                t.db->kitchenCancels().insertColumns(
                    {{u"order_id"_s, t.order}, {u"product_name"_s, u"Trà"_s}, {u"qty"_s, qint64(1)},
                        {u"created_at"_s, qint64(1)}, {u"printed"_s, qint64(2)}});
            },
            false},
        {"isActive2",
            [](Constraints &t) {
                // A raw 2 again, this time for a flag; the name is one that the fixture does not
                // use.
                t.db->categories().insertColumns(
                    {{u"name"_s, u"Khác"_s}, {u"is_active"_s, qint64(2)}});
            },
            false},
        {"amount1", [](Constraints &t) { t.addEntry(1); }, true},
        {"amount0", [](Constraints &t) { t.addEntry(0); }, false},
        {"amountMinus1", [](Constraints &t) { t.addEntry(-1); }, false},
        {"qtyBase1", pack(1), true},
        {"qtyBase0", pack(0), false},
        {"recipeQty1", recipe(false, 1), true},
        {"recipeQty0", recipe(false, 0), false},
        {"recipeQtyMinus1", recipe(false, -1), false},
        {"optionQtyDeltaMinus5", optionLine(-5), true},
        {"sameRecipePairTwice",
            [=](Constraints &t) {
                // The quantities differ on purpose: a product and an ingredient may meet in one
                // line only, whatever its quantity.
                recipe(false, 1)(t);
                recipe(false, 2)(t);
            },
            false},
        {"sameIngredientInTwoRecipes",
            [=](Constraints &t) {
                // The same ingredient, but the second line belongs to another product, so the pair
                // is new.
                recipe(false, 1)(t);
                recipe(true, 1)(t);
            },
            true},
        {"sameOptionPairTwice",
            [=](Constraints &t) {
                // The rule for recipe lines holds for options too: a second line for the same
                // option and ingredient is refused even with another change.
                optionLine(1)(t);
                optionLine(2)(t);
            },
            false},
        {"tableLabelOfAnInactiveTable",
            [](Constraints &t) {
                // Switching a table off does not free its label, because the uniqueness covers
                // inactive rows as well.
                DiningTablesCompanion off;
                off.isActive = false;
                t.db->diningTables().update(off, t.db->diningTables().id.equals(t.table));
                t.db->diningTables().insert(DiningTablesCompanion::insert({.label = u"Bàn 1"_s}));
            },
            false},
        {"sameOrderCodeSameDay", [](Constraints &t) { t.addOrder(u"2024-03-01"_s, 1); }, false},
        {"sameOrderCodeOtherDay", [](Constraints &t) { t.addOrder(u"2024-03-02"_s, 1); }, true},
        {"productOfNoCategory", [](Constraints &t) { t.addProduct(u"Nước"_s, 0, 999); }, false},
        {"orderAtNoTable", [](Constraints &t) { t.addOrder(u"2024-03-02"_s, 1, 999); }, false},
        {"itemOfNoOrder", [](Constraints &t) { t.addItem(999); }, false},
        {"voucherOfNoCategory", [](Constraints &t) { t.addEntry(1000, 999); }, false},
        {"imageOfNoVoucher",
            [](Constraints &t) {
                t.db->moneyAttachments().insert(MoneyAttachmentsCompanion::insert(
                    {.entryId = 999, .dataBase64 = u"iVBORw0KGgo="_s, .createdAt = someTime}));
            },
            false},
        {"movementOfNoIngredient", [](Constraints &t) { t.addMovement(999); }, false},
        {"movementWithDanglingIds",
            [](Constraints &t) {
                // The movement's ingredient exists, but the ids set below point at no rows. SQLite
                // takes them, so these four columns can go on naming rows that are gone. The
                // negative quantity of a sale is accepted too.
                auto values = StockMovementsCompanion::insert({.ingredientId = t.ingredient,
                    .kind = StockKind::sale,
                    .qty = -5,
                    .businessDate = u"2024-03-01"_s,
                    .createdAt = someTime});
                values.orderId = 999;
                values.productId = 998;
                values.reversesId = 997;
                values.countId = 996;
                t.db->stockMovements().insert(values);
            },
            true},
        {"deleteCategoryWithProducts",
            [](Constraints &t) {
                // The fixture's product is in this category, and its foreign key stops the delete
                // instead of cascading.
                t.db->categories().deleteWhere(t.db->categories().id.equals(t.category));
            },
            false},
        {"deleteMoneyCategoryInUse",
            [](Constraints &t) {
                // The fixture's voucher uses this category, so the delete is refused.
                t.db->moneyCategories().deleteWhere(
                    t.db->moneyCategories().id.equals(t.moneyCategory));
            },
            false},
        {"deleteIngredientInARecipe",
            [=](Constraints &t) {
                // The fixture has no recipe line, so one is added to give the ingredient a row
                // that depends on it.
                recipe(false, 1)(t);
                t.db->ingredients().deleteWhere(t.db->ingredients().id.equals(t.ingredient));
            },
            false},
    };
    for (const ConstraintCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a transaction that is always undone, so the cases stay apart. The
        // statement after it waits for the write's answer, which nothing else in the body reads.
        bool refused = false;
        try {
            db->transaction([&] {
                c.write(*this);
                db->execute(u"SELECT 1"_s);
                // Reached only when the write and the SELECT both passed. The exception makes the
                // transaction roll back, and being no SqlError it leaves `refused` false.
                throw std::logic_error("undo");
            });
        } catch (const SqlError &) {
            // SQLite's refusal also leaves through the transaction, so whatever the case wrote
            // before it is undone as well.
            refused = true;
        } catch (const std::logic_error &) { }
        EXPECT_EQ(!refused, c.accepted);
    }
}

TEST_F(Constraints, DeletesCascadeToTheirChildren)
{
    // The rows up to the connect below give the order, the voucher, a new ingredient and the stock
    // count children of their own, before anything is deleted.
    addItem(order);
    db->kitchenCancels().insert(KitchenCancelsCompanion::insert(
        {.orderId = order, .productName = u"Trà"_s, .qty = 1, .createdAt = someTime}));
    db->moneyAttachments().insert(MoneyAttachmentsCompanion::insert(
        {.entryId = entry, .dataBase64 = u"iVBORw0KGgo="_s, .createdAt = someTime}));
    // An ingredient of its own with nothing but a pack. The fixture's ingredient will not do, as
    // the count line and the movement below refer to it.
    const qint64 bare = addIngredient(u"Đường"_s);
    db->ingredientPacks().insert(IngredientPacksCompanion::insert(
        {.ingredientId = bare, .name = u"Bao"_s, .qtyBase = 1000}));
    db->stockCountLines().insert(StockCountLinesCompanion::insert({.countId = count,
        .ingredientId = ingredient,
        .systemQty = 5,
        .countedQty = 3,
        .diffQty = -2}));
    auto adjust = StockMovementsCompanion::insert({.ingredientId = ingredient,
        .kind = StockKind::countAdjust,
        .qty = -2,
        .businessDate = u"2024-03-01"_s,
        .createdAt = someTime});
    // Ties the movement to the count by an id that is not a foreign key, so the movement has to
    // outlive the count.
    adjust.countId = count;
    db->stockMovements().insert(adjust);

    // Connected only after the rows above are written, so that the first report collected is the
    // one for the deleted order.
    QList<TableUpdates> reports;
    QObject::connect(&db.db(), &AppDatabase::tablesUpdated,
        [&](const TableUpdates &updates) { reports.append(updates); });
    // The result counts the rows that the condition matched, not those removed by the cascade: the
    // order takes an item and a kitchen cancel with it, yet the answer is 1.
    EXPECT_EQ(db->orders().deleteWhere(db->orders().id.equals(order)), 1);
    EXPECT_EQ(db->moneyEntries().deleteWhere(db->moneyEntries().id.equals(entry)), 1);
    EXPECT_EQ(db->ingredients().deleteWhere(db->ingredients().id.equals(bare)), 1);
    EXPECT_EQ(db->stockCounts().deleteWhere(db->stockCounts().id.equals(count)), 1);

    // Four deletes empty five tables, since the order has children in two of them.
    for (const char16_t *child : {u"order_items", u"kitchen_cancels", u"money_attachments",
             u"ingredient_packs", u"stock_count_lines"})
        EXPECT_EQ(rows(QString::fromUtf16(child)), 0) << QString::fromUtf16(child).toStdString();
    const StockMovement kept = db->stockMovements().select().getSingle();
    // The id still names the deleted count; the cascade neither removed the movement nor cleared
    // the column.
    EXPECT_EQ(kept.countId, count);

    // The typed delete reports its table as a delete, which the watchers of the children hear.
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 4; }));
    // The reports come in the order of the deletes, so the first is that of the order.
    const TableUpdates first = reports.at(0);
    EXPECT_TRUE(first.contains(TableUpdate {u"orders"_s, UpdateKind::remove}));
    // The delete names only `orders`. The child tables are reported with it, so that whoever
    // watches them learns of rows that went by cascade.
    EXPECT_TRUE(first.contains(TableUpdate {u"order_items"_s, UpdateKind::remove}));
    EXPECT_TRUE(first.contains(TableUpdate {u"kitchen_cancels"_s, UpdateKind::remove}));
}

} // namespace
