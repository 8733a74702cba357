#include "data/db/database_error.h"
#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "lan/remote_protocol.h"
#include "lan/statement_runner.h"
#include "remote_link.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A host whose till sells while paired clients send what no screen sends: statements that
// never end, build huge values or answers, or a transaction left open. The host's own sale
// must go through each time, at most one limit later.
class HostLimits : public ::testing::Test
{
protected:
    HostLimits()
    {
        insertStaffRow(host.db(), cashier, clock.now());
        session.signIn(cashier);
        const qint64 category
            = host->categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
        const auto &p = host->products();
        const qint64 id = p.insert(ProductsCompanion::insert(
            {.categoryId = category, .name = u"Latte"_s, .priceVnd = 45000}));
        latte = p.select().where(p.id.equals(id)).getSingle();
        connection = connectTo(server);
        client = remoteDatabase(*connection);
        runOnWorker(*client, context, [this] { client->ensureOpen(); });
    }

    // The host's own sale (a new order, a line, the cash payment) posted to its worker now.
    struct Sale
    {
        SteadyClock::time_point posted = SteadyClock::now();
        std::optional<SteadyClock::duration> took;
        QString failure;
    };
    std::shared_ptr<Sale> startHostSale()
    {
        auto sale = std::make_shared<Sale>();
        host.db().run(
            [this] {
                OrderRepository orders(StoreContext(host.db(), clock.clock(), session.actorFn()));
                const qint64 id = orders.createOrder();
                orders.addItem(id, latte, std::nullopt);
                return orders.pay(id, PaymentMethod::cash, 50'000);
            },
            &context, [sale](qint64) { sale->took = SteadyClock::now() - sale->posted; },
            [sale](const std::exception_ptr &e) {
                sale->took = SteadyClock::now() - sale->posted;
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception &error) {
                    sale->failure = QString::fromUtf8(error.what());
                }
            });
        return sale;
    }

    // What a client's job ended with: its failure's text, or "" when it succeeded.
    struct Outcome
    {
        std::optional<QString> failure;
        bool appException = false;
    };
    template<class Job> std::shared_ptr<Outcome> startOnClient(Job job)
    {
        auto outcome = std::make_shared<Outcome>();
        client->run(
            std::move(job), &context, [outcome](auto...) { outcome->failure = QString(); },
            [outcome](const std::exception_ptr &e) {
                try {
                    std::rethrow_exception(e);
                } catch (const AppException &error) {
                    outcome->appException = true;
                    outcome->failure = error.message();
                } catch (const DatabaseError &error) {
                    outcome->failure = error.message();
                }
            });
        return outcome;
    }

    qint64 hostCount(const QString &sql)
    {
        return std::get<qint64>(host->select(sql).rows.at(0).at(0));
    }

    TempDatabase host;
    RemoteServer server {host.db()};
    std::unique_ptr<RemoteClient> connection;
    std::unique_ptr<AppDatabase> client;
    QObject context;
    FakeClock clock;
    TestSession session;
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};
    Product latte;
};

// Room for a loaded machine on top of a limit: generous, and still far below "never".
constexpr auto margin = 10s;

struct Runaway
{
    const char *name;
    const char *sql;
    bool overTime; // else over a size
};

class ClientStatement : public HostLimits, public ::testing::WithParamInterface<Runaway>
{
};

// Each statement is stopped by its own limit while the host's sale waits on the worker; the
// client reads why, the host sells, and the link goes on.
TEST_P(ClientStatement, StopsAtItsLimitAndTheHostsSaleGoesThrough)
{
    const Runaway &c = GetParam();
    const auto started = SteadyClock::now();
    const auto outcome = startOnClient(
        [this, sql = QString::fromUtf8(c.sql)] { return client->select(sql).rows.size(); });
    ASSERT_TRUE(waitFor([&] { return server.runningRequests() == 1 || outcome->failure; }, 30000));
    const auto sale = startHostSale();

    const auto limit = c.overTime ? RemoteServer::statementTimeBudget + margin : margin;
    ASSERT_TRUE(waitFor([&] { return sale->took && outcome->failure; }, 60000));
    EXPECT_EQ(sale->failure, QString());
    EXPECT_LT(*sale->took, limit);
    EXPECT_LT(SteadyClock::now() - started, limit + margin);
    if (c.overTime) {
        EXPECT_TRUE(outcome->appException);
        EXPECT_EQ(*outcome->failure, remote::overTimeText(RemoteServer::statementTimeBudget));
    } else {
        EXPECT_EQ(*outcome->failure, remote::tooLargeText());
    }
    EXPECT_EQ(
        hostCount(u"SELECT COUNT(*) FROM orders WHERE status = %1"_s.arg(int(OrderStatus::paid))),
        1);
    EXPECT_EQ(runOnWorker(*client, context, [this] { return client->select(u"SELECT 5"_s); }).rows,
        (QList<QList<SqlValue>> {{qint64(5)}}));
}

INSTANTIATE_TEST_SUITE_P(Runaways, ClientStatement,
    ::testing::Values(Runaway {"a count that never ends",
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                          "SELECT count(*) FROM n",
                          true},
        Runaway {"a cross join counted",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 100000) "
            "SELECT count(*) FROM n a, n b, n c",
            true},
        Runaway {"a value doubled until it is huge",
            "WITH RECURSIVE s(v) AS (SELECT 'x' UNION ALL SELECT v || v FROM s) "
            "SELECT length(v) FROM s",
            false},
        Runaway {"a gigabyte answered", "SELECT zeroblob(1000000000)", false},
        Runaway {"an answer of endless rows",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
            "SELECT i, 'một dòng của câu trả lời' FROM n",
            false}),
    [](const auto &info) {
        QString name = QString::fromUtf8(info.param.name);
        name.replace(u' ', u'_');
        return name.toStdString();
    });

// A statement whose client is gone is interrupted at once, without using up its budget.
TEST_F(HostLimits, AStatementWhoseClientLeftStopsAtOnce)
{
    const auto outcome = startOnClient([this] {
        return client->select(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                              "SELECT count(*) FROM n"_s);
    });
    ASSERT_TRUE(waitFor([&] { return server.runningRequests() == 1; }, 30000));
    connection.reset();
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
    const auto sale = startHostSale();
    ASSERT_TRUE(waitFor([&] { return sale->took.has_value(); }, 60000));
    EXPECT_EQ(sale->failure, QString());
    EXPECT_LT(*sale->took, RemoteServer::statementTimeBudget);
    EXPECT_TRUE(waitFor([&] { return outcome->failure.has_value(); }));
    client.reset();
}

// A client that opened a transaction and then stopped sending (hung, asleep, out of range)
// holds the host's till for the idle limit at most: its transaction is rolled back, the
// host sells, and the client reads why when it goes on.
TEST_F(HostLimits, ATransactionLeftOpenIsRolledBackAfterTheIdleLimit)
{
    auto inside = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    const auto held = startOnClient([this, inside, release, wait = release->get_future().share()] {
        client->transaction([&] {
            client->execute(u"INSERT INTO categories (name) VALUES ('Của máy khách')"_s);
            inside->set_value();
            wait.wait();
        });
    });
    auto entered = inside->get_future();
    ASSERT_TRUE(waitFor([&] { return entered.wait_for(0s) == std::future_status::ready; }));
    ASSERT_EQ(server.activeExecutors().size(), 1);

    const auto sale = startHostSale();
    ASSERT_TRUE(waitFor([&] { return sale->took.has_value(); }, 60000));
    EXPECT_EQ(sale->failure, QString());
    EXPECT_GE(*sale->took, RemoteServer::idleLimit - 500ms);
    EXPECT_LT(*sale->took, RemoteServer::idleLimit + margin);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name = 'Của máy khách'"_s), 0);

    release->set_value();
    ASSERT_TRUE(waitFor([&] { return held->failure.has_value(); }));
    EXPECT_TRUE(held->appException);
    EXPECT_TRUE(held->failure->startsWith(u"Máy chủ đã hủy thao tác này"_s))
        << held->failure->toStdString();
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name = 'Của máy khách'"_s), 0);
    // The client goes on with a new transaction.
    runOnWorker(*client, context, [this] {
        client->transaction(
            [&] { client->execute(u"INSERT INTO categories (name) VALUES ('Lần sau')"_s); });
    });
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name = 'Lần sau'"_s), 1);
}

// A transaction that keeps working is never cut, however long it lasts in all.
TEST_F(HostLimits, ATransactionThatKeepsSendingIsNotIdle)
{
    const auto start = SteadyClock::now();
    int sent = 0;
    runOnWorker(*client, context, [&] {
        client->transaction([&] {
            while (SteadyClock::now() - start < RemoteServer::idleLimit + 1s) {
                client->execute(u"INSERT INTO categories (name) VALUES ('Bận')"_s);
                ++sent;
            }
        });
    });
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name = 'Bận'"_s), sent);
}

} // namespace
