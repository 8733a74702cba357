#include "data/db/database_error.h"
#include "data/db/live_query.h"
#include "data/db/read_ahead.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/shift_repository.h"
#include "domain/date_texts.h"
#include "lan/link_relay.h"
#include "remote_link.h"
#include "support/fake_clock.h"
#include "support/held_lanes.h"
#include "support/temp_database.h"
#include "support/wait_for.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include <gtest/gtest.h>


using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A cashier's order store on a client that reaches a host over TCP on 127.0.0.1 through the
// secure channel. Every answer the client waits for is a hand-off between the machines (the
// client's worker, its socket thread, the host's socket thread and the host's worker, and
// back), so the round trips of the sale path are held to budgets here: a change that adds
// one shows, and a harmless read that saves one elsewhere fits.
class OrderRoundTrips : public ::testing::Test
{
protected:
    enum class Host { thisRelease, writtenFormsOnly };

    // `throughARelay`: the link passes through `relay`.
    explicit OrderRoundTrips(Host kind = Host::thisRelease, bool throughARelay = false)
    {
        if (kind == Host::writtenFormsOnly)
            server.speakWrittenFormsOnly();
        const auto route = [this](quint16 port) {
            relay = std::make_unique<LinkRelay>(port);
            return relay->port();
        };
        connection = connectTo(server, QString(),
            throughARelay ? SocketPair::open(route) : SocketPair::open());
        db = remoteDatabase(*connection);
        run([this] { db->ensureOpen(); }); // the client's check of the host's schema, once

        insertStaffRow(host.db(), cashier, clock.now());
        session.signIn(cashier);
        const qint64 category
            = host->categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
        latte = addProduct(category, u"Latte"_s, 45000);
        water = addProduct(category, u"Nước suối"_s, 10000);
    }
    ~OrderRoundTrips() override { closeLinkThenDatabase(connection, db); }

    Product addProduct(qint64 category, const QString &name, qint64 price)
    {
        const auto &p = host->products();
        const qint64 id = p.insert(
            ProductsCompanion::insert({.categoryId = category, .name = name, .priceVnd = price}));
        return p.select().where(p.id.equals(id)).getSingle();
    }

    // Runs `job` on the client's database worker, as a screen's job runs, and waits for it.
    template<class Job> auto run(Job job) -> decltype(job()) { return runOnWorker(*db, context, job); }

    // Stock tracked from today, and one ingredient of `qty` units worth `value` that each latte
    // takes `perLatte` units of; returns its id.
    qint64 trackLatteStock(const QString &name, qint64 qty, qint64 value, qint64 perLatte)
    {
        const qint64 id = host->ingredients().insert(IngredientsCompanion::insert({.name = name,
            .unit = u"g"_s,
            .stockQty = qty,
            .stockValueVnd = value,
            .avgCostMilli = value * 1000 / qty,
            .createdAt = clock.now()}));
        host->recipeLines().insert(RecipeLinesCompanion::insert(
            {.productId = latte.id, .ingredientId = id, .qty = perLatte}));
        host->appSettings().insert(AppSettingsCompanion::insert(
            {.key = u"inventory_start"_s, .value = businessDateOf(clock.now())}));
        return id;
    }

    // The answers the client waited for while `job` ran.
    template<class Job> qint64 roundTripsOf(Job job)
    {
        const qint64 before = connection->requestCount();
        run(job);
        return connection->requestCount() - before;
    }

    CafeOrder hostOrder(qint64 id)
    {
        const auto &o = host->orders();
        return o.select().where(o.id.equals(id)).getSingle();
    }

    QList<OrderItem> hostLines(qint64 orderId)
    {
        const auto &i = host->orderItems();
        return i.select().where(i.orderId.equals(orderId)).orderBy({i.id.asc()}).get();
    }

    // The host's own list of an order's units, read again while the host's worker is busy, and
    // a tablet's transaction setting them from 1 to 5 posted behind it: what the list's first
    // read after the worker is free shows.
    double unitsTheHostsListReadsFirstBesideATabletsChange()
    {
        OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
        const qint64 id = run([&] { return orders.createOrder(); });
        run([&] { orders.addItem(id, latte, std::nullopt); });
        const QString units
            = u"SELECT total(quantity) FROM order_items WHERE order_id = %1"_s.arg(id);
        // What the worker runs is its own: a run queued by the tablet's notice may outlive this.
        LiveQuery<double> hostUnits(host.db(), {u"order_items"_s}, [hostDb = &host.db(), units] {
            return std::get<double>(hostDb->select(units).rows.at(0).at(0));
        });
        QList<double> shown;
        QObject::connect(&hostUnits, &LiveQueryBase::changed, &context,
            [&] { shown.append(hostUnits.value().value_or(-1)); });
        EXPECT_TRUE(waitFor([&] { return shown == QList<double> {1}; }));

        WorkerHold busy(host.db());
        hostUnits.refresh(); // waits on the host's worker, as a list read again after a change does
        const auto ended = std::make_shared<bool>(false);
        db->run(
            [tablet = db.get(), id] {
                tablet->transaction([&] {
                    tablet->customUpdate(
                        u"UPDATE order_items SET quantity = 5 WHERE order_id = ?1"_s, {id},
                        {u"order_items"_s});
                });
            },
            &context, [ended] { *ended = true; }, [ended](std::exception_ptr) { *ended = true; });
        // The tablet's transaction has reached the host's worker, behind what holds it.
        EXPECT_TRUE(waitFor([&] { return server.runningRequests() > 0; }));
        busy.open();
        EXPECT_TRUE(waitFor([&] { return *ended && shown.size() >= 2; }));
        return shown.value(1, -1);
    }

    TempDatabase host;
    RemoteServer server {host.db()};
    std::unique_ptr<LinkRelay> relay;
    std::unique_ptr<RemoteClient> connection;
    std::unique_ptr<AppDatabase> db;
    QObject context;
    FakeClock clock;
    TestSession session;
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};
    Product latte;
    Product water;
};

// The open orders as the host's own sales screen and another tablet's watch them, the other
// tablet linked straight to the host.
struct OpenOrdersElsewhere
{
    OpenOrdersElsewhere(
        AppDatabase &host, RemoteServer &server, const Clock &clock, const ActorFn &actor)
        : hostOrders(StoreContext(host, clock, actor))
        , hostList(hostOrders.watchOpenOrders())
        , otherLink(connectTo(server, u"Quầy 3"_s))
        , otherDb(remoteDatabase(*otherLink))
        , otherOrders(StoreContext(*otherDb, clock, actor))
        , otherList(otherOrders.watchOpenOrders())
    {
        EXPECT_TRUE(waitFor([&] { return hostList->value() && otherList->value(); }));
    }

    // The other tablet's list stops, and what it still reads ends (the host answers on this
    // thread) before its database closes.
    ~OpenOrdersElsewhere()
    {
        otherList.reset();
        runOnWorker(*otherDb, context, [] { });
        closeLinkThenDatabase(otherLink, otherDb);
    }

    // Whether both lists show exactly the orders whose ids are `ids`, each of total `total`.
    bool bothShow(const QList<qint64> &ids, qint64 total = 0) const
    {
        const auto shows = [&](const LiveQuery<QList<CafeOrder>> &list) {
            if (!list.value() || list.value()->size() != ids.size())
                return false;
            for (qsizetype i = 0; i < ids.size(); ++i) {
                const CafeOrder &order = list.value()->at(i);
                if (order.id != ids.at(i) || order.totalVnd != total)
                    return false;
            }
            return true;
        };
        return shows(*hostList) && shows(*otherList);
    }

    OrderRepository hostOrders;
    std::unique_ptr<LiveQuery<QList<CafeOrder>>> hostList;
    std::unique_ptr<RemoteClient> otherLink;
    std::unique_ptr<AppDatabase> otherDb;
    OrderRepository otherOrders;
    std::unique_ptr<LiveQuery<QList<CafeOrder>>> otherList;
    QObject context;
};

TEST_F(OrderRoundTrips, TheSalePathWaitsForOneReadPerCallBesidesItsTransaction)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    qint64 id = 0;
    struct Step
    {
        const char *name;
        std::function<void()> call;
        qint64 budget; // round trips at most
    };
    const Step steps[] = {
        {"createOrder: the numbered insert alone", [&] { id = orders.createOrder(); }, 1},
        {"addItem, a new line: one read (the opening goes with it), then the writes and commit",
            [&] { orders.addItem(id, latte, std::nullopt); }, 2},
        {"addItem, the same line again", [&] { orders.addItem(id, latte, std::nullopt); }, 2},
        {"addItem, a second product", [&] { orders.addItem(id, water, std::nullopt); }, 2},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_LE(roundTripsOf(step.call), step.budget);
    }

    // The payment: one read (its opening and the stock step's read go with it) and its commit,
    // besides what the stock step asks after its read (here, with stock not tracked, nothing),
    // measured alone in a transaction.
    const qint64 stockStepAfterItsRead = roundTripsOf([&] {
        db->transaction(AppDatabase::mayRunTwice, [&] {
            InventoryRepository(StoreContext::internal(*db, clock.clock()))
                .deductForOrder(id, cashier);
        });
    }) - 2;
    qint64 change = -1;
    EXPECT_LE(roundTripsOf([&] { change = orders.pay(id, 100'000, PaymentMethod::cash, 200'000); }),
        2 + stockStepAfterItsRead);

    EXPECT_EQ(change, 200'000 - 100'000);
    const CafeOrder paid = hostOrder(id);
    EXPECT_EQ(paid.status, OrderStatus::paid);
    EXPECT_EQ(paid.code, 1);
    EXPECT_EQ(paid.subtotalVnd, 100'000);
    EXPECT_EQ(paid.cashReceivedVnd, 200'000);
    EXPECT_EQ(paid.paidBy, cashier.id());
    const auto &i = host->orderItems();
    const QList<OrderItem> lines = i.select().where(i.orderId.equals(id)).orderBy({i.id.asc()}).get();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_EQ(lines[1].quantity, 1);
}

// The lists a sales screen on the client watches while it sells: the open orders, a summary of
// the day's orders (a query that states no select beforehand, learnt from its own runs), and,
// once an order is chosen, the order, its lines and its take-backs not yet printed.
struct ClientLists
{
    explicit ClientLists(AppDatabase &db, OrderRepository &orders)
        : db(db)
        , orders(orders)
        , openOrders(orders.watchOpenOrders())
        , summary(watchCustomSelect(db, kSummary, {}, {u"orders"_s}))
    { }

    void follow(qint64 orderId)
    {
        order = orders.watchOrder(orderId);
        items = orders.watchItems(orderId);
        cancels = orders.watchUnprintedCancels(orderId);
    }

    static inline const QString kSummary
        = u"SELECT status, COUNT(*), SUM(total_vnd) FROM orders GROUP BY status ORDER BY status"_s;

    AppDatabase &db;
    OrderRepository &orders;
    std::unique_ptr<LiveQuery<QList<CafeOrder>>> openOrders;
    std::unique_ptr<LiveQuery<QList<SqlRow>>> summary;
    std::unique_ptr<LiveQuery<CafeOrder>> order;
    std::unique_ptr<LiveQuery<QList<OrderItem>>> items;
    std::unique_ptr<LiveQuery<QList<KitchenCancel>>> cancels;
};

// What the host itself holds for the same lists, read on the host.
struct HostLists
{
    QList<CafeOrder> openOrders;
    QList<QList<SqlValue>> summary;
    CafeOrder order;
    QList<OrderItem> items;
    QList<KitchenCancel> cancels;

    static HostLists read(AppDatabase &host, qint64 orderId)
    {
        HostLists h;
        const auto &o = host.orders();
        h.openOrders = o.select()
                           .where(o.status.equals(OrderStatus::open))
                           .orderBy({o.createdAt.asc(), o.id.asc()})
                           .get();
        h.summary = host.select(ClientLists::kSummary).rows;
        h.order = o.select().where(o.id.equals(orderId)).getSingle();
        const auto &i = host.orderItems();
        h.items = i.select().where(i.orderId.equals(orderId)).orderBy({i.id.asc()}).get();
        const auto &kc = host.kitchenCancels();
        h.cancels = kc.select()
                        .where(kc.orderId.equals(orderId) && kc.printed.equals(false))
                        .orderBy({kc.id.asc()})
                        .get();
        return h;
    }

    bool shownBy(const ClientLists &c) const
    {
        if (!c.order || !c.items || !c.cancels)
            return false;
        QList<QList<SqlValue>> shownSummary;
        for (const SqlRow &row : c.summary->value().value_or(QList<SqlRow>()))
            shownSummary.append(row.values());
        return c.openOrders->value() == openOrders && shownSummary == summary
            && c.order->value() == order && c.items->value() == items
            && c.cancels->value() == cancels;
    }
};

// A person on the client waits for the change and for every list to show it. The change's own
// job waits for a few round trips (what the program decides); when the lists then read the
// host depends on their jobs and notices (the new order's own lists begin only once its number
// is back), so those reads are not counted, only that every list shows what the host holds.
TEST_F(OrderRoundTrips, ATapAndAPaymentWaitForTheirOwnFewRoundTripsAndEveryListFollows)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    ClientLists lists(*db, orders);
    ASSERT_TRUE(
        waitFor([&] { return !lists.openOrders->isLoading() && !lists.summary->isLoading(); }));

    // Jobs are done: nothing of the client holds the host's turn, so the host reads freely.
    const auto listsFollow = [&](qint64 orderId) {
        const HostLists truth = HostLists::read(host.db(), orderId);
        return waitFor([&] { return truth.shownBy(lists); }, 20000);
    };

    // A tap with no order chosen, as the sales screen makes it: the new order opens with its
    // line, and the order's own lists are watched once its number comes back.
    std::optional<qint64> tapOwn;
    std::optional<qint64> opened;
    db->run(
        [&orders, &tapOwn, this] {
            const qint64 before = connection->requestCount();
            const qint64 id = orders.openTakeawayWith(latte, std::nullopt);
            tapOwn = connection->requestCount() - before;
            return id;
        },
        &context,
        [&](qint64 id) {
            opened = id;
            lists.follow(id);
        },
        [](std::exception_ptr e) { std::rethrow_exception(e); });
    ASSERT_TRUE(waitFor([&] { return opened.has_value(); }, 20000));
    const qint64 id = *opened;
    // The order, its line and the commit in one crossing.
    EXPECT_LE(*tapOwn, 1) << "a tap on a new order";
    EXPECT_TRUE(listsFollow(id)) << "after a tap on a new order";

    // A tap on the chosen order: the line's read, then its commit.
    EXPECT_LE(roundTripsOf([&] { orders.addItem(id, water, std::nullopt); }), 2)
        << "a tap on the chosen order";
    EXPECT_TRUE(listsFollow(id)) << "after a tap on the chosen order";

    // A change made on the host reaches the client's lists through its notice.
    OrderRepository hostOrders(StoreContext(host.db(), clock.clock(), session.actorFn()));
    hostOrders.addItem(id, latte, std::nullopt);
    EXPECT_TRUE(listsFollow(id)) << "after a change on the host";

    // The payment: its reads together, then its commit.
    EXPECT_LE(roundTripsOf([&] {
        orders.pay(id, lists.order->value()->totalVnd, PaymentMethod::cash, 200'000);
    }),
        2)
        << "a payment";
    EXPECT_TRUE(listsFollow(id)) << "after the payment";
    EXPECT_EQ(lists.order->value()->status, OrderStatus::paid);
    EXPECT_TRUE(lists.openOrders->value()->isEmpty());
}

// A change to the order the cart shows runs on the answers the tablet already holds (the cart's
// own lists, kept current by the notices), so it waits for one crossing of the link: its reads'
// checks, its writes and its commit together; a payment's reads are kept in hand as the lists
// are. What another machine changed meanwhile only runs the change again, reading
// anew; nothing is lost or written twice.
TEST_F(OrderRoundTrips, AChangeToTheOrderShownCrossesTheLinkOnceOnTheAnswersTheCartHolds)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    ClientLists lists(*db, orders);
    const qint64 id = run([&] { return orders.openTakeawayWith(latte, std::nullopt); });
    lists.follow(id);
    const auto listsFollow = [&] {
        const HostLists truth = HostLists::read(host.db(), id);
        return waitFor([&] { return truth.shownBy(lists); }, 20000);
    };
    ASSERT_TRUE(listsFollow());
    const qint64 latteLine = hostLines(id).at(0).id;

    struct Step
    {
        const char *name;
        std::function<void()> call;
        qint64 budget;
    };
    const Step steps[] = {
        {"a tap on the order shown", [&] { orders.addItem(id, water, std::nullopt); }, 1},
        // A cashier's "+" also reads the shop's discount threshold: not yet held the first time.
        {"the first \"+\"", [&] { orders.changeItemQuantity(id, latteLine, +1); }, 2},
        {"\"+\"", [&] { orders.changeItemQuantity(id, latteLine, +1); }, 1},
        {"\"−\"", [&] { orders.changeItemQuantity(id, latteLine, -1); }, 1},
        {"another tap", [&] { orders.addItem(id, water, std::nullopt); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(roundTripsOf(step.call), step.budget);
        EXPECT_TRUE(listsFollow());
    }
    ASSERT_EQ(hostLines(id).size(), 2);
    EXPECT_EQ(hostLines(id).at(0).quantity, 2);
    EXPECT_EQ(hostLines(id).at(1).quantity, 2);

    // Another machine changes the line while the tablet's lists are gone: what the tablet holds
    // is older than the host's row. Its "+" runs again on what it reads then.
    lists.order.reset();
    lists.items.reset();
    lists.cancels.reset();
    OrderRepository hostOrders(StoreContext(host.db(), clock.clock(), session.actorFn()));
    hostOrders.changeItemQuantity(id, latteLine, +3);
    const quint64 runsAgain = db->transactionsRunAgain();
    run([&] { orders.changeItemQuantity(id, latteLine, +1); });
    EXPECT_EQ(hostLines(id).at(0).quantity, 6);
    EXPECT_EQ(db->transactionsRunAgain(), runsAgain + 1);
    lists.follow(id);
    ASSERT_TRUE(listsFollow());

    // The payment: its reads are kept in hand while the cart shows the order, then one crossing.
    const std::unique_ptr<LiveQueryBase> paymentReads = orders.watchPaymentReads(id);
    ASSERT_TRUE(waitFor([&] { return !paymentReads->isLoading(); }));
    const qint64 total = lists.order->value()->totalVnd;
    EXPECT_EQ(roundTripsOf([&] { orders.pay(id, total, PaymentMethod::cash, total); }), 1);
    EXPECT_EQ(hostOrder(id).status, OrderStatus::paid);
    EXPECT_EQ(hostOrder(id).totalVnd, 6 * 45000 + 2 * 10000);
    EXPECT_EQ(db->transactionsRunAgain(), runsAgain + 1);

    // "Hủy đơn" of the next order shown: its reads together (the open shift's the one the cart
    // does not hold), then its commit.
    const qint64 next = run([&] { return orders.openTakeawayWith(water, std::nullopt); });
    lists.follow(next);
    const HostLists truth = HostLists::read(host.db(), next);
    ASSERT_TRUE(waitFor([&] { return truth.shownBy(lists); }, 20000));
    EXPECT_LE(roundTripsOf([&] { orders.voidOpenOrder(next, u"Khách đổi ý"_s); }), 2);
    EXPECT_EQ(hostOrder(next).status, OrderStatus::voided);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// What the tablet holds may be older than the host's rows; a rule's refusal never rests on it.
// Here the tablet's cart shows a line so large that one more unit would pass the largest amount
// an order takes, while the host has already taken two units off: the tap is stored, not
// refused. A refusal on what the host holds stays a refusal.
TEST_F(OrderRoundTrips, ARefusalNeverRestsOnAnAnswerTheTabletHeldWhileTheHostHadChangedIt)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 category
        = host->categories().insert(CategoriesCompanion::insert({.name = u"Quà"_s}));
    // Four units are the largest amount an order takes; a fifth is refused.
    const Product gift = addProduct(category, u"Hộp quà"_s, maxOrderAmountVnd / 4);
    const qint64 id = run([&] { return orders.openTakeawayWith(gift, std::nullopt); });
    const qint64 line = hostLines(id).at(0).id;
    run([&] { orders.changeItemQuantity(id, line, +3); });
    {
        ClientLists lists(*db, orders);
        lists.follow(id);
        const HostLists truth = HostLists::read(host.db(), id);
        ASSERT_TRUE(waitFor([&] { return truth.shownBy(lists); }, 20000));
    } // the cart showed 4 units; it reads nothing more

    OrderRepository hostOrders(StoreContext(host.db(), clock.clock(), session.actorFn()));
    hostOrders.changeItemQuantity(id, line, -2);
    EXPECT_NO_THROW(run([&] { orders.addItem(id, gift, std::nullopt); }));
    EXPECT_EQ(hostLines(id).at(0).quantity, 3);
    run([&] { orders.addItem(id, gift, std::nullopt); });
    EXPECT_THROW(run([&] { orders.addItem(id, gift, std::nullopt); }), AppException);
    EXPECT_EQ(hostLines(id).at(0).quantity, 4);
}

// A tablet's commit reaches each machine's lists once: the host's and the other tablet's when the
// host commits it (the tablet's notice, which follows, tells them nothing new), the tablet's own
// from itself, never back from the host.
TEST_F(OrderRoundTrips, ATabletsCommitIsToldOnceToEachMachineAndNeverBackToItself)
{
    OpenOrdersElsewhere elsewhere(host.db(), server, clock.clock(), session.actorFn());
    std::map<const AppDatabase *, int> told; // change sets naming the orders, by machine
    for (AppDatabase *machine : {&host.db(), db.get(), elsewhere.otherDb.get()}) {
        QObject::connect(machine, &AppDatabase::tablesUpdated, &context,
            [&told, machine](const TableUpdates &updates) {
                if (std::any_of(updates.cbegin(), updates.cend(),
                        [](const TableUpdate &u) { return u.table == u"orders"_s; }))
                    ++told[machine];
            });
    }
    bool noticed = false;
    QObject::connect(&server, &RemoteServer::clientNotice, &context, [&] { noticed = true; });

    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 id = run([&] { return orders.openTakeawayWith(latte, std::nullopt); });
    ASSERT_TRUE(waitFor([&] { return noticed && elsewhere.bothShow({id}, latte.priceVnd); }));
    // A question of each tablet after it: what the host sent either of them before has arrived.
    const auto askBoth = [&] {
        run([&] { db->select(u"SELECT 1"_s); });
        runOnWorker(*elsewhere.otherDb, context, [&] { elsewhere.otherDb->select(u"SELECT 1"_s); });
    };
    askBoth();
    EXPECT_EQ(told[&host.db()], 1) << "the host";
    EXPECT_EQ(told[db.get()], 1) << "the tablet that opened it";
    EXPECT_EQ(told[elsewhere.otherDb.get()], 1) << "the other tablet";
}

// The tablet's link passes through a relay that hands the host's answers on a little late, as
// a shop's Wi-Fi does.
class OrderOverASlowLink : public OrderRoundTrips
{
protected:
    OrderOverASlowLink()
        : OrderRoundTrips(Host::thisRelease, true)
    {
        relay->setDelayToClient(20ms);
    }
};

// A tap with no order chosen, as the sales screen posts it (the new order, then its line, on the
// database lane), while the screen watches the day's lists: the open orders, a summary, and the
// orders the kitchen was not told of in full, which reads the lines and take-backs of the day's
// orders. The tap is one crossing: the order, its line and the commit together. The cart,
// watched once the order's number is back, shows the line after its own first reads: every
// list's reads went ahead with the commit and still answer them though the day now has one more
// order, so no list holds the cart's first reads back behind reads of its own.
TEST_F(OrderOverASlowLink, TheCartOfATapOnANewOrderShowsItsLineAfterTheTapsOwnRoundTrips)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 earlier = run([&] { return orders.createOrder(); }); // the day has begun
    run([&] { orders.addItem(earlier, latte, std::nullopt); });
    ClientLists lists(*db, orders);
    const std::unique_ptr<LiveQuery<QList<KitchenPending>>> kitchen = orders.watchKitchenPending();
    // No order chosen: the cart watches nothing, and the day's lists show what the host holds.
    const auto noneChosen = [&] {
        lists.order.reset();
        lists.items.reset();
        lists.cancels.reset();
        const auto &o = host->orders();
        const QList<CafeOrder> open = o.select()
                                          .where(o.status.equals(OrderStatus::open))
                                          .orderBy({o.createdAt.asc(), o.id.asc()})
                                          .get();
        EXPECT_TRUE(waitFor([&] {
            return lists.openOrders->value() == open && !lists.summary->isLoading()
                && !kitchen->isLoading();
        }));
        run([] { }); // and their runs are over
    };

    noneChosen();
    const qint64 before = connection->requestCount();
    std::optional<qint64> watchedAfter; // the crossings when the cart was first watched
    db->run([&orders, this] { return orders.openTakeawayWith(latte, std::nullopt); }, &context,
        [&](qint64 id) {
            watchedAfter = connection->requestCount() - before;
            lists.follow(id);
        },
        [](std::exception_ptr e) { std::rethrow_exception(e); });
    ASSERT_TRUE(waitFor(
        [&] {
            return watchedAfter && lists.items->value() && lists.items->value()->size() == 1
                && lists.order->value() && !lists.cancels->isLoading();
        },
        20000));
    const qint64 shown = connection->requestCount() - before;
    EXPECT_LE(*watchedAfter, 1) << "the tap's own crossing";
    // The cart's own first reads (its order, lines and cancellations) cross together, however
    // soon the worker takes the first of them: none is left to cross alone behind the others,
    // holding up the person's next change.
    EXPECT_LE(shown, 2) << "the cart of a tap on a new order";
}

// Another machine's change makes the cart's lists run again. Their reads leave at once and
// their runs wait in the queue for the answers, so the lane is never held while the answers
// cross the link: a "+" pressed while they are still on their way reaches the host at once,
// on the answers the cart already holds, instead of waiting behind the lists.
TEST_F(OrderOverASlowLink, APersonsChangeNeverWaitsBehindTheListsReadsOnTheirWay)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 id = run([&] { return orders.createOrder(); });
    run([&] { orders.addItem(id, latte, std::nullopt); });
    const qint64 other = run([&] { return orders.createOrder(); });
    run([&] { orders.addItem(other, water, std::nullopt); });
    ClientLists lists(*db, orders);
    lists.follow(id);
    ASSERT_TRUE(waitFor([&] {
        return lists.items->value() && lists.items->value()->size() == 1 && lists.order->value()
            && !lists.cancels->isLoading() && lists.openOrders->value()
            && lists.openOrders->value()->size() == 2;
    }));
    const qint64 line = lists.items->value()->first().id;
    // A "+" before, as a cashier's first one, reads what the cart does not watch (the shop's
    // discount threshold); the lists show it.
    run([&] { orders.changeItemQuantity(id, line, +1); });
    ASSERT_TRUE(waitFor([&] { return lists.items->value()->value(0).quantity == 2; }));
    run([] { }); // the lists' runs are over

    bool heard = false;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated, &context,
        [&](const TableUpdates &updates) {
            for (const TableUpdate &update : updates)
                heard = heard || update.table == u"order_items"_s;
        });
    // The host's till adds to the other order: the cart's lines run again.
    host->customUpdate(u"UPDATE order_items SET quantity = 2 WHERE order_id = ?1"_s, {other},
        {u"order_items"_s});
    ASSERT_TRUE(waitFor([&] { return heard; }));
    // What the lists asked for from here on never comes.
    relay->holdAnswers();

    bool ended = false;
    db->run([&] { orders.changeItemQuantity(id, line, +1); }, &context, [&] { ended = true; },
        [&](std::exception_ptr) { ended = true; }, AppDatabase::Turn::aheadOfReReads);
    // Read on the host's worker: its answer held, the tablet's transaction may still hold the
    // host's turn.
    const auto hostQuantity = [&] {
        return runOnWorker(host.db(), context, [&] { return hostLines(id).value(0).quantity; });
    };
    EXPECT_TRUE(waitFor([&] { return hostQuantity() == 3; }))
        << "the \"+\" waited behind the lists' reads";
    relay->resetLinks();
    EXPECT_TRUE(waitFor([&] { return ended; }));
}

// A tablet's change takes its place on the host's worker ahead of the host's own lists waiting
// to be read again, as a change at the host's till does: the lists read a moment later show
// it, where the change behind them would wait for every one (a day's list takes tens of
// milliseconds on a busy year).
TEST_F(OrderRoundTrips, ATabletsChangeGoesAheadOfTheHostsListsWaitingToBeReadAgain)
{
    EXPECT_EQ(unitsTheHostsListReadsFirstBesideATabletsChange(), 5)
        << "the host's list was read before the tablet's change";
}

// A select read ahead answers the select that asks for it only while it is still what the host
// holds: a write of the client's own sends it again behind the write, and a change another
// machine made (its notice) leaves the select to ask for itself.
TEST_F(OrderRoundTrips, AReadAheadServesOnlyWhileNothingChangedSinceItWasRead)
{
    const SqlStatement price {u"SELECT price_vnd FROM products WHERE id = ?1"_s, {latte.id}};
    const QString setPrice = u"UPDATE products SET price_vnd = ?1 WHERE id = ?2"_s;
    // The notice of the products the host added for this test comes first.
    const auto hearProducts = [&](const std::function<void()> &change) {
        QObject receiver;
        bool heard = false;
        QObject::connect(
            db.get(), &AppDatabase::tablesUpdated, &receiver, [&](const TableUpdates &updates) {
                for (const TableUpdate &update : updates)
                    heard = heard || update.table == u"products"_s;
            });
        change();
        EXPECT_TRUE(waitFor([&] { return heard; }));
    };
    hearProducts([] {});
    const int watcher = 0;
    db->readAhead().watch(&watcher, {u"products"_s});
    db->readAhead().expect(&watcher, {price});

    struct Case
    {
        const char *name;
        std::function<void()> change;
        qint64 shown;
        qint64 roundTrips;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, 45000, 0},
        {"a write of the client's own",
            [&] {
                run([&] {
                    db->customUpdate(setPrice, {qint64(46000), latte.id}, {u"products"_s});
                });
            },
            46000, 0},
        {"a change made on the host",
            [&] {
                hearProducts([&] {
                    host->customUpdate(setPrice, {qint64(47000), latte.id}, {u"products"_s});
                });
            },
            47000, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db->readAhead().due(&watcher);
        run([&] { db->select(u"SELECT 1"_s); }); // the price crosses the link with it
        c.change();
        const qint64 before = connection->requestCount();
        const SqlResult read = run([&] { return db->select(price.sql, price.args); });
        EXPECT_EQ(connection->requestCount() - before, c.roundTrips);
        EXPECT_EQ(read.rows.value(0).value(0), SqlValue(c.shown));
    }
    db->readAhead().forget(&watcher);
}

// Another machine's notice that comes while a select read ahead is on its way tells of a change
// the host stored before reading it: the answer, which comes behind the notice, already shows
// it and serves as it is. Only a notice behind an answer may tell of a change it does not show
// (the case above).
TEST_F(OrderRoundTrips, AReadAheadAnsweredAfterAnotherMachinesNoticeShowsThatChange)
{
    const SqlStatement price {u"SELECT price_vnd FROM products WHERE id = ?1"_s, {latte.id}};
    const int watcher = 0;
    db->readAhead().watch(&watcher, {u"products"_s});
    db->readAhead().expect(&watcher, {price});
    db->readAhead().due(&watcher);
    bool heard = false;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated, &context,
        [&](const TableUpdates &updates) {
            for (const TableUpdate &update : updates)
                heard = heard || update.table == u"products"_s;
        });

    bool selected = false;
    // The host's own transaction holds its turn: the client's select and the price read with
    // it wait at the host until the new price is stored and its notice has gone.
    host->transaction([&] {
        db->run([&] { db->select(u"SELECT 1"_s); }, &context, [&] { selected = true; },
            [](std::exception_ptr e) { std::rethrow_exception(e); });
        ASSERT_TRUE(waitFor([&] { return server.runningRequests() >= 2; }));
        host->customUpdate(u"UPDATE products SET price_vnd = ?1 WHERE id = ?2"_s,
            {qint64(47000), latte.id}, {u"products"_s});
    });
    ASSERT_TRUE(waitFor([&] { return selected && heard; }));

    const qint64 before = connection->requestCount();
    const SqlResult read = run([&] { return db->select(price.sql, price.args); });
    EXPECT_EQ(connection->requestCount() - before, 0);
    EXPECT_EQ(read.rows.value(0).value(0), SqlValue(qint64(47000)));
    db->readAhead().forget(&watcher);
}

// A write sent without waiting that the host refuses still fails the call it belongs to, and
// nothing of that call stays; the link and the host's turn are free afterwards.
TEST_F(OrderRoundTrips, AWriteSentWithoutWaitingThatFailsUndoesItsWholeCall)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 id = run([&] { return orders.createOrder(); });
    run([&] { orders.addItem(id, latte, std::nullopt); });
    const CafeOrder before = hostOrder(id);

    struct Case
    {
        const char *name;
        QString event;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"a new line", u"INSERT ON order_items"_s, [&] { orders.addItem(id, water, std::nullopt); }},
        {"the totals", u"UPDATE OF subtotal_vnd ON orders"_s,
            [&] { orders.addItem(id, latte, std::nullopt); }},
        {"the payment", u"UPDATE OF status ON orders"_s,
            [&] { orders.pay(id, before.totalVnd, PaymentMethod::cash); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host->execute(u"CREATE TRIGGER refuse BEFORE "_s + c.event
            + u" BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        EXPECT_THROW(run(c.call), SqlError);
        host->execute(u"DROP TRIGGER refuse"_s);
        EXPECT_EQ(hostOrder(id), before);
        const auto &i = host->orderItems();
        EXPECT_EQ(i.select().where(i.orderId.equals(id)).get().size(), 1);
        EXPECT_TRUE(server.activeExecutors().isEmpty());
    }
    EXPECT_EQ(run([&] { return orders.pay(id, before.totalVnd, PaymentMethod::cash); }), 0);
    EXPECT_EQ(hostOrder(id).status, OrderStatus::paid);
}

// The stock a client's screens may watch while it sells, beside the sales lists, and the host's
// own reads of the same.
struct StockLists
{
    static inline const QString kLevels
        = u"SELECT id, stock_qty, stock_value_vnd, avg_cost_milli FROM ingredients ORDER BY id"_s;
    static inline const QString kMovements
        = u"SELECT ingredient_id, kind, qty, value_vnd, order_id, product_id FROM stock_movements "
          u"ORDER BY id"_s;

    explicit StockLists(AppDatabase &db)
        : levels(watchCustomSelect(db, kLevels, {}, {u"ingredients"_s}))
        , movements(watchCustomSelect(db, kMovements, {}, {u"stock_movements"_s}))
    { }

    static QList<QList<SqlValue>> shown(const LiveQuery<QList<SqlRow>> &list)
    {
        QList<QList<SqlValue>> rows;
        for (const SqlRow &row : list.value().value_or(QList<SqlRow>()))
            rows.append(row.values());
        return rows;
    }
    bool showHost(AppDatabase &host) const
    {
        return !levels->isLoading() && !movements->isLoading()
            && shown(*levels) == host.select(kLevels).rows
            && shown(*movements) == host.select(kMovements).rows;
    }

    std::unique_ptr<LiveQuery<QList<SqlRow>>> levels;
    std::unique_ptr<LiveQuery<QList<SqlRow>>> movements;
};

// A payment that deducts stock, with a line whose option changes its recipe and a line with
// no recipe: it waits for its own read together with the stock step's (the tracking start,
// the open sale movements, the recipes, the option's changes and the ingredients' levels),
// and its commit (the stock step's savepoint ends without a wait), however many
// lines, recipes and ingredients the order has; its writes go without waiting. Every list the
// client watches, the stock's among them, then shows what the host holds.
TEST_F(OrderRoundTrips, APaymentThatDeductsStockReadsItsRecipesAndLevelsTogether)
{
    const auto ingredient = [&](const QString &name, qint64 qty, qint64 value, qint64 avgMilli) {
        return host->ingredients().insert(IngredientsCompanion::insert({.name = name,
            .unit = u"g"_s,
            .stockQty = qty,
            .stockValueVnd = value,
            .avgCostMilli = avgMilli,
            .createdAt = clock.now()}));
    };
    const qint64 coffee = ingredient(u"Cà phê"_s, 1000, 50'000, 50'000);
    const qint64 milk = ingredient(u"Sữa"_s, 100, 5'000, 50'000);
    const qint64 sugar = ingredient(u"Đường"_s, 500, 10'000, 20'000);
    const auto recipeLine = [&](qint64 ingredientId, qint64 qty) {
        host->recipeLines().insert(RecipeLinesCompanion::insert(
            {.productId = latte.id, .ingredientId = ingredientId, .qty = qty}));
    };
    recipeLine(coffee, 18);
    recipeLine(milk, 30);
    const auto &po = host->productOptions();
    const qint64 lessMilkId
        = po.insert(ProductOptionsCompanion::insert({.productId = latte.id, .name = u"Ít sữa"_s}));
    const ProductOption lessMilk = po.select().where(po.id.equals(lessMilkId)).getSingle();
    for (const auto &[ingredientId, delta] : {std::pair {milk, qint64(-30)}, {sugar, qint64(5)}})
        host->optionRecipeLines().insert(OptionRecipeLinesCompanion::insert(
            {.optionId = lessMilkId, .ingredientId = ingredientId, .qtyDelta = delta}));
    host->appSettings().insert(AppSettingsCompanion::insert(
        {.key = u"inventory_start"_s, .value = businessDateOf(clock.now())}));

    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    ClientLists lists(*db, orders);
    StockLists stock(*db);
    const qint64 id = run([&] { return orders.createOrder(); });
    run([&] {
        orders.addItem(id, latte, std::nullopt);
        orders.addItem(id, latte, std::nullopt);
        orders.addItem(id, latte, lessMilk);
        orders.addItem(id, water, std::nullopt);
    });
    lists.follow(id);
    const auto settled = [&] {
        const HostLists truth = HostLists::read(host.db(), id);
        return waitFor([&] { return truth.shownBy(lists) && stock.showHost(host.db()); }, 20000);
    };
    ASSERT_TRUE(settled());

    const qint64 before = connection->requestCount();
    run([&] { orders.pay(id, lists.order->value()->totalVnd, PaymentMethod::cash, 200'000); });
    const qint64 paymentOwn = connection->requestCount() - before;
    // The order's read with the stock step's; the opening, every write and the end of the
    // stock step's savepoint go with the commit.
    EXPECT_LE(paymentOwn, 2) << "a payment that deducts stock";
    EXPECT_TRUE(settled());
    EXPECT_LE(connection->requestCount() - before, paymentOwn) << "the lists follow with it";

    // Two lattes, one with less milk and a little sugar, and water with no recipe.
    const QList<QList<SqlValue>> sales {
        {coffee, qint64(StockKind::sale), qint64(-36), qint64(-1'800), id, latte.id},
        {milk, qint64(StockKind::sale), qint64(-60), qint64(-3'000), id, latte.id},
        {coffee, qint64(StockKind::sale), qint64(-18), qint64(-900), id, latte.id},
        {sugar, qint64(StockKind::sale), qint64(-5), qint64(-100), id, latte.id},
    };
    EXPECT_EQ(StockLists::shown(*stock.movements), sales);
    const QList<QList<SqlValue>> levels {
        {coffee, qint64(946), qint64(47'300), qint64(50'000)},
        {milk, qint64(40), qint64(2'000), qint64(50'000)},
        {sugar, qint64(495), qint64(9'900), qint64(20'000)},
    };
    EXPECT_EQ(StockLists::shown(*stock.levels), levels);
    EXPECT_EQ(lists.order->value()->status, OrderStatus::paid);
}

// A payment's stock is valued and moved where it is written: the host's cashier paying for the
// same ingredient between the tablet's reads and its commit changes nothing the tablet's payment
// checked, so it commits at its first run, and each sale is valued on the stock the other left.
TEST_F(OrderRoundTrips, AnotherTillsSaleOfTheSameIngredientNeverRunsATabletsPaymentAgain)
{
    trackLatteStock(u"Sữa"_s, 1000, 30'000, 150);
    OrderRepository hostOrders(StoreContext(host.db(), clock.clock(), session.actorFn()));
    const qint64 hostSale = hostOrders.createOrder();
    hostOrders.addItem(hostSale, latte, std::nullopt);

    // The tablet's payment first asks the time once it has read what it checks: the host's
    // cashier pays right then.
    bool paying = false;
    bool hostPaid = false;
    const Clock tabletClock = [&] {
        if (paying && !hostPaid) {
            hostPaid = true;
            hostOrders.pay(hostSale, latte.priceVnd, PaymentMethod::cash);
        }
        return clock.now();
    };
    OrderRepository orders(StoreContext(*db, tabletClock, session.actorFn()));
    const qint64 id = run([&] { return orders.createOrder(); });
    run([&] { orders.addItem(id, latte, std::nullopt); });
    const quint64 runsBefore = db->transactionsRunAgain();
    paying = true;
    run([&] { orders.pay(id, latte.priceVnd, PaymentMethod::cash); });

    EXPECT_TRUE(hostPaid);
    EXPECT_EQ(db->transactionsRunAgain(), runsBefore) << "the payment ran again";
    EXPECT_EQ(hostOrder(id).status, OrderStatus::paid);
    const auto &m = host->stockMovements();
    QList<std::pair<qint64, qint64>> sales;
    for (const StockMovement &sale : m.select().orderBy({m.id.asc()}).get())
        sales.append({sale.orderId.value_or(0), sale.valueVnd});
    const QList<std::pair<qint64, qint64>> expected {{hostSale, -4'500}, {id, -4'500}};
    EXPECT_EQ(sales, expected);
    const Ingredient after = host->ingredients().select().getSingle();
    EXPECT_EQ(std::tuple(after.stockQty, after.stockValueVnd, after.avgCostMilli),
        std::tuple(qint64(700), qint64(21'000), qint64(30'000)));
}

// A host that takes only the written executor controls (an earlier release) serves this
// client's sales whole: the client opens each level with the host's number, reads every
// answer before its commit, and ends a savepoint as a level of its own. The host would end
// the link on any faster form, so a sale that commits and a link still up show none was sent.
class OrderOnAHostOfWrittenForms : public OrderRoundTrips
{
protected:
    OrderOnAHostOfWrittenForms() : OrderRoundTrips(Host::writtenFormsOnly) { }
};

// A transaction opened in the written forms (as a client of an earlier release opens it) waits
// for its opening's answer before it sends what follows: ahead of the host's lists, it would
// keep them waiting across its crossings.
TEST_F(OrderOnAHostOfWrittenForms, ATransactionOpeningItsClientWaitsForKeepsItsPlace)
{
    EXPECT_EQ(unitsTheHostsListReadsFirstBesideATabletsChange(), 1);
}

TEST_F(OrderOnAHostOfWrittenForms, ASaleWithItsStockStepCommits)
{
    trackLatteStock(u"Cà phê"_s, 1000, 50'000, 18);

    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 id = run([&] { return orders.openTakeawayWith(latte, std::nullopt); });
    run([&] { orders.addItem(id, water, std::nullopt); });
    const qint64 latteLine = run([&] { return orders.getOrder(id).items.at(0).id; });
    run([&] { orders.changeItemQuantity(latteLine, +1); });
    EXPECT_EQ(run([&] { return orders.pay(id, 100'000, PaymentMethod::cash, 200'000); }),
        100'000);

    const CafeOrder paid = hostOrder(id);
    EXPECT_EQ(paid.status, OrderStatus::paid);
    EXPECT_EQ(paid.totalVnd, 100'000);
    EXPECT_EQ(countOn(host.db(), u"SELECT stock_qty FROM ingredients"_s), 1000 - 2 * 18);
    EXPECT_FALSE(connection->isClosed());
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// The written commit does not tell the host what the client read, so a write the host refused
// must stop the commit on the client: nothing of the call stays.
TEST_F(OrderOnAHostOfWrittenForms, AWriteTheHostRefusesUndoesItsWholeCall)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 id = run([&] { return orders.createOrder(); });
    run([&] { orders.addItem(id, latte, std::nullopt); });
    const CafeOrder before = hostOrder(id);
    host->execute(u"CREATE TRIGGER refuse BEFORE UPDATE OF subtotal_vnd ON orders "
                  u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    EXPECT_THROW(run([&] { orders.addItem(id, water, std::nullopt); }), SqlError);
    host->execute(u"DROP TRIGGER refuse"_s);
    EXPECT_EQ(hostOrder(id), before);
    const auto &i = host->orderItems();
    EXPECT_EQ(i.select().where(i.orderId.equals(id)).get().size(), 1);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
    EXPECT_FALSE(connection->isClosed());
}

// "+", "−", a note, a discount and a removal, as the cart makes them: each reads what it
// decides on before its transaction opens at the host, and its writes and commit cross the link
// together, so none waits for more round trips than a tap (a discount one more, for the shop's
// threshold), and none holds the host's turn once it is answered.
TEST_F(OrderRoundTrips, EachChangeOfACartLineWaitsForNoMoreRoundTripsThanATap)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 id = run([&] { return orders.createOrder(); });
    run([&] {
        orders.addItem(id, latte, std::nullopt);
        orders.addItem(id, water, std::nullopt);
    });
    const qint64 latteLine = hostLines(id).at(0).id;
    const qint64 waterLine = hostLines(id).at(1).id;
    struct Step
    {
        const char *name;
        std::function<void()> call;
        qint64 budget;
    };
    // A line's change reads the line with its order and the order's lines at once, as a tap
    // on the chosen order reads the order with its lines: the read, then the commit. A
    // cashier's discount also reads the shop's threshold once it has the order.
    const Step steps[] = {
        {"+", [&] { orders.changeItemQuantity(id, latteLine, +1); }, 2},
        {"−", [&] { orders.changeItemQuantity(id, latteLine, -1); }, 2},
        {"a note", [&] { orders.setItemNote(id, waterLine, u"ít đá"_s); }, 2},
        {"a discount",
            [&] { orders.setDiscount(id, std::nullopt, 2000, 0, u"Khách quen"_s); }, 3},
        {"a removal", [&] { orders.removeItem(id, waterLine); }, 2},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_LE(roundTripsOf(step.call), step.budget);
        EXPECT_TRUE(server.activeExecutors().isEmpty());
    }
    const CafeOrder order = hostOrder(id);
    EXPECT_EQ(order.subtotalVnd, 45000);
    EXPECT_EQ(order.totalVnd, 43000);
    ASSERT_EQ(hostLines(id).size(), 1);
    EXPECT_EQ(hostLines(id).at(0).quantity, 1);
}

// A store's body is written as though the database were on this machine: inside a transaction
// the client waits for a write's answer only where the body reads it (an id or a count), and
// an insert that refers to the row inserted just before waits for nothing. Selects started
// one after the other are answered together.
TEST_F(OrderRoundTrips, ABodyInATransactionWaitsOnlyWhereItReadsAnAnswer)
{
    const auto &categories = db->categories();
    const auto &products = db->products();
    struct Case
    {
        const char *name;
        std::function<void()> body;
        qint64 roundTrips; // with the commit
    };
    const Case cases[] = {
        {"writes whose answers nobody reads",
            [&] {
                categories.insert(CategoriesCompanion::insert({.name = u"Trà"_s}));
                products.update({.priceVnd = qint64(46000)}, products.id.equals(latte.id));
                products.update({.priceVnd = qint64(11000)}, products.id.equals(water.id));
            },
            1},
        {"an insert and a row that refers to it",
            [&] {
                const WriteAnswer id
                    = categories.insert(CategoriesCompanion::insert({.name = u"Bánh"_s}));
                products.insertReferring(ProductsCompanion::insert({.categoryId = qint64(0),
                                             .name = u"Bánh mì"_s,
                                             .priceVnd = qint64(20000)}),
                    products.categoryId, id);
            },
            1},
        {"a count read before the next write",
            [&] {
                if (products.update({.priceVnd = qint64(47000)}, products.id.equals(latte.id)) != 1)
                    throw std::runtime_error("the latte is gone");
                products.update({.priceVnd = qint64(12000)}, products.id.equals(water.id));
            },
            2},
        {"an id read to name it in a text",
            [&] {
                const qint64 id
                    = categories.insert(CategoriesCompanion::insert({.name = u"Sinh tố"_s}));
                categories.update({.name = u"Sinh tố "_s + QString::number(id)},
                    categories.id.equals(id));
            },
            2},
        {"two selects started, then read",
            [&] {
                const FetchedRows first
                    = db->fetch({u"SELECT price_vnd FROM products WHERE id = ?1"_s, {latte.id}});
                const SqlResult second
                    = db->select(u"SELECT price_vnd FROM products WHERE id = ?1"_s, {water.id});
                products.update({.priceVnd = std::get<qint64>(first.get().rows.at(0).at(0))
                                     + std::get<qint64>(second.rows.at(0).at(0))},
                    products.id.equals(latte.id));
            },
            2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            roundTripsOf([&] { db->transaction(AppDatabase::mayRunTwice, c.body); }), c.roundTrips);
        EXPECT_TRUE(server.activeExecutors().isEmpty());
    }
    const auto &p = host->products();
    const Product bread = p.select().where(p.name.equals(u"Bánh mì"_s)).getSingle();
    const auto &c = host->categories();
    EXPECT_EQ(c.select().where(c.id.equals(bread.categoryId)).getSingle().name, u"Bánh"_s);
    EXPECT_EQ(p.select().where(p.id.equals(latte.id)).getSingle().priceVnd, 47000 + 12000);
    const auto named = c.select().get();
    EXPECT_EQ(std::count_if(named.cbegin(), named.cend(),
                  [](const auto &row) { return row.name.startsWith(u"Sinh tố "_s); }),
        1);
}

// A write nobody read that the host refuses still undoes the whole body, and an answer read
// after its transaction rolled back is refused rather than made up.
TEST_F(OrderRoundTrips, AnAnswerNobodyReadStillFailsItsTransaction)
{
    const auto &products = db->products();
    host->execute(u"CREATE TRIGGER refuse BEFORE UPDATE OF price_vnd ON products "_s
                  u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    std::optional<WriteAnswer> kept;
    EXPECT_THROW(run([&] {
        db->transaction([&] {
            db->categories().insert(CategoriesCompanion::insert({.name = u"Trà"_s}));
            kept = products.update({.priceVnd = qint64(1)}, products.id.equals(latte.id));
        });
    }),
        SqlError);
    EXPECT_THROW(run([&] { return kept->value(); }), DatabaseError);
    const auto &c = host->categories();
    EXPECT_TRUE(c.select().where(c.name.equals(u"Trà"_s)).get().isEmpty());
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// What a paired machine's transaction decides on is read before the transaction opens at the
// host. When another machine changes it in between, the host refuses the transaction at its
// opening, and it runs again, reading afresh: no change is lost. When nothing changed, the
// reads and the commit are all it waits for.
TEST_F(OrderRoundTrips, ATransactionWhoseReadChangedBeforeItOpenedRunsAgainAndLosesNoChange)
{
    const qint64 id = run([&] {
        return OrderRepository(StoreContext(*db, clock.clock(), session.actorFn())).createOrder();
    });
    const QString read = u"SELECT discount_vnd FROM orders WHERE id = ?1"_s;
    const QString write = u"UPDATE orders SET discount_vnd = ?1 WHERE id = ?2"_s;
    int runs = 0;
    // Adds one to what it read; on its first run another machine adds 100 after the read.
    const auto addOne = [&](bool interfere) {
        db->transaction(AppDatabase::mayRunTwice, [&] {
            ++runs;
            const qint64 seen = std::get<qint64>(db->select(read, {id}).rows.at(0).at(0));
            if (interfere && runs == 1)
                host->customUpdate(
                    u"UPDATE orders SET discount_vnd = discount_vnd + 100 WHERE id = ?1"_s, {id},
                    {u"orders"_s});
            db->writeUnanswered(write, {seen + 1, id}, {TableUpdate {u"orders"_s, UpdateKind::update}});
        });
    };
    run([&] { addOne(true); });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(hostOrder(id).discountVnd, 101);

    runs = 0;
    EXPECT_LE(roundTripsOf([&] { addOne(false); }), 2) << "the read, then the rest together";
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(hostOrder(id).discountVnd, 102);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
    EXPECT_FALSE(connection->isClosed());
}

// Over the LAN a transaction holds the host's one write turn from its opening at the host to its
// end, so the data layer refuses a body that would read while it is held: any read of a body
// not marked to run again, and a read after the first write of one that is. The refusal comes
// before the read is sent: nothing of the body stays and the host holds nothing. The same
// bodies run on the shop's own file, where no other machine waits.
TEST_F(OrderRoundTrips, ABodyThatWouldReadWhileItHoldsTheHostIsRefusedBeforeTheRead)
{
    const qint64 id = run([&] {
        return OrderRepository(StoreContext(*db, clock.clock(), session.actorFn())).createOrder();
    });
    struct Case
    {
        const char *name;
        bool marked;
        bool readsAfterItsWrite;
        bool refusedOverTheLan;
    };
    const Case cases[] = {
        {"reads first, marked to run again", true, false, false},
        {"reads first, not marked", false, false, true},
        {"reads after its write, marked", true, true, true},
        {"reads after its write, not marked", false, true, true},
    };
    const auto body = [&](AppDatabase &on, const Case &c) {
        const auto &o = on.orders();
        const auto read = [&] { return o.select().where(o.id.equals(id)).getSingle().discountVnd; };
        const qint64 seen = c.readsAfterItsWrite ? 0 : read();
        o.update({.note = QString::fromLatin1(c.name)}, o.id.equals(id));
        if (c.readsAfterItsWrite)
            read();
        o.update({.discountVnd = seen + 1}, o.id.equals(id));
    };
    const auto runBody = [&](AppDatabase &on, const Case &c) {
        if (c.marked)
            on.transaction(AppDatabase::mayRunTwice, [&] { body(on, c); });
        else
            on.transaction([&] { body(on, c); });
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CafeOrder before = hostOrder(id);
        bool refused = false;
        run([&] {
            try {
                runBody(*db, c);
            } catch (const DatabaseError &) {
                refused = true;
            }
        });
        EXPECT_EQ(refused, c.refusedOverTheLan);
        if (refused) {
            EXPECT_EQ(hostOrder(id), before) << "nothing of a refused body stays";
        }
        EXPECT_TRUE(server.activeExecutors().isEmpty());
        EXPECT_NO_THROW(runBody(host.db(), c)) << "on the shop's own file";
    }
    EXPECT_FALSE(connection->isClosed());
}

// The tablet's link passes through a relay that goes silent: from the start of a tablet's
// "+" (`silentFromTheStart`), or once its transaction's writes are on their way. Either way the
// host sells at once, holding nothing for the tablet, and the tablet's "+" is on the host as
// much as it was sent (`tabletsChange`).
class OrderThroughASilentLink : public OrderRoundTrips
{
protected:
    OrderThroughASilentLink() : OrderRoundTrips(Host::thisRelease, true) { }
    // A test that stopped early leaves no job of the tablet waiting for ever on a silent link.
    ~OrderThroughASilentLink() override { relay->resetLinks(); }

    // Posts a tap with no order chosen, as the sales screen makes it, with the host's answers
    // held from now on; `ended` turns true once the tablet's job ends.
    void tapWithAnswersHeld(OrderRepository &orders, bool &ended)
    {
        relay->holdAnswers();
        db->run([&orders, this] { return orders.openTakeawayWith(latte, std::nullopt); },
            &context, [&ended](qint64) { ended = true; },
            [&ended](const std::exception_ptr &) { ended = true; });
    }

    // The host's open orders once it has one and holds nothing open for the tablet, nor runs
    // anything of it (its database is read here only then); none when that never comes.
    QList<CafeOrder> hostOpenOrdersOnceIdle()
    {
        const auto &o = host->orders();
        QList<CafeOrder> open;
        const bool came = waitFor([&] {
            if (!server.activeExecutors().isEmpty() || server.waitingRequests() > 0
                || server.runningRequests() > 0)
                return false;
            open = o.select().where(o.status.equals(OrderStatus::open)).get();
            return !open.isEmpty();
        });
        return came ? open : QList<CafeOrder>();
    }

    void hostSellsWhileTheTabletHearsNothing(bool silentFromTheStart, qint64 tabletsChange)
    {
        OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
        OrderRepository hostOrders(StoreContext(host.db(), clock.clock(), session.actorFn()));
        const qint64 id = run([&] { return orders.createOrder(); });
        run([&] { orders.addItem(id, latte, std::nullopt); });
        const qint64 line = hostLines(id).at(0).id;

        if (silentFromTheStart)
            relay->holdAnswers();
        bool ended = false;
        db->run(
            [&] {
                db->transaction(AppDatabase::mayRunTwice, [&] {
                    const qint64 seen = std::get<qint64>(
                        db->select(u"SELECT quantity FROM order_items WHERE id = ?1"_s, {line})
                            .rows.at(0)
                            .at(0));
                    if (!silentFromTheStart)
                        QMetaObject::invokeMethod(
                            relay.get(), [&] { relay->holdAnswers(); },
                            Qt::BlockingQueuedConnection);
                    db->writeUnanswered(u"UPDATE order_items SET quantity = ?1 WHERE id = ?2"_s,
                        {seen + 1, line}, {TableUpdate {u"order_items"_s, UpdateKind::update}});
                });
            },
            &context, [&] { ended = true; }, [&](const std::exception_ptr &) { ended = true; });
        // The host serves the tablet on this thread: its database is read here only once
        // nothing of the tablet's is open or on its way there.
        ASSERT_TRUE(waitFor([&] { return relay->heldBytes() > 0; }));
        if (silentFromTheStart) { // the tablet waits for its read, and nothing is open for it
            EXPECT_TRUE(server.activeExecutors().isEmpty()) << "the host holds the turn";
        }
        ASSERT_TRUE(waitFor([&] {
            return server.activeExecutors().isEmpty() && server.waitingRequests() == 0
                && server.runningRequests() == 0;
        }));
        EXPECT_EQ(hostLines(id).at(0).quantity, 1 + tabletsChange);
        hostOrders.addItem(id, water, std::nullopt); // the host's own till
        EXPECT_TRUE(server.activeExecutors().isEmpty());
        EXPECT_EQ(hostLines(id).size(), 2);
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }));
    }
};

// Before the tablet hears its read: nothing of its transaction has reached the host.
TEST_F(OrderThroughASilentLink, BeforeTheTabletHearsItsReadTheHostHoldsNothing)
{
    hostSellsWhileTheTabletHearsNothing(true, 0);
}

// Its transaction on its way: the host runs it whole without waiting for the tablet.
TEST_F(OrderThroughASilentLink, WithTheTabletsTransactionOnItsWayTheHostRunsItWhole)
{
    hostSellsWhileTheTabletHearsNothing(false, 1);
}

// A tablet's call whose every read waits on a silent link: whatever the call, nothing of its
// transaction has reached the host, which sells at once on its own till.
struct SilentCall
{
    const char *name;
    // Makes what the call acts on, on the host; returns the id it acts on.
    std::function<qint64(
        OrderRepository &hostOrders, ShiftRepository &hostShifts, const Product &latte)>
        prepare;
    // `ticket`: what the kitchen would be sent of it now, read on the host.
    std::function<void(
        OrderRepository &orders, ShiftRepository &shifts, qint64 id, const KitchenSent &ticket)>
        call;
};

class CallThroughASilentLink : public OrderThroughASilentLink,
                               public ::testing::WithParamInterface<SilentCall>
{
};

TEST_P(CallThroughASilentLink, WhileItWaitsForItsReadsTheHostHoldsNothing)
{
    const StoreContext hostContext(host.db(), clock.clock(), session.actorFn());
    OrderRepository hostOrders(hostContext);
    ShiftRepository hostShifts(hostContext);
    const qint64 id = GetParam().prepare(hostOrders, hostShifts, latte);
    const StoreContext tabletContext(*db, clock.clock(), session.actorFn());
    OrderRepository orders(tabletContext);
    ShiftRepository shifts(tabletContext);
    const KitchenSent ticket = id ? KitchenSent::of(hostOrders.kitchenDelta(id)) : KitchenSent();

    relay->holdAnswers();
    const qint64 requestsBefore = connection->requestCount();
    bool ended = false;
    db->run([&] { GetParam().call(orders, shifts, id, ticket); }, &context, [&] { ended = true; },
        [&](const std::exception_ptr &) { ended = true; });
    const auto cut = qScopeGuard([&] {
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }));
    });
    // Once the call waits for its first answer, that answer is the next the relay holds back
    // (what the host told the tablet before is held by then).
    ASSERT_TRUE(waitFor([&] { return connection->requestCount() > requestsBefore; }));
    const qint64 heldBefore = relay->heldBytes();
    ASSERT_TRUE(waitFor([&] {
        return relay->heldBytes() > heldBefore && server.waitingRequests() == 0
            && server.runningRequests() == 0;
    }));
    ASSERT_TRUE(server.activeExecutors().isEmpty()) << "the host holds its turn for the tablet";
    const qint64 sale = hostOrders.createOrder();
    hostOrders.addItem(sale, water, std::nullopt); // the host's own till
    EXPECT_EQ(hostLines(sale).size(), 1);
}

const auto openOrderWithALineSent
    = [](OrderRepository &hostOrders, ShiftRepository &, const Product &latte) {
          const qint64 id = hostOrders.createOrder();
          hostOrders.addItem(id, latte, std::nullopt);
          hostOrders.markKitchenSent(id, KitchenSent::of(hostOrders.kitchenDelta(id)));
          hostOrders.addItem(id, latte, std::nullopt);
          return id;
      };

INSTANTIATE_TEST_SUITE_P(EveryCallThatWrites, CallThroughASilentLink,
    ::testing::Values(SilentCall {"VoidOfTheCartsOrder", openOrderWithALineSent,
                          [](OrderRepository &orders, ShiftRepository &, qint64 id,
                              const KitchenSent &) { orders.voidOpenOrder(id, u"Khách đổi ý"_s); }},
        SilentCall {"VoidFromTheHistory", openOrderWithALineSent,
            [](OrderRepository &orders, ShiftRepository &, qint64 id, const KitchenSent &) {
                orders.voidOrder(id, u"Khách đổi ý"_s);
            }},
        SilentCall {"KitchenTicketPrinted", openOrderWithALineSent,
            [](OrderRepository &orders, ShiftRepository &, qint64 id, const KitchenSent &ticket) {
                orders.markKitchenSent(id, ticket);
            }},
        SilentCall {"KitchenReminderDismissed", openOrderWithALineSent,
            [](OrderRepository &orders, ShiftRepository &, qint64 id, const KitchenSent &ticket) {
                orders.dismissKitchenPending(id, ticket);
            }},
        SilentCall {"ShiftOpened",
            [](OrderRepository &, ShiftRepository &, const Product &) { return qint64(0); },
            [](OrderRepository &, ShiftRepository &shifts, qint64, const KitchenSent &) {
                shifts.open(200000);
            }},
        SilentCall {"ShiftClosed",
            [](OrderRepository &, ShiftRepository &hostShifts, const Product &) {
                return hostShifts.open(200000).id;
            },
            [](OrderRepository &, ShiftRepository &shifts, qint64 id, const KitchenSent &) {
                shifts.close(id, 200000, 0, QString());
            }}),
    [](const ::testing::TestParamInfo<SilentCall> &info) { return std::string(info.param.name); });

// A tablet's change whose notice the link lost (the answer to its commit never came back, so the
// tablet never told the host what it wrote): the host's own lists learn of it when that link
// ends, as the cashier's open-order list must.
TEST_F(OrderThroughASilentLink, AChangeWhoseNoticeTheLinkLostReachesTheHostsListsWhenTheLinkEnds)
{
    OrderRepository hostOrders(StoreContext(host.db(), clock.clock(), session.actorFn()));
    const std::unique_ptr<LiveQuery<QList<CafeOrder>>> hostList = hostOrders.watchOpenOrders();
    ASSERT_TRUE(waitFor([&] { return hostList->value().has_value(); }));
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    bool ended = false;
    tapWithAnswersHeld(orders, ended);
    const auto cut = qScopeGuard([&] {
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }));
    });
    ASSERT_FALSE(hostOpenOrdersOnceIdle().isEmpty());
    relay->resetLinks();
    EXPECT_TRUE(waitFor([&] { return hostList->value() && hostList->value()->size() == 1; }))
        << "the host's list still shows " << (hostList->value() ? hostList->value()->size() : -1)
        << " open orders";
}

// A tap with no order chosen whose answers the link loses: the order went with its line, so the
// host holds the two together, never an empty order on the open-order list, and holds nothing
// open for the tablet.
TEST_F(OrderThroughASilentLink, ATapWhoseAnswerIsLostLeavesNoEmptyOrder)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    bool ended = false;
    tapWithAnswersHeld(orders, ended);
    // However the test ends, the tap's job ends before what it uses goes.
    const auto cut = qScopeGuard([&] {
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }));
    });
    const QList<CafeOrder> open = hostOpenOrdersOnceIdle();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(hostLines(open.first().id).size(), 1);
    EXPECT_EQ(open.first().totalVnd, latte.priceVnd);
}

// A tablet's tap whose answer the link holds back, and with it the notice the tablet sends once
// it is back: the host's own list and another tablet's show the order as soon as the host has
// committed it.
TEST_F(OrderThroughASilentLink, ATapsNewOrderIsOnTheHostsAndAnotherTabletsListsBeforeItsAnswer)
{
    OpenOrdersElsewhere elsewhere(host.db(), server, clock.clock(), session.actorFn());
    ASSERT_TRUE(elsewhere.bothShow({}));
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    bool ended = false;
    tapWithAnswersHeld(orders, ended);
    const auto cut = qScopeGuard([&] {
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }));
    });
    EXPECT_TRUE(waitFor([&] {
        const auto &shown = elsewhere.hostList->value();
        return shown && shown->size() == 1
            && elsewhere.bothShow({shown->at(0).id}, latte.priceVnd);
    })) << "the host's list shows " << elsewhere.hostList->value()->size()
        << " open orders, the other tablet's " << elsewhere.otherList->value()->size();
    EXPECT_FALSE(ended) << "the tap's answer came";
}

// A tablet's payment whose commit's answer the link holds back: the paid order leaves the host's
// open orders and another tablet's as soon as the host has committed it.
TEST_F(OrderThroughASilentLink, APaidOrderLeavesTheHostsAndAnotherTabletsListsBeforeItsAnswer)
{
    OpenOrdersElsewhere elsewhere(host.db(), server, clock.clock(), session.actorFn());
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 id = run([&] { return orders.openTakeawayWith(latte, std::nullopt); });
    ASSERT_TRUE(waitFor([&] { return elsewhere.bothShow({id}, latte.priceVnd); }));

    bool ended = false;
    db->run(
        [&] {
            // The payment commits with the transaction around it, once the answers are held.
            db->transaction(AppDatabase::mayRunTwice, [&] {
                orders.pay(id, latte.priceVnd, PaymentMethod::cash, 50'000);
                QMetaObject::invokeMethod(
                    relay.get(), [&] { relay->holdAnswers(); }, Qt::BlockingQueuedConnection);
            });
        },
        &context, [&] { ended = true; }, [&](const std::exception_ptr &) { ended = true; });
    const auto cut = qScopeGuard([&] {
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }));
    });
    EXPECT_TRUE(waitFor([&] { return elsewhere.bothShow({}); }))
        << "the host's list shows " << elsewhere.hostList->value()->size()
        << " open orders, the other tablet's " << elsewhere.otherList->value()->size();
    EXPECT_FALSE(ended) << "the payment's answer came";
    ASSERT_TRUE(waitFor([&] { return server.activeExecutors().isEmpty(); }));
    EXPECT_EQ(hostOrder(id).status, OrderStatus::paid);
}

// A tablet's write outside a transaction whose answer the link holds back: the host runs it and
// tells its own list and another tablet's at once.
TEST_F(OrderThroughASilentLink, AWriteOutsideATransactionIsOnTheHostsAndAnotherTabletsListsAtOnce)
{
    OpenOrdersElsewhere elsewhere(host.db(), server, clock.clock(), session.actorFn());
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    const qint64 id = run([&] { return orders.openTakeawayWith(latte, std::nullopt); });
    ASSERT_TRUE(waitFor([&] { return elsewhere.bothShow({id}, latte.priceVnd); }));

    relay->holdAnswers();
    bool ended = false;
    db->run(
        [&] {
            db->customUpdate(u"UPDATE orders SET total_vnd = ?1 WHERE id = ?2"_s,
                {qint64(40000), id}, {u"orders"_s});
        },
        &context, [&] { ended = true; }, [&](const std::exception_ptr &) { ended = true; });
    const auto cut = qScopeGuard([&] {
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }));
    });
    EXPECT_TRUE(waitFor([&] { return elsewhere.bothShow({id}, 40000); }));
    EXPECT_FALSE(ended) << "the write's answer came";
}

// Two tablets and the host's own till sell at once, each sale a tap opening a take-away order
// with its line, a tap adding a second product, "+" on the first line and the payment. However
// their transactions meet at the host, every sale keeps its units and its payment, and the
// day's numbers follow one another without a gap or a repeat.
TEST_F(OrderRoundTrips, TwoTabletsAndTheHostSellingAtOnceKeepEveryUnitPaymentAndNumber)
{
    auto secondConnection = connectTo(server);
    std::unique_ptr<AppDatabase> second = remoteDatabase(*secondConnection);
    AppDatabase *const sellers[] = {db.get(), second.get(), &host.db()};
    constexpr int rounds = 4;
    constexpr int salesPerRound = 3;
    const qint64 saleTotal = 2 * latte.priceVnd + water.priceVnd;
    int done = 0;
    QStringList failures;
    for (int round = 0; round < rounds; ++round) {
        for (AppDatabase *seller : sellers) {
            seller->run(
                [seller, this, saleTotal] {
                    OrderRepository orders(StoreContext(*seller, clock.clock(), session.actorFn()));
                    for (int sale = 0; sale < salesPerRound; ++sale) {
                        const qint64 id = orders.openTakeawayWith(latte, std::nullopt);
                        orders.addItem(id, water, std::nullopt);
                        const auto &i = seller->orderItems();
                        const qint64 firstLine = i.select()
                                                     .where(i.orderId.equals(id))
                                                     .orderBy({i.id.asc()})
                                                     .get()
                                                     .at(0)
                                                     .id;
                        orders.changeItemQuantity(firstLine, +1);
                        orders.pay(id, saleTotal, PaymentMethod::cash);
                    }
                },
                &context, [&] { ++done; },
                [&](const std::exception_ptr &e) {
                    try {
                        std::rethrow_exception(e);
                    } catch (const std::exception &error) {
                        failures.append(QString::fromUtf8(error.what()));
                    }
                });
        }
    }
    const int jobs = rounds * int(std::size(sellers));
    ASSERT_TRUE(waitFor([&] { return done + failures.size() == jobs; }, 120000));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u" | "_s).toStdString();

    const auto &o = host->orders();
    const QList<CafeOrder> all = o.select().orderBy({o.code.asc()}).get();
    ASSERT_EQ(all.size(), jobs * salesPerRound);
    for (qsizetype n = 0; n < all.size(); ++n) {
        const CafeOrder &order = all.at(n);
        SCOPED_TRACE(order.id);
        EXPECT_EQ(order.code, n + 1) << "the day's numbers follow one another";
        EXPECT_EQ(order.status, OrderStatus::paid);
        EXPECT_EQ(order.totalVnd, saleTotal);
        const QList<OrderItem> lines = hostLines(order.id);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines.at(0).productId, latte.id);
        EXPECT_EQ(lines.at(0).quantity, 2);
        EXPECT_EQ(lines.at(1).productId, water.id);
        EXPECT_EQ(lines.at(1).quantity, 1);
    }
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

} // namespace
