#include "data/db/database_error.h"
#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "lan/remote_protocol.h"
#include "lan/statement_runner.h"
#include "remote_link.h"
#include "support/fake_clock.h"
#include "support/job_gate.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A host whose till sells while paired clients send what no screen sends: statements that
// never end, build huge values or answers, or a transaction left open. The host's own sale
// must go through each time, at most one limit later.
// Room for a loaded machine on top of a limit: generous, and still far below "never".
constexpr auto margin = 10s;

class HostLimits : public ::testing::Test
{
protected:
    explicit HostLimits(const RemoteHostLimits &limits = RemoteServer::defaultLimits())
        : server(host.db(), limits)
    {
        insertStaffRow(host.db(), cashier, clock.now());
        session.signIn(cashier);
        const qint64 category
            = host->categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
        const auto &p = host->products();
        const qint64 id = p.insert(ProductsCompanion::insert(
            {.categoryId = category, .name = u"Latte"_s, .priceVnd = 45000}));
        latte = p.select().where(p.id.equals(id)).getSingle();
        connection = connectTo(server, machine);
        // The host bounds what any peer holds, one of the release before whose stores read
        // inside their transactions too.
        client = earlierReleaseDatabase(*connection);
        runOnWorker(*client, context, [this] { client->ensureOpen(); });
    }
    ~HostLimits() override { closeLinkThenDatabase(connection, client); }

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
                return orders.pay(id, latte.priceVnd, PaymentMethod::cash, 50'000);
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

    // What a transaction of the client cut at the hold limit of `hold` leaves: the host's sale
    // went through within the limit, the client read why, the rows it wrote (named `name`) are
    // gone, and `serving` holds nothing for it.
    void expectCutAtTheHold(const Sale &sale, const Outcome &cut, std::chrono::seconds hold,
        const QString &name, const RemoteServer &serving)
    {
        EXPECT_EQ(sale.failure, QString());
        EXPECT_LT(*sale.took, hold + margin);
        EXPECT_TRUE(cut.appException);
        EXPECT_EQ(*cut.failure,
            u"Máy chủ đã hủy thao tác này vì máy này giữ dữ liệu liền quá %1 giây, hãy thử lại."_s
                .arg(hold.count()));
        // The client may read why before the host has rolled the transaction back.
        EXPECT_TRUE(waitFor([&] { return serving.activeExecutors().isEmpty(); }));
        EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name = '%1'"_s.arg(name)), 0);
    }

    // The link outlives a limit: a new transaction of the same client commits.
    void expectTheClientGoesOn()
    {
        runOnWorker(*client, context, [this] {
            client->transaction(
                [&] { client->execute(u"INSERT INTO categories (name) VALUES ('Lần sau')"_s); });
        });
        EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name = 'Lần sau'"_s), 1);
    }

    qint64 hostCount(const QString &sql) { return countOn(host.db(), sql); }

    const QString machine = u"Máy tính bảng quầy 2"_s;
    TempDatabase host;
    RemoteServer server;
    std::unique_ptr<RemoteClient> connection;
    std::unique_ptr<AppDatabase> client;
    QObject context;
    FakeClock clock;
    TestSession session;
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};
    Product latte;
};

// Collects what the LAN category logs while it lives.
class LanLog
{
public:
    LanLog()
    {
        {
            const std::lock_guard lock(mutex_);
            lines_.clear();
        }
        previous_ = qInstallMessageHandler(&LanLog::handle);
    }
    ~LanLog() { qInstallMessageHandler(previous_); }
    static QStringList lines()
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    // One line was logged: it holds every text of `holds` and never `secret` (a word of the
    // statement that was stopped).
    static void expectOneLine(const QStringList &holds, const QString &secret)
    {
        const QStringList logged = lines();
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        for (const QString &text : holds)
            EXPECT_TRUE(logged.first().contains(text)) << logged.first().toStdString();
        EXPECT_FALSE(logged.first().contains(secret)) << logged.first().toStdString();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (QByteArrayView(context.category) != "korvane.lan")
            return;
        const std::lock_guard lock(mutex_);
        lines_.append(text);
    }
    static inline std::mutex mutex_;
    static inline QStringList lines_;
    QtMessageHandler previous_;
};

struct Runaway
{
    const char *name;
    const char *sql;
    bool overTime; // else over a size
};

class ClientStatement : public HostLimits, public ::testing::WithParamInterface<Runaway>
{
protected:
    // A statement stopped by a size is given time enough that a busy machine, slow to build
    // the bytes, still meets the size first: which limit stops it must not depend on the load.
    static RemoteHostLimits limitsFor(const Runaway &c)
    {
        RemoteHostLimits limits = RemoteServer::defaultLimits();
        if (!c.overTime)
            limits.statement.timeBudget = std::chrono::seconds(60);
        return limits;
    }
    ClientStatement() : HostLimits(limitsFor(GetParam())) { }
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

    // A statement stopped by a size stops as soon as it has built that many bytes, which a busy
    // machine does slowly: the sale only must not wait for the time it was given.
    const auto limit
        = c.overTime ? RemoteServer::statementTimeBudget + margin : limitsFor(c).statement.timeBudget;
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
    const LanLog log;
    auto inside = std::make_shared<std::promise<void>>();
    // Opens when the test ends, however early: the client's job never waits for ever.
    const JobGate release;
    const auto held = startOnClient([this, inside, wait = release.waiter()] {
        client->transaction([&] {
            client->execute(u"INSERT INTO categories (name) VALUES ('Của máy khách')"_s);
            inside->set_value();
            wait();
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

    release.open();
    ASSERT_TRUE(waitFor([&] { return held->failure.has_value(); }));
    EXPECT_TRUE(held->appException);
    EXPECT_TRUE(held->failure->startsWith(u"Máy chủ đã hủy thao tác này"_s))
        << held->failure->toStdString();
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name = 'Của máy khách'"_s), 0);
    LanLog::expectOneLine({machine, u"idle limit of 3000 ms"_s}, u"Của máy khách"_s);
    expectTheClientGoesOn();
}

// The host's limits made short, so that each is reached in a test's time: a client
// statement's time budget, the idle limit and the hold limit of its transaction.
RemoteHostLimits shortLimits()
{
    RemoteHostLimits limits = RemoteServer::defaultLimits();
    limits.statement.timeBudget = 400ms;
    limits.idle = 1000ms;
    limits.hold = 2500ms;
    return limits;
}

class ShortHostLimits : public HostLimits
{
protected:
    ShortHostLimits() : HostLimits(shortLimits()) { }
    const RemoteHostLimits limits = shortLimits();
};

// A transaction that keeps working past the idle limit, and ends well within the hold limit,
// is not cut.
TEST_F(ShortHostLimits, ATransactionThatKeepsSendingIsNotIdle)
{
    const auto start = SteadyClock::now();
    int sent = 0;
    runOnWorker(*client, context, [&] {
        client->transaction([&] {
            while (SteadyClock::now() - start < limits.idle + 500ms) {
                client->execute(u"INSERT INTO categories (name) VALUES ('Bận')"_s);
                ++sent;
            }
        });
    });
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name = 'Bận'"_s), sent);
}

// A client that never lets its transaction idle (a read every little while, as a screen
// that loops or retries inside one does) holds the host's till for the hold limit at most:
// the host's sale goes through, the transaction's writes are gone, the client reads why on
// its next step, and the host's log names the machine, the limit and how long it held.
TEST_F(ShortHostLimits, ATransactionThatTricklesReadsIsCutAtTheHoldLimit)
{
    const LanLog log;
    auto inside = std::make_shared<std::promise<void>>();
    const auto started = SteadyClock::now();
    const auto trickling = startOnClient([this, inside] {
        client->transaction([&] {
            client->execute(u"INSERT INTO categories (name) VALUES ('Giữ mãi')"_s);
            inside->set_value();
            for (;;) {
                client->select(u"SELECT 1"_s);
                std::this_thread::sleep_for(limits.idle / 3);
            }
        });
    });
    auto entered = inside->get_future();
    ASSERT_TRUE(waitFor([&] { return entered.wait_for(0s) == std::future_status::ready; }));
    const auto sale = startHostSale();

    ASSERT_TRUE(waitFor([&] { return sale->took && trickling->failure; }, 60000));
    EXPECT_GE(SteadyClock::now() - started, limits.hold - 100ms);
    // The limit of 2.5 s is told as 3 s: whole seconds, never less than the limit.
    expectCutAtTheHold(*sale, *trickling, 3s, u"Giữ mãi"_s, server);

    LanLog::expectOneLine({machine, u"hold limit of 2500 ms"_s}, u"SELECT"_s);

    expectTheClientGoesOn();
}

// A statement given all the time it may take still runs inside its transaction, which the hold
// limit ends: reached while the statement runs, the limit stops it too. The host's sale waits
// for the hold limit, not for the statement's own budget, and the client reads the hold.
TEST_F(HostLimits, TheHoldLimitStopsTheStatementItsTransactionIsRunning)
{
    RemoteHostLimits limits = RemoteServer::defaultLimits();
    limits.statement.timeBudget = 60s;
    limits.hold = 2s;
    closeLinkThenDatabase(connection, client);
    RemoteServer patient(host.db(), limits);
    connection = connectTo(patient, machine);
    client = earlierReleaseDatabase(*connection);

    const auto outcome = startOnClient([this] {
        client->transaction([&] {
            client->execute(u"INSERT INTO categories (name) VALUES ('Đang đếm')"_s);
            client->select(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                           "SELECT count(*) FROM n"_s);
        });
    });
    ASSERT_TRUE(waitFor([&] { return patient.runningRequests() == 1 || outcome->failure; }, 30000));
    const auto sale = startHostSale();
    ASSERT_TRUE(waitFor([&] { return sale->took && outcome->failure; }, 90000));
    expectCutAtTheHold(*sale, *outcome, 2s, u"Đang đếm"_s, patient);
    expectTheClientGoesOn();
    closeLinkThenDatabase(connection, client); // before the host that serves them
}

// A statement that outruns its budget inside a transaction makes SQLite roll the whole
// transaction back. The client reads the budget's sentence, marked as the end of its
// transaction, and so does its next step there, rather than a bare refusal; its rollback
// succeeds, the host's sale that waited goes through, and a new transaction goes on.
TEST_F(ShortHostLimits, AStatementStoppedInsideATransactionEndsItWithItsSentence)
{
    const LanLog log;
    struct Steps
    {
        QString stopped;
        bool stoppedLost = false;
        QString next;
        bool nextLost = false;
    };
    auto seen = std::make_shared<Steps>();
    const auto outcome = startOnClient([this, seen] {
        try {
            client->transaction([&] {
                client->execute(u"INSERT INTO categories (name) VALUES ('Trước khi dừng')"_s);
                try {
                    client->execute(u"UPDATE categories SET sort_order = sort_order WHERE (WITH "
                                    "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                    "SELECT count(*) FROM n) > 0"_s);
                } catch (const AppException &e) {
                    seen->stopped = e.message();
                    seen->stoppedLost = dynamic_cast<const TransactionLostException *>(&e);
                }
                client->execute(u"INSERT INTO categories (name) VALUES ('Sau khi dừng')"_s);
            });
        } catch (const AppException &e) {
            seen->next = e.message();
            seen->nextLost = dynamic_cast<const TransactionLostException *>(&e);
        }
    });
    // The host's own sale waits behind the stopped statement's transaction, and goes through.
    ASSERT_TRUE(waitFor([&] { return server.runningRequests() == 1 || outcome->failure; }, 30000));
    const auto sale = startHostSale();
    ASSERT_TRUE(waitFor([&] { return sale->took && outcome->failure; }, 60000));
    EXPECT_EQ(sale->failure, QString());
    EXPECT_LT(*sale->took, limits.hold + margin);
    EXPECT_EQ(outcome->failure, QString());

    const Steps &steps = *seen;
    const QString overTime = remote::overTimeText(limits.statement.timeBudget);
    EXPECT_EQ(steps.stopped, overTime);
    EXPECT_TRUE(steps.stoppedLost);
    EXPECT_EQ(steps.next, overTime);
    EXPECT_TRUE(steps.nextLost);
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM categories WHERE name LIKE '% khi dừng'"_s), 0);
    EXPECT_TRUE(server.activeExecutors().isEmpty());

    LanLog::expectOneLine({machine, u"time budget of 400 ms"_s}, u"categories"_s);

    expectTheClientGoesOn();
}

// A text of n numbers "SELECT 1 WHERE 1 IN (0, 1, 2, …)": SQLite takes seconds to prepare
// megabytes of it.
QString longInList(int n)
{
    QString sql = u"SELECT 1 WHERE 1 IN (0"_s;
    sql.reserve(n * 9);
    for (int i = 1; i < n; ++i)
        sql += u", "_s + QString::number(i);
    return sql + u')';
}

// A text far past any screen's is refused before SQLite reads it: the host's sale is not
// kept waiting, and the client reads the refusal.
TEST_F(HostLimits, AStatementOverTheTextLimitIsRefusedBeforeItIsPrepared)
{
    const QString hugeList = longInList(3'000'000); // about 20 MB
    const QString literal = u"SELECT length('"_s + QString(1024 * 1024 + 1, u'x') + u"')"_s;
    for (const QString *sql : {&hugeList, &literal}) {
        const auto outcome = startOnClient([this, sql] { return client->select(*sql).rows.size(); });
        const auto sale = startHostSale();
        ASSERT_TRUE(waitFor([&] { return sale->took && outcome->failure; }, 60000));
        EXPECT_EQ(sale->failure, QString());
        EXPECT_LT(*sale->took, margin);
        EXPECT_TRUE(outcome->appException);
        EXPECT_EQ(*outcome->failure, remote::tooLongText());
    }
    // A batch's texts meet the same limit.
    const auto batch = startOnClient([this, &literal] { client->executeBatch({literal}); });
    ASSERT_TRUE(waitFor([&] { return batch->failure.has_value(); }, 60000));
    EXPECT_EQ(*batch->failure, remote::tooLongText());
}

// The short limits, with the text limit raised past the slow text below.
class RaisedTextLimit : public HostLimits
{
protected:
    static RemoteHostLimits raised()
    {
        RemoteHostLimits limits = shortLimits();
        limits.statement.maxSqlBytes = 64 * 1024 * 1024;
        // Well under what SQLite takes to prepare the text below on an idle machine (about
        // 0.4 s here), so that the budget, not the machine's speed, decides.
        limits.statement.timeBudget = 150ms;
        return limits;
    }
    RaisedTextLimit() : HostLimits(raised()) { }
};

// Preparing is under the statement's time budget: a text slow to prepare is interrupted
// while SQLite reads it, and the host's sale goes through once it is. What follows the
// interrupt (freeing what was read, the text's copies) cannot be interrupted and grows with
// the text: about 8 MB here keeps that part short on a busy machine, and still takes SQLite
// longer than the budget to prepare.
TEST_F(RaisedTextLimit, AStatementSlowToPrepareIsStoppedWithinItsBudget)
{
    LanLog log;
    const QString sql = longInList(1'000'000);
    const auto outcome = startOnClient([this, sql] { return client->select(sql).rows.size(); });
    ASSERT_TRUE(waitFor([&] { return server.runningRequests() == 1 || outcome->failure; }, 30000));
    const auto sale = startHostSale();
    ASSERT_TRUE(waitFor([&] { return sale->took && outcome->failure; }, 60000));
    const std::chrono::milliseconds budget = raised().statement.timeBudget;
    EXPECT_EQ(sale->failure, QString());
    EXPECT_LT(*sale->took, budget + margin);
    EXPECT_TRUE(outcome->appException);
    EXPECT_EQ(*outcome->failure, remote::overTimeText(budget));
    LanLog::expectOneLine({machine, u"time budget of %1 ms"_s.arg(budget.count())}, u"IN (0, 1"_s);
}

} // namespace
