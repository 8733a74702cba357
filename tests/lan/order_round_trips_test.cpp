#include "data/db/database_error.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/order_repository.h"
#include "remote_link.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>


using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A cashier's order store on a client that reaches a host over TCP on 127.0.0.1 through the
// secure channel. Every answer the client waits for is a hand-off between the machines (the
// client's worker, its socket thread, the host's socket thread and the host's worker, and
// back), so the round trips of the sale path are pinned here: a change that adds one shows.
class OrderRoundTrips : public ::testing::Test
{
protected:
    OrderRoundTrips()
    {
        connection = connectTo(server);
        db = remoteDatabase(*connection);
        run([this] { db->ensureOpen(); }); // the client's check of the host's schema, once

        insertStaffRow(host.db(), cashier, clock.now());
        session.signIn(cashier);
        const qint64 category
            = host->categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
        latte = addProduct(category, u"Latte"_s, 45000);
        water = addProduct(category, u"Nước suối"_s, 10000);
    }

    Product addProduct(qint64 category, const QString &name, qint64 price)
    {
        const auto &p = host->products();
        const qint64 id = p.insert(
            ProductsCompanion::insert({.categoryId = category, .name = name, .priceVnd = price}));
        return p.select().where(p.id.equals(id)).getSingle();
    }

    // Runs `job` on the client's database worker, as a screen's job runs, and waits for it.
    template<class Job> auto run(Job job) -> decltype(job()) { return runOnWorker(*db, context, job); }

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

    TempDatabase host;
    RemoteServer server {host.db()};
    std::unique_ptr<RemoteClient> connection;
    std::unique_ptr<AppDatabase> db;
    QObject context;
    FakeClock clock;
    TestSession session;
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};
    Product latte;
    Product water;
};

TEST_F(OrderRoundTrips, TheSalePathWaitsForOneReadPerCallBesidesItsTransaction)
{
    OrderRepository orders(StoreContext(*db, clock.clock(), session.actorFn()));
    qint64 id = 0;
    struct Step
    {
        const char *name;
        std::function<void()> call;
        qint64 roundTrips;
    };
    const Step steps[] = {
        {"createOrder: the numbered insert alone", [&] { id = orders.createOrder(); }, 1},
        {"addItem, a new line: opening, one read, commit",
            [&] { orders.addItem(id, latte, std::nullopt); }, 3},
        {"addItem, the same line again", [&] { orders.addItem(id, latte, std::nullopt); }, 3},
        {"addItem, a second product", [&] { orders.addItem(id, water, std::nullopt); }, 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(roundTripsOf(step.call), step.roundTrips);
    }

    // The payment: its opening, one read and its commit, besides what the stock step asks on
    // its own (here, with stock not tracked, only its checks), measured alone in a transaction.
    const qint64 stockStep = roundTripsOf([&] {
        db->transaction([&] {
            InventoryRepository(StoreContext::internal(*db, clock.clock()))
                .deductForOrder(id, cashier);
        });
    }) - 2;
    qint64 change = -1;
    EXPECT_EQ(roundTripsOf([&] { change = orders.pay(id, 100'000, PaymentMethod::cash, 200'000); }),
        3 + stockStep);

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

} // namespace
