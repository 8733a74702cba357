#include "inventory_fixture.h"

#include "data/db/database_error.h"
#include "data/db/transaction.h"

#include <stdexcept>

using namespace inventory_test;

namespace {

// A café menu: coffee with milk uses 18 g coffee and 30 g milk; its "Ít sữa" option takes
// all the milk away and its hidden "Thêm đường" option adds 10 g of sugar.
class InventorySaleTest : public InventoryFixture
{
protected:
    const qint64 coffee = addIngredient(u("Cà phê"), {1000, 50'000, 50'000});
    const qint64 milk = addIngredient(u("Sữa"), {100, 5'000, 50'000});
    const qint64 sugar = addIngredient(u("Đường"), {500, 10'000, 20'000});
    const qint64 latte = addProduct(u("Cà phê sữa"));
    const qint64 lessMilk = addOption(latte, u("Ít sữa"));
    const qint64 withSugar = addOption(latte, u("Thêm đường"), /*active=*/false);
    const qint64 water = addProduct(u("Nước suối"));
    const qint64 order = addOrder();

    InventorySaleTest()
    {
        addRecipeLine(latte, coffee, 18);
        addRecipeLine(latte, milk, 30);
        addOptionLine(lessMilk, milk, -30);
        addOptionLine(withSugar, sugar, 10);
        startTracking(u("2026-12-14"));
    }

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
    QList<Posted> posted()
    {
        QList<Posted> list;
        for (const StockMovement &m : movements())
            list.append({m.ingredientId, m.kind, m.qty, m.valueVnd});
        return list;
    }

    // Reads the deduction, marks the order paid and writes the deduction inside one
    // transaction, as the payment does; true when the deduction failed with `Failure` (caught
    // there, so the payment still commits).
    template<class Failure> bool deductionFailsInsideThePayment()
    {
        bool failed = false;
        db->transaction(AppDatabase::mayRunTwice, [&] {
            failed = false;
            std::optional<InventoryRepository::OrderStockWrites> deduction;
            try {
                deduction = bare.prepareDeduction(order, cashier);
            } catch (const Failure &) {
                failed = true;
            }
            db->orders().update(
                OrdersCompanion {.status = OrderStatus::paid}, db->orders().id.equals(order));
            try {
                if (deduction)
                    bare.writeStock(*deduction);
            } catch (const Failure &) {
                failed = true;
            }
        });
        return failed;
    }

    // Nothing of a failed deduction stays, and the payment does.
    void expectNoStockTakenAndOrderPaid()
    {
        EXPECT_TRUE(movements().isEmpty());
        EXPECT_EQ(balance(coffee), (StockBalance {1000, 50'000, 50'000}));
        EXPECT_EQ(balance(milk), (StockBalance {100, 5'000, 50'000}));
        const auto &orders = db->orders();
        EXPECT_EQ(orders.select().where(orders.id.equals(order)).getSingle().status, OrderStatus::paid);
    }
};

} // namespace

TEST_F(InventorySaleTest, DeductsFromTheTrackingStartOnly)
{
    addLine(order, latte, 1);
    struct Case
    {
        std::optional<QString> start;
        int expected;
    };
    const Case cases[] = {
        {std::nullopt, 0},
        {u("2026-12-15"), 0}, // starts tomorrow
        {u("2026-12-14"), 2},
        {u("2025-01-01"), 2},
    };
    for (const Case &c : cases) {
        db->appSettings().deleteAll();
        db->stockMovements().deleteWhere(db->stockMovements().kind.equals(StockKind::sale));
        if (c.start)
            startTracking(*c.start);
        const qint64 before = movements().size();
        EXPECT_EQ(bare.deductForOrder(order, cashier), c.expected)
            << c.start.value_or(u("none")).toStdString();
        EXPECT_EQ(movements().size() - before, c.expected);
    }
}

TEST_F(InventorySaleTest, AnOrderIsDeductedOnceAndOnlyByThePayment)
{
    addLine(order, latte, 1);
    EXPECT_EQ(bare.deductForOrder(order, cashier), 2);
    const QList<StockMovement> once = movements();
    EXPECT_EQ(bare.deductForOrder(order, cashier), 0);
    EXPECT_EQ(movements(), once);

    // A person's store cannot reach it, whatever their role.
    EXPECT_EQ(refusalOf([&] { screens.deductForOrder(order, owner); }),
        u("Bạn không có quyền thực hiện thao tác này."));
    EXPECT_EQ(movements(), once);
}

// An order is deducted again only once every sale movement of it was given back: one sale
// still open (here the second, after the first was given back alone) keeps it deducted.
TEST_F(InventorySaleTest, AnOrderIsDeductedAgainOnlyWhenEverySaleWasGivenBack)
{
    addLine(order, latte, 1);
    ASSERT_EQ(bare.deductForOrder(order, cashier), 2);
    const StockMovement first = movements().first();
    auto giveBack = StockMovementsCompanion::insert({.ingredientId = first.ingredientId,
        .kind = StockKind::saleReturn,
        .qty = -first.qty,
        .valueVnd = -first.valueVnd,
        .businessDate = first.businessDate,
        .createdAt = clock.now()});
    giveBack.orderId = order;
    giveBack.reversesId = first.id;
    db->stockMovements().insert(giveBack);
    EXPECT_EQ(bare.deductForOrder(order, cashier), 0);

    bare.returnForOrder(order, false, cashier, u("Nhầm"));
    EXPECT_FALSE(bare.hasOpenSaleMovements(order));
    EXPECT_EQ(bare.deductForOrder(order, cashier), 2);
    EXPECT_EQ(movements().size(), 2 + 2 + 2);
}

TEST_F(InventorySaleTest, SaleIsValuedAtTheStockAndDatedTheDayOfPayment)
{
    addLine(order, latte, 3);
    clock.set(QDateTime(QDate(2026, 12, 20), QTime(22, 15)));

    EXPECT_EQ(bare.deductForOrder(order, cashier), 2);

    // 54 g of 1000 g worth 50000 is its share; 90 g of milk from 100 g is also a share.
    EXPECT_EQ(posted(),
        (QList<Posted> {
            {coffee, StockKind::sale, -54, -2'700}, {milk, StockKind::sale, -90, -4'500}}));
    EXPECT_EQ(balance(coffee), (StockBalance {946, 47'300, 50'000}));
    EXPECT_EQ(balance(milk), (StockBalance {10, 500, 50'000}));
    const StockMovement first = movements().first();
    EXPECT_EQ(first.businessDate, u("2026-12-20"));
    EXPECT_EQ(first.createdAt, clock.now());
    EXPECT_EQ(first.orderId, order);
    EXPECT_EQ(first.productId, latte);
    EXPECT_EQ(first.createdBy, cashier.id());
    EXPECT_EQ(first.createdByName, cashier.name());
    EXPECT_EQ(first.reversesId, std::nullopt);
    EXPECT_EQ(first.note, std::nullopt);
}

TEST_F(InventorySaleTest, SellingBeyondTheStockGoesNegativeAtTheAverage)
{
    addLine(order, latte, 10); // 300 g of milk from 100 g worth 5000

    bare.deductForOrder(order, std::nullopt);

    EXPECT_EQ(posted().last(), (Posted {milk, StockKind::sale, -300, -15'000}));
    EXPECT_EQ(balance(milk), (StockBalance {-200, -10'000, 50'000}));
    EXPECT_EQ(movements().last().createdBy, std::nullopt);
    EXPECT_EQ(movements().last().createdByName, std::nullopt);
}

TEST_F(InventorySaleTest, OptionsChangeTheRecipeOfTheirLine)
{
    // A later option of the same name never counts: the first one by id does.
    addOptionLine(addOption(latte, u("Ít sữa")), sugar, 5);
    struct Case
    {
        const char *what;
        std::optional<qint64> product;
        std::optional<QString> option;
        QList<qint64> ingredients;
    };
    const Case cases[] = {
        {"no option", latte, std::nullopt, {coffee, milk}},
        {"option takes all the milk", latte, u("Ít sữa"), {coffee}},
        {"hidden option adds sugar", latte, u("Thêm đường"), {coffee, milk, sugar}},
        {"renamed option: the recipe alone", latte, u("Ít  sữa"), {coffee, milk}},
        {"option names are exact", latte, u("ít sữa"), {coffee, milk}},
        {"product without recipe", water, std::nullopt, {}},
        {"line without product", std::nullopt, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        const qint64 anOrder = addOrder();
        addLine(anOrder, c.product, 1, c.option);
        const qint64 before = movements().size();
        bare.deductForOrder(anOrder, cashier);
        QList<qint64> deducted;
        for (const StockMovement &m : movements().mid(before))
            deducted.append(m.ingredientId);
        EXPECT_EQ(deducted, c.ingredients) << c.what;
    }
}

TEST_F(InventorySaleTest, EveryLineGivesItsOwnMovements)
{
    addOptionLine(lessMilk, sugar, 5); // an ingredient only the option names comes last
    addLine(order, latte, 1);
    addLine(order, water, 2);
    addLine(order, latte, 2, u("Ít sữa"));

    EXPECT_EQ(bare.deductForOrder(order, cashier), 4);

    EXPECT_EQ(posted(),
        (QList<Posted> {
            {coffee, StockKind::sale, -18, -900},
            {milk, StockKind::sale, -30, -1'500},
            {coffee, StockKind::sale, -36, -1'800},
            {sugar, StockKind::sale, -10, -200},
        }));
    for (qint64 ingredient : {coffee, milk, sugar})
        expectStockMatchesLedger(ingredient);
}

// A whole order is read and posted at once, yet each posting must see the ones before it:
// the figures below are those of posting the lines one by one, ingredient by ingredient, each
// reading the balance the previous posting left (milk runs out on the second line and is then
// valued at its average; the hidden syrup's average moves with its rounding).
TEST_F(InventorySaleTest, AWholeOrderPostsAsItsLinesWouldOneByOne)
{
    const qint64 syrup = addIngredient(u("Siro"), {7, 1'000, 142'857});
    db->ingredients().update(
        IngredientsCompanion {.isActive = false}, db->ingredients().id.equals(syrup));
    const qint64 milkTea = addProduct(u("Trà sữa"));
    addRecipeLine(milkTea, syrup, 3);
    addRecipeLine(milkTea, milk, 50);
    addLine(order, latte, 2);
    addLine(order, water, 1); // no recipe
    addLine(order, std::nullopt, 1); // no product
    addLine(order, milkTea, 1);
    addLine(order, latte, 1, u("Thêm đường")); // a hidden option
    addLine(order, milkTea, 2);
    addLine(order, latte, 3, u("Ít sữa"));

    EXPECT_EQ(bare.deductForOrder(order, cashier), 10);

    const QList<Posted> sales {
        {coffee, StockKind::sale, -36, -1'800},
        {milk, StockKind::sale, -60, -3'000},
        {syrup, StockKind::sale, -3, -429},
        {milk, StockKind::sale, -50, -2'500},
        {coffee, StockKind::sale, -18, -900},
        {milk, StockKind::sale, -30, -1'500},
        {sugar, StockKind::sale, -10, -200},
        {syrup, StockKind::sale, -6, -857},
        {milk, StockKind::sale, -100, -5'000},
        {coffee, StockKind::sale, -54, -2'700},
    };
    EXPECT_EQ(posted(), sales);
    struct Expected
    {
        qint64 ingredient;
        StockBalance balance;
    };
    const QList<Expected> afterSale {
        {coffee, {892, 44'600, 50'000}},
        {milk, {-140, -7'000, 50'000}},
        {sugar, {490, 9'800, 20'000}},
        {syrup, {-2, -286, 142'750}},
    };
    for (const Expected &e : afterSale)
        EXPECT_EQ(balance(e.ingredient), e.balance) << "ingredient " << e.ingredient;
    const StockMovement last = movements().last();
    EXPECT_EQ(last.productId, latte);
    EXPECT_EQ(last.orderId, order);
    EXPECT_EQ(last.createdByName, cashier.name());

    // Written off, each sale comes back and leaves again: the syrup's average moves on the
    // way (one unit worth 143 đ) and every balance ends where the sale left it.
    bare.returnForOrder(order, true, manager, u("Đổ vỡ"));
    QList<Posted> expected = sales;
    for (const Posted &sale : sales) {
        expected.append({sale.ingredientId, StockKind::saleReturn, -sale.qty, -sale.value});
        expected.append({sale.ingredientId, StockKind::waste, sale.qty, sale.value});
    }
    EXPECT_EQ(posted(), expected);
    for (const Expected &e : afterSale)
        EXPECT_EQ(balance(e.ingredient), e.balance) << "ingredient " << e.ingredient;
    for (qint64 ingredient : {coffee, milk, sugar, syrup})
        expectStockMatchesLedger(ingredient);
}

// The deduction's writes travel together; one refused part of the way (the milk's movement,
// after the coffee's were written) must take the others with it, while the payment stays.
TEST_F(InventorySaleTest, AWriteRefusedInsideTheDeductionTakesTheWholeDeductionBack)
{
    addLine(order, latte, 2);
    db.hostSql(QStringLiteral("CREATE TRIGGER refuse_milk BEFORE INSERT ON stock_movements "
                              "WHEN NEW.ingredient_id = %1 BEGIN SELECT RAISE(ABORT, 'hết sữa'); END")
                   .arg(milk));

    EXPECT_TRUE(deductionFailsInsideThePayment<SqlError>());
    expectNoStockTakenAndOrderPaid();

    db.hostSql(QStringLiteral("DROP TRIGGER refuse_milk"));
    EXPECT_EQ(bare.deductForOrder(order, cashier), 2);
    EXPECT_EQ(balance(milk), (StockBalance {40, 2'000, 50'000}));
}

TEST_F(InventorySaleTest, VoidRestocksOrWritesOffEachOpenSale)
{
    for (const bool writeOff : {false, true}) {
        SCOPED_TRACE(writeOff ? "write off" : "restock");
        const qint64 anOrder = addOrder();
        addLine(anOrder, latte, 2);
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        bare.deductForOrder(anOrder, cashier);
        const StockBalance coffeeAfterSale = balance(coffee);
        const QList<StockMovement> sales = movements().mid(movements().size() - 2);
        ASSERT_FALSE(sales.isEmpty());
        ASSERT_TRUE(bare.hasOpenSaleMovements(anOrder));

        clock.set(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
        const qint64 before = movements().size();
        bare.returnForOrder(anOrder, writeOff, manager, u("Khách đổi ý"));

        const QList<StockMovement> given = movements().mid(before);
        ASSERT_EQ(given.size(), writeOff ? 4 : 2);
        const int step = writeOff ? 2 : 1;
        for (int i = 0; i < sales.size(); ++i) {
            const StockMovement &sale = sales[i];
            const StockMovement &back = given[i * step];
            EXPECT_EQ(back.kind, StockKind::saleReturn);
            EXPECT_EQ(back.qty, -sale.qty);
            EXPECT_EQ(back.valueVnd, -sale.valueVnd);
            EXPECT_EQ(back.reversesId, sale.id);
            EXPECT_EQ(back.orderId, anOrder);
            EXPECT_EQ(back.productId, latte);
            EXPECT_EQ(back.businessDate, u("2026-12-16"));
            EXPECT_EQ(back.createdByName, manager.name());
            if (writeOff) {
                const StockMovement &waste = given[i * step + 1];
                EXPECT_EQ(waste.kind, StockKind::waste);
                EXPECT_EQ(waste.qty, sale.qty);
                EXPECT_EQ(waste.valueVnd, sale.valueVnd);
                EXPECT_EQ(waste.note, u("Hủy đơn đã pha: Khách đổi ý"));
                EXPECT_EQ(waste.reversesId, std::nullopt);
                EXPECT_EQ(waste.orderId, anOrder);
            }
        }
        if (writeOff)
            EXPECT_EQ(balance(coffee).qty, coffeeAfterSale.qty);
        else
            EXPECT_EQ(balance(coffee).qty, coffeeAfterSale.qty + 36);
        EXPECT_FALSE(bare.hasOpenSaleMovements(anOrder));

        // A second void gives nothing back again.
        bare.returnForOrder(anOrder, writeOff, manager, u("Lần nữa"));
        EXPECT_EQ(movements().size(), before + given.size());
        for (qint64 ingredient : {coffee, milk})
            expectStockMatchesLedger(ingredient);
    }
}

TEST_F(InventorySaleTest, OnlyTheVoidGivesASaleBack)
{
    addLine(order, latte, 1);
    bare.deductForOrder(order, cashier);
    const QList<StockMovement> sold = movements();
    // A person's store cannot reach it, whatever their role: the order stays paid.
    for (const bool writeOff : {false, true}) {
        EXPECT_EQ(refusalOf([&] { screens.returnForOrder(order, writeOff, owner, u("Hủy")); }),
            u("Bạn không có quyền thực hiện thao tác này."));
    }
    EXPECT_EQ(movements(), sold);
    EXPECT_TRUE(bare.hasOpenSaleMovements(order));
}

TEST_F(InventorySaleTest, ReturnIgnoresTheTrackingStart)
{
    addLine(order, latte, 1);
    bare.deductForOrder(order, cashier);
    db->appSettings().deleteAll();
    startTracking(u("2026-12-14"));
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(9, 0))); // before the (moved) start

    bare.returnForOrder(order, false, cashier, u("Nhầm"));

    EXPECT_EQ(balance(coffee), (StockBalance {1000, 50'000, 50'000}));
    EXPECT_FALSE(bare.hasOpenSaleMovements(order));
}

TEST_F(InventorySaleTest, OrderPaidWhileTrackingWasOffHasNothingOpen)
{
    db->appSettings().deleteAll();
    addLine(order, latte, 1);
    bare.deductForOrder(order, cashier);
    EXPECT_FALSE(bare.hasOpenSaleMovements(order));

    bare.returnForOrder(order, true, cashier, u("Hủy"));
    EXPECT_TRUE(movements().isEmpty());
}

// The payment writes the order, then deducts; a deduction that fails part of the way must
// leave the payment standing and no movement of its own behind.
TEST_F(InventorySaleTest, FailedDeductionLeavesNoPartialPostings)
{
    const qint64 syrup = addIngredient(u("Siro"));
    const qint64 tea = addProduct(u("Trà"));
    addRecipeLine(tea, coffee, 1);
    addRecipeLine(tea, syrup, 1'000'000'000); // × 10^10 units leaves 64 bits
    addLine(order, latte, 1);
    addLine(order, tea, 10'000'000'000);

    EXPECT_TRUE(deductionFailsInsideThePayment<std::overflow_error>());
    expectNoStockTakenAndOrderPaid();
}

TEST_F(InventorySaleTest, DeductionCommitsAndRollsBackWithThePayment)
{
    addLine(order, latte, 1);
    EXPECT_THROW(db->transaction(AppDatabase::mayRunTwice,
                     [&] {
                         bare.deductForOrder(order, cashier);
                         throw std::runtime_error("the payment failed after the deduction");
                     }),
        std::runtime_error);
    EXPECT_TRUE(movements().isEmpty());
    EXPECT_EQ(balance(coffee).qty, 1000);

    db->transaction(AppDatabase::mayRunTwice, [&] { bare.deductForOrder(order, cashier); });
    EXPECT_EQ(movements().size(), 2);
}

TEST_F(InventorySaleTest, OrderStoreInstanceChecksNothingAndAuditsNothing)
{
    session.signOut();
    addLine(order, latte, 1);
    bare.setRecipe(water, {{sugar, 5}});
    bare.setStartDate(clock.now());
    EXPECT_EQ(bare.deductForOrder(order, std::nullopt), 2);
    bare.returnForOrder(order, true, std::nullopt, u("Hủy"));
    EXPECT_TRUE(auditRows().isEmpty());
}
