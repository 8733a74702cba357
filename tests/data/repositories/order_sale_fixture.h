#pragma once

#include "order_store_fixture.h"
#include "support/stock_printers.h"

#include "data/db/database_error.h"
#include "domain/stock_costing.h"

// The order store over a stocked café with stock tracking on from today (2026-12-14):
// "Cà phê sữa" (35.000 đ) takes 18 g coffee and 30 ml milk, "Bạc xỉu" (25.000 đ) 10 g coffee
// and 40 ml milk, "Nước suối" (10.000 đ) has no recipe.
class OrderSaleTest : public OrderStoreTest
{
protected:
    static constexpr StockBalance coffeeAtStart {1000, 50'000, 50'000};
    static constexpr StockBalance milkAtStart {1000, 30'000, 30'000};

    const qint64 coffee = addIngredient(u"Cà phê"_s, coffeeAtStart);
    const qint64 milk = addIngredient(u"Sữa"_s, milkAtStart);
    const Product latte = addProduct(u"Cà phê sữa"_s, 35'000);
    const Product bacXiu = addProduct(u"Bạc xỉu"_s, 25'000);
    const Product water = addProduct(u"Nước suối"_s, 10'000);

    OrderSaleTest()
    {
        addRecipeLine(latte.id, coffee, 18);
        addRecipeLine(latte.id, milk, 30);
        addRecipeLine(bacXiu.id, coffee, 10);
        addRecipeLine(bacXiu.id, milk, 40);
        startTracking(u"2026-12-14"_s);
    }

    // An open order of one "Cà phê sữa" and two "Bạc xỉu": 85.000 đ.
    qint64 openOrderOf85k()
    {
        const qint64 id = orders.createOrder();
        orders.addItem(id, latte, std::nullopt);
        orders.addItem(id, bacXiu, std::nullopt);
        orders.addItem(id, bacXiu, std::nullopt);
        return id;
    }
    // The same order paid in cash by the signed-in person, its recipes deducted.
    qint64 paidOrderOf85k()
    {
        const qint64 id = openOrderOf85k();
        orders.pay(id, 85'000, PaymentMethod::cash, 100'000);
        return id;
    }

    qint64 addIngredient(const QString &name, StockBalance stock)
    {
        const qint64 id = db->ingredients().insert(IngredientsCompanion::insert({.name = name,
            .unit = u"g"_s,
            .stockQty = stock.qty,
            .stockValueVnd = stock.valueVnd,
            .avgCostMilli = stock.avgCostMilli,
            .createdAt = clock.now()}));
        db->stockMovements().insert(StockMovementsCompanion::insert({.ingredientId = id,
            .kind = StockKind::opening,
            .qty = stock.qty,
            .valueVnd = stock.valueVnd,
            .businessDate = u"2026-12-01"_s,
            .createdAt = clock.now()}));
        return id;
    }
    void addRecipeLine(qint64 productId, qint64 ingredientId, qint64 qty)
    {
        db->recipeLines().insert(RecipeLinesCompanion::insert(
            {.productId = productId, .ingredientId = ingredientId, .qty = qty}));
    }
    void startTracking(const QString &date)
    {
        db->appSettings().insertOnConflictUpdate(
            AppSettingsCompanion::insert({.key = u"inventory_start"_s, .value = date}));
    }
    qint64 addShift(bool open)
    {
        auto shift = ShiftsCompanion::insert({.openedAt = clock.now()});
        if (!open)
            shift.closedAt = clock.now();
        return db->shifts().insert(shift);
    }

    // Makes SQLite refuse stock movements matching `when` by `raise`: ABORT undoes the one
    // statement; ROLLBACK drops the whole transaction, as a full disk or an I/O error does.
    void failStockMovements(const QString &raise, const QString &when = u"1"_s)
    {
        db.hostSql(u"CREATE TRIGGER injected_failure BEFORE INSERT ON stock_movements WHEN "_s
            + when + u" BEGIN SELECT RAISE("_s + raise + u", 'injected failure'); END"_s);
    }
    void stopFailingStockMovements() { db.hostSql(u"DROP TRIGGER injected_failure"_s); }

    StockBalance balance(qint64 ingredientId)
    {
        const auto &t = db->ingredients();
        const Ingredient row = t.select().where(t.id.equals(ingredientId)).getSingle();
        return {row.stockQty, row.stockValueVnd, row.avgCostMilli};
    }
    // The movements after the opening stock, oldest first.
    QList<StockMovement> movements()
    {
        const auto &t = db->stockMovements();
        return t.select().where(t.kind.notEquals(StockKind::opening)).orderBy({t.id.asc()}).get();
    }
    // The ledger's invariant: an ingredient's stock is the sum of its movements.
    void expectStockMatchesLedger()
    {
        for (const qint64 id : {coffee, milk}) {
            const auto &t = db->stockMovements();
            qint64 sum = 0;
            for (const StockMovement &m : t.select().where(t.ingredientId.equals(id)).get())
                sum += m.qty;
            EXPECT_EQ(balance(id).qty, sum) << "ingredient " << id;
        }
    }
};

// One movement as the tests compare it.
struct Posted
{
    qint64 ingredientId;
    StockKind kind;
    qint64 qty;
    qint64 value;

    friend bool operator==(const Posted &, const Posted &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Posted &p)
    {
        return out << "{ingredient " << p.ingredientId << ", kind " << int(p.kind) << ", qty "
                   << p.qty << ", value " << p.value << "}";
    }
};

inline QList<Posted> postedOf(const QList<StockMovement> &movements)
{
    QList<Posted> list;
    for (const StockMovement &m : movements)
        list.append({m.ingredientId, m.kind, m.qty, m.valueVnd});
    return list;
}
