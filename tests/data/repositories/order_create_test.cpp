/*
 * Exercises how OrderRepository opens orders: which requests it refuses, what it fills in, how it
 * numbers orders within a business date and how it keeps a table to one open order. The tests use
 * the fixture's repository with a signed-in cashier and a settable clock, and read the stored rows
 * back to check them. A parameterised suite repeats the numbering and table rules with two
 * threads, once over a shared database object and once over two connections. The last test covers
 * opening an order together with its first line, where a failure must leave neither.
 */
#include "order_store_fixture.h"

#include "data/db/database_error.h"
#include "domain/date_texts.h"

#include <atomic>
#include <thread>

namespace {

// One request that must be refused, with the exact message expected; the name labels the case in a
// failure report.
struct RefusedOrder
{
    const char *name;
    NewOrder request;
    QString message;
};

const QString dineInNeedsTable = u"Đơn tại bàn cần chọn bàn."_s;
const QString noTableOnTakeaway = u"Đơn mang đi/giao hàng không gắn với bàn."_s;
const QString appTooLong = u"Tên app giao hàng tối đa 40 ký tự."_s;
const QString appMissing = u"Cần chọn app giao hàng."_s;

} // namespace

TEST_F(OrderStoreTest, CreateOrderRefusesBadRequestsInStepOrder)
{
    const qint64 table = addTable(u"Bàn 1"_s);
    const QString longName = QString(41, u'x');
    // Several requests are wrong in two ways, which fixes the order of the checks: the table comes
    // first, then the length of the app name. The length is checked even for take-away, where the
    // name is not stored. It is measured after cleaning, so 41 letters wrapped in spaces are
    // refused for the 41 letters that remain.
    const RefusedOrder cases[] = {
        {"dine-in without table", {.channel = SalesChannel::dineIn}, dineInNeedsTable},
        {"dine-in without table, long name",
            {.channel = SalesChannel::dineIn, .deliveryApp = longName}, dineInNeedsTable},
        {"take-away at a table", {.channel = SalesChannel::takeaway, .tableId = table},
            noTableOnTakeaway},
        {"delivery at a table, long name",
            {.channel = SalesChannel::delivery, .deliveryApp = longName, .tableId = table},
            noTableOnTakeaway},
        {"long name on take-away", {.channel = SalesChannel::takeaway, .deliveryApp = longName},
            appTooLong},
        {"long name after cleaning",
            {.channel = SalesChannel::delivery,
                .deliveryApp = u"  "_s + QString(41, u'a') + u" "_s},
            appTooLong},
        {"delivery without name", {.channel = SalesChannel::delivery}, appMissing},
        {"delivery with blank name", {.channel = SalesChannel::delivery, .deliveryApp = u" \t "_s},
            appMissing},
    };
    for (const RefusedOrder &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf([&] { orders.createOrder(c.request); }), c.message);
    }
    session.signOut();
    // This request names a free table and would be accepted with somebody signed in, so the
    // refusal comes from the missing session alone.
    EXPECT_EQ(refusalOf([&] { orders.createOrder({.tableId = table}); }), u"Vui lòng đăng nhập."_s);
    EXPECT_TRUE(allOrders().isEmpty());
}

TEST_F(OrderStoreTest, CreateOrderUsesTheShopsWordForTheTable)
{
    // The fourth argument supplies the shop's labels. With the retail template both messages speak
    // of "quầy" in place of "bàn", while the rules behind them stay the same.
    OrderRepository shop(StoreContext(db.db(), clock.clock(), session.actorFn(),
        [] { return LabelSet::fromTemplate(u"retail"); }));
    EXPECT_EQ(refusalOf([&] { shop.createOrder({.channel = SalesChannel::dineIn}); }),
        u"Đơn tại quầy cần chọn quầy."_s);
    const qint64 table = addTable(u"Quầy 1"_s);
    shop.createOrder({.tableId = table});
    EXPECT_EQ(refusalOf([&] { shop.createOrder({.tableId = table}); }), u"Quầy đang có đơn mở."_s);
}

TEST_F(OrderStoreTest, CreateOrderFillsChannelTableAppAndAuthor)
{
    const qint64 table = addTable(u"Bàn 1"_s);
    // Marks "no name given", so that a missing name and a blank one can be separate cases.
    const QString none = u"<none>"_s;
    struct Case
    {
        std::optional<SalesChannel> channel;
        bool atTable;
        QString app; // <none> for no name
        SalesChannel storedChannel;
        QString storedApp;
    };
    // Without a channel, the table decides: dine-in with one, take-away without. An app name
    // survives only on a delivery order; take-away accepts "Grab" but stores null. Cleaning turns
    // "  Grab \t  Food " into "Grab Food", and 40 characters are still allowed.
    const Case cases[] = {
        {std::nullopt, false, none, SalesChannel::takeaway, none},
        {std::nullopt, true, none, SalesChannel::dineIn, none},
        {SalesChannel::takeaway, false, u"Grab"_s, SalesChannel::takeaway, none},
        {SalesChannel::takeaway, false, u"  "_s, SalesChannel::takeaway, none},
        {SalesChannel::delivery, false, u"  Grab \t  Food "_s, SalesChannel::delivery,
            u"Grab Food"_s},
        {SalesChannel::delivery, false, QString(40, u'b'), SalesChannel::delivery,
            QString(40, u'b')},
    };
    auto orNone = [&](const QString &text) {
        return text == none ? std::nullopt : std::optional<QString>(text);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.app.toStdString());
        const CafeOrder row = order(orders.createOrder({
            .channel = c.channel,
            .deliveryApp = orNone(c.app),
            .tableId = c.atTable ? std::optional<qint64>(table) : std::nullopt,
        }));
        EXPECT_EQ(row.channel, c.storedChannel);
        EXPECT_EQ(row.tableId, c.atTable ? std::optional<qint64>(table) : std::nullopt);
        EXPECT_EQ(row.deliveryApp, orNone(c.storedApp));
        EXPECT_EQ(row.status, OrderStatus::open);
        EXPECT_EQ(row.createdAt, clock.now());
        EXPECT_EQ(row.businessDate, u"2026-12-14"_s);
        EXPECT_EQ(row.createdBy, cashier.id());
        EXPECT_EQ(row.createdByName, cashier.name());
        EXPECT_EQ(row.note, std::nullopt);
        EXPECT_EQ(row.subtotalVnd, 0);
        EXPECT_EQ(row.totalVnd, 0);
        EXPECT_EQ(row.discountReason, std::nullopt);
        setStatus(row.id, OrderStatus::paid); // frees the table for the next case
    }
}

TEST_F(OrderStoreTest, CreateOrderWithoutActorFunctionChecksNothingAndRecordsNobody)
{
    session.signOut();
    // Even with nobody signed in the order is stored, because this repository has no actor
    // function to ask; its author fields stay null.
    const CafeOrder row = order(internal.createOrder());
    EXPECT_EQ(row.createdBy, std::nullopt);
    EXPECT_EQ(row.createdByName, std::nullopt);
}

TEST_F(OrderStoreTest, CreateOrderLeavesAMissingTableToTheForeignKey)
{
    // The repository does not look the table up beforehand, so the caller gets a database error
    // and not a refusal with a message. The failed insert leaves no order behind.
    EXPECT_THROW(orders.createOrder({.tableId = 999}), DatabaseError);
    EXPECT_TRUE(allOrders().isEmpty());
}

TEST_F(OrderStoreTest, ATableTakesANewOrderOnlyOnceItsOpenOrderIsClosed)
{
    const qint64 table = addTable(u"Bàn 1"_s);
    const qint64 other = addTable(u"Bàn 2"_s);
    // The limit is per table: an open order on the first table does not block the second. Paying
    // and voiding both free the table, which is why each is tried once.
    const qint64 first = orders.createOrder({.tableId = table});
    EXPECT_EQ(refusalOf([&] { orders.createOrder({.tableId = table}); }), u"Bàn đang có đơn mở."_s);
    EXPECT_NO_THROW(orders.createOrder({.tableId = other}));
    setStatus(first, OrderStatus::paid);
    const qint64 second = orders.createOrder({.tableId = table});
    setStatus(second, OrderStatus::voided);
    EXPECT_NO_THROW(orders.createOrder({.tableId = table}));
}

TEST_F(OrderStoreTest, OrdersAreNumberedPerBusinessDate)
{
    // The clock is set to the last second of the day, so that the later orders are only one second
    // away and differ by date alone.
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)));
    qint64 last = 0;
    for (int i = 0; i < 57; ++i)
        last = orders.createOrder();
    EXPECT_EQ(order(last).code, 57);

    // Just after local midnight the new date starts again at 1.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0)));
    const qint64 first = orders.createOrder();
    EXPECT_EQ(order(first).businessDate, u"2026-12-14"_s);
    EXPECT_EQ(order(first).code, 1);

    // A voided order keeps its number; the next one does not reuse it.
    const qint64 second = orders.createOrder();
    setStatus(second, OrderStatus::voided);
    EXPECT_EQ(order(orders.createOrder()).code, 3);
}

// Several writers open orders at once on one business date, either through one database
// object (its gate) or through separate connections to the same file (BEGIN IMMEDIATE).
class OrderConcurrency : public OrderStoreTest, public ::testing::WithParamInterface<bool>
{
protected:
    // A second database object on the same file when the case asks for one.
    AppDatabase &secondDatabase()
    {
        // With the parameter false both stores share one database object. With true, a second
        // object is opened on first use and kept in the member, so the returned reference stays
        // valid until the test ends.
        if (!GetParam())
            return db.db();
        if (!second_)
            second_ = AppDatabase::forFile(db.path());
        return *second_;
    }

    // Runs `work(store, i)` on two threads, each with a store of its own.
    template<class Work> void onTwoThreads(int rounds, Work work)
    {
        // Both stores are built here, before any thread starts, so opening the second database is
        // never itself part of the race.
        OrderRepository a(StoreContext(db.db(), clock.clock(), session.actorFn()));
        OrderRepository b(StoreContext(secondDatabase(), clock.clock(), session.actorFn()));
        std::atomic<bool> go = false;
        // An exception that leaves a thread's function ends the whole program, so `work` must
        // catch everything it may throw, as both tests below do.
        auto run = [&](OrderRepository &store) {
            // Holds both threads until the flag is set, so that neither gets a head start and
            // their writes overlap.
            while (!go) { }
            for (int i = 0; i < rounds; ++i)
                work(store, i);
        };
        std::thread first([&] { run(a); });
        std::thread second([&] { run(b); });
        go = true;
        // The threads use the stores, the flag and `work` by reference, so both must finish before
        // this function returns.
        first.join();
        second.join();
    }

private:
    std::unique_ptr<AppDatabase> second_;
};

TEST_P(OrderConcurrency, DayNumbersNeverCollide)
{
    std::atomic<int> failures = 0;
    // Two threads with 25 rounds each make 50 orders. A writer that finds the database busy has to
    // wait its turn, as any exception counts as a failure here.
    onTwoThreads(25, [&](OrderRepository &store, int) {
        try {
            store.createOrder();
        } catch (...) {
            ++failures;
        }
    });
    EXPECT_EQ(failures, 0);
    const QList<CafeOrder> rows = allOrders();
    ASSERT_EQ(rows.size(), 50);
    QList<qint64> codes;
    for (const CafeOrder &row : rows)
        codes.append(row.code);
    // The threads interleave freely, so the codes are sorted before the comparison. They must then
    // be exactly 1 to 50, which rules out both repeats and gaps.
    std::sort(codes.begin(), codes.end());
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(codes[i], i + 1);
}

TEST_P(OrderConcurrency, ATableGetsOneOpenOrderWhenTwoWritersRace)
{
    QList<qint64> tables;
    for (int i = 0; i < 10; ++i)
        tables.append(addTable(u"Bàn %1"_s.arg(i + 1)));
    std::atomic<int> busy = 0;
    std::atomic<int> other = 0;
    // Both threads go through the same ten tables in the same order, so each table is asked for
    // twice. Of the 20 attempts, 10 must win and 10 must get the message for a busy table; a lock
    // error or anything else is counted apart and must not occur.
    onTwoThreads(10, [&](OrderRepository &store, int i) {
        try {
            store.createOrder({.tableId = tables[i]});
        } catch (const AppException &e) {
            if (e.message() == u"Bàn đang có đơn mở."_s)
                ++busy;
            else
                ++other;
        } catch (...) {
            ++other;
        }
    });
    EXPECT_EQ(busy, 10);
    EXPECT_EQ(other, 0);
    const QList<CafeOrder> rows = allOrders();
    ASSERT_EQ(rows.size(), 10);
    // Ten orders on ten different tables: together with the row count, this shows that no table
    // got two and none was left without.
    QSet<qint64> seen;
    for (const CafeOrder &row : rows)
        seen.insert(*row.tableId);
    EXPECT_EQ(seen.size(), 10);
}

// Runs each test of the suite for both settings and gives the runs readable names in place of
// index numbers.
INSTANTIATE_TEST_SUITE_P(Orders, OrderConcurrency, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &info) {
        return info.param ? "TwoConnections" : "OneDatabase";
    });

// A tap with no order chosen opens a take-away order with its line in one transaction:
// numbered as the day's next, its totals those of the line; when the line cannot be stored,
// or the seller may not sell, no order is left behind.
TEST_F(OrderStoreTest, ATapOpensATakeawayOrderWithItsLineOrNothing)
{
    const Product latte = addProduct(u"Latte"_s, 45000);
    const qint64 first = orders.createOrder();
    // The unit price is the product's 45,000 plus the option's 5,000. With a quantity of one, the
    // same 50,000 must appear as line total, subtotal and total.
    const qint64 id = orders.openTakeawayWith(latte, addOption(latte, u"Size L"_s, 5000));
    const CafeOrder row = order(id);
    EXPECT_EQ(row.code, order(first).code + 1);
    EXPECT_EQ(row.channel, SalesChannel::takeaway);
    EXPECT_EQ(row.tableId, std::nullopt);
    EXPECT_EQ(row.status, OrderStatus::open);
    EXPECT_EQ(row.createdAt, clock.now());
    EXPECT_EQ(row.createdBy, cashier.id());
    EXPECT_EQ(row.subtotalVnd, 50000);
    EXPECT_EQ(row.totalVnd, 50000);
    const QList<OrderItem> added = lines(id);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().productId, latte.id);
    EXPECT_EQ(added.first().optionSnapshot, u"Size L"_s);
    EXPECT_EQ(added.first().unitPriceVnd, 50000);
    EXPECT_EQ(added.first().quantity, 1);
    EXPECT_EQ(added.first().lineTotalVnd, 50000);
    EXPECT_EQ(added.first().kitchenSentQty, 0);

    // The fault hits the insert of the line and not that of the order, so an order written before
    // it has to be rolled back.
    failWrites(u"INSERT ON order_items"_s);
    EXPECT_THROW(orders.openTakeawayWith(latte, std::nullopt), SqlError);
    // Lifted before the next attempt, so that the refusal there comes from the missing session and
    // not from the failing write.
    stopFailingWrites();
    session.signOut();
    EXPECT_FALSE(refusalOf([&] { orders.openTakeawayWith(latte, std::nullopt); }).isEmpty());
    // The order made at the start and the successful tap; neither failed attempt has added a
    // third.
    EXPECT_EQ(allOrders().size(), 2);
}
