/*
 * Gives the inventory tests a fresh database, a fixed clock, a session and builders for starting
 * data. The builders insert rows straight into the tables, past the repository's checks and its
 * audit log, so a test can begin from states such as negative stock and still find the log empty.
 * Tests then act through a repository and look at the result with balance, movements and
 * auditRows. A balance comes from the ingredient's own row and movements from the ledger, which is
 * why the two can be compared.
 */
#pragma once

#include "data/repositories/audit_repository.h"
#include "data/repositories/inventory_repository.h"
#include "domain/stock_costing.h"
#include "domain/app_exception.h"
#include "support/stock_printers.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

namespace inventory_test {

// Inline because several test sources include this header; otherwise the linker would find more
// than one definition.
inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A shop database with a signed-in owner, the screens' inventory store and the bare one the
// order store builds, and small builders for menu rows, ingredients and orders.
class InventoryFixture : public ::testing::Test
{
protected:
    // The database, clock and session come before the two repositories because members are
    // initialised in this order and the repositories' initialisers use them.
    TempDatabase db;
    FakeClock clock; // 2026-12-14 09:30
    TestSession session;
    const Actor owner {1, u("Chủ quán"), StaffRole::owner};
    const Actor manager {2, u("Quản lý Minh"), StaffRole::manager};
    const Actor cashier {3, u("Thu ngân Lan"), StaffRole::cashier};
    // Asks the session for the actor when it works, so a test can sign another person in or out
    // and go on using the same repository.
    InventoryRepository screens {StoreContext(db.db(), clock.clock(), session.actorFn())};
    InventoryRepository bare {StoreContext::internal(db.db(), clock.clock())};

    // GoogleTest builds a new fixture for each test, so a test that changes the sign-in does not
    // affect the next one.
    InventoryFixture() { session.signIn(owner); }

    qint64 addProduct(const QString &name)
    {
        // The category is made on first use and shared by later products; 0 means that there is
        // none yet.
        if (!categoryId_)
            categoryId_
                = db->categories().insert(CategoriesCompanion::insert({.name = u("Đồ uống")}));
        return db->products().insert(ProductsCompanion::insert(
            {.categoryId = categoryId_, .name = name, .priceVnd = 30'000}));
    }
    qint64 addOption(qint64 productId, const QString &name, bool active = true)
    {
        return db->productOptions().insert(ProductOptionsCompanion::insert(
            {.productId = productId, .name = name, .isActive = active}));
    }
    // An ingredient already holding `stock`, with the opening movement that brought it.
    qint64 addIngredient(const QString &name, StockBalance stock = {})
    {
        // The stock columns are stored as given. Nothing checks that value and average cost agree
        // with the quantity, so the caller has to pass figures that fit together.
        const qint64 id = db->ingredients().insert(IngredientsCompanion::insert({.name = name,
            .unit = u("g"),
            .stockQty = stock.qty,
            .stockValueVnd = stock.valueVnd,
            .avgCostMilli = stock.avgCostMilli,
            .createdAt = clock.now()}));
        // Without a quantity there is no movement, so the ingredient counts as never moved. The
        // movement's date lies before the clock's day, but its creation time is the clock's.
        if (stock.qty != 0)
            db->stockMovements().insert(StockMovementsCompanion::insert({.ingredientId = id,
                .kind = StockKind::opening,
                .qty = stock.qty,
                .valueVnd = stock.valueVnd,
                .businessDate = u("2026-12-01"),
                .createdAt = clock.now()}));
        return id;
    }
    void addRecipeLine(qint64 productId, qint64 ingredientId, qint64 qty)
    {
        db->recipeLines().insert(RecipeLinesCompanion::insert(
            {.productId = productId, .ingredientId = ingredientId, .qty = qty}));
    }
    void addOptionLine(qint64 optionId, qint64 ingredientId, qint64 delta)
    {
        db->optionRecipeLines().insert(OptionRecipeLinesCompanion::insert(
            {.optionId = optionId, .ingredientId = ingredientId, .qtyDelta = delta}));
    }
    qint64 addOrder()
    {
        // The code goes up with each order, starting at 1, so orders on the same date do not share
        // one.
        return db->orders().insert(OrdersCompanion::insert(
            {.businessDate = u("2026-12-01"), .code = ++orderCode_, .createdAt = clock.now()}));
    }
    qint64 addLine(qint64 orderId, std::optional<qint64> productId, qint64 quantity,
        std::optional<QString> option = std::nullopt)
    {
        // The price is always 30,000, so a quantity of 2 gives a line total of 60,000, whatever
        // product is named.
        auto line = OrderItemsCompanion::insert({.orderId = orderId,
            .productNameSnapshot = u("Món"),
            .unitPriceVnd = 30'000,
            .quantity = quantity,
            .lineTotalVnd = 30'000 * quantity});
        // Both may be empty: a line without a product keeps just its name snapshot, and a line
        // without an option has none recorded.
        line.productId = productId;
        line.optionSnapshot = option;
        return db->orderItems().insert(line);
    }
    void startTracking(const QString &date)
    {
        // The setting has one row per key, so a second call replaces the date instead of failing
        // on a duplicate.
        db->appSettings().insertOnConflictUpdate(
            AppSettingsCompanion::insert({.key = u("inventory_start"), .value = date}));
    }

    StockBalance balance(qint64 ingredientId)
    {
        // Reads the stored figures and does not add up movements, so a test can catch the two
        // drifting apart.
        const auto &t = db->ingredients();
        const Ingredient row = t.select().where(t.id.equals(ingredientId)).getSingle();
        return {row.stockQty, row.stockValueVnd, row.avgCostMilli};
    }
    // The movements written after the fixture's opening stock, oldest first.
    QList<StockMovement> movements()
    {
        const auto &t = db->stockMovements();
        return t.select().where(t.kind.notEquals(StockKind::opening)).orderBy({t.id.asc()}).get();
    }
    // The ledger's invariant: an ingredient's stock is the sum of all its movements.
    void expectStockMatchesLedger(qint64 ingredientId)
    {
        const auto &t = db->stockMovements();
        qint64 sum = 0;
        // Opening movements have to be included here. Coffee that opens at 1,000 and is counted at
        // 700 gives 1,000 - 300 = 700; without the opening the sum would be -300.
        for (const StockMovement &m : t.select().where(t.ingredientId.equals(ingredientId)).get())
            sum += m.qty;
        EXPECT_EQ(balance(ingredientId).qty, sum) << "ingredient " << ingredientId;
    }
    // Oldest first, so last() is the entry written by the latest operation.
    QList<AuditLogData> auditRows()
    {
        const auto &t = db->auditLog();
        return t.select().orderBy({t.id.asc()}).get();
    }

private:
    qint64 categoryId_ = 0;
    qint64 orderCode_ = 0;
};

} // namespace inventory_test
