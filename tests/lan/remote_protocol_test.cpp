#include "data/db/database_error.h"
#include "data/db/write_batch.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "lan/frame_socket.h"
#include "lan/message_codec.h"
#include "lan/remote_client.h"
#include "lan/remote_executor.h"
#include "lan/remote_protocol.h"
#include "lan/remote_server.h"
#include "lan/secure_channel.h"
#include "remote_link.h"
#include "socket_pair.h"
#include "support/fake_clock.h"
#include "support/job_gate.h"
#include "support/temp_database.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <thread>

#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// ---- Values and results on the wire

TEST(RemoteWire, RowsCarryColumnNamesOnceAndValuesRowByRow)
{
    EXPECT_EQ(remote::rowsToWire(SqlResult {{u"id"_s}, {}}), LanValue(LanValue::List {11}));
    SqlResult result {{u"id"_s, u"name"_s}, {{qint64(1), u"Cà phê"_s}, {qint64(2), SqlValue()}}};
    const LanValue wire = remote::rowsToWire(result);
    EXPECT_EQ(wire, LanValue(LanValue::List {11, 2, u"id"_s, u"name"_s, 2, 1, u"Cà phê"_s, 2, LanValue()}));
    const SqlResult back = remote::rowsFromWire(decodeMessage(encodeMessage(wire)));
    EXPECT_EQ(back.columns, result.columns);
    EXPECT_EQ(back.rows, result.rows);
    EXPECT_THROW(remote::rowsFromWire(LanValue::List {11, 2, u"a"_s, u"b"_s, 1, 5}), remote::ProtocolError);
}

TEST(RemoteWire, BlobsBigIntegersAndListsOfSmallIntegers)
{
    EXPECT_EQ(remote::toWire(QByteArray("\x01\x02", 2)).kind(), LanValue::Kind::bytes);
    EXPECT_EQ(remote::fromWire(LanValue::List {1, 2, 255}), SqlValue(QByteArray("\x01\x02\xFF", 3)));
    EXPECT_EQ(remote::fromWire(LanValue::List {u"bigint"_s, u"9007199254740993"_s}),
        SqlValue(qint64(9007199254740993LL)));
    EXPECT_THROW(remote::fromWire(LanValue::List {256}), remote::ProtocolError);
    EXPECT_THROW(remote::fromWire(LanValue::Map {}), remote::ProtocolError);
}

TEST(RemoteWire, ErrorsKeepTheirKindAcrossTheWire)
{
    const auto roundTrip = [](std::exception_ptr e) {
        const LanValue wire = decodeMessage(encodeMessage(remote::errorResponse(7, e)));
        return remote::errorFromResponse(wire.toList());
    };
    try {
        std::rethrow_exception(roundTrip(std::make_exception_ptr(SqlError(u"UNIQUE"_s, 19, 2067, true))));
    } catch (const SqlError &e) {
        EXPECT_EQ(e.message(), u"UNIQUE"_s);
        EXPECT_EQ(e.extendedCode(), 2067);
        EXPECT_TRUE(e.transactionLost());
    }
    EXPECT_THROW(std::rethrow_exception(roundTrip(std::make_exception_ptr(AppException(u"Câu."_s)))),
        AppException);
    EXPECT_THROW(std::rethrow_exception(roundTrip(std::make_exception_ptr(DatabaseError(u"x"_s)))),
        remote::RemoteDatabaseError);
}

// ---- A host and its clients over loopback TCP

struct Client
{
    std::unique_ptr<RemoteClient> connection;
    std::unique_ptr<AppDatabase> db;
    QList<TableUpdates> notices;
    QObject context;

    ~Client() { closeLinkThenDatabase(connection, db); }

    // Runs `job` on this client's database worker and waits for it.
    template<class Job> auto run(Job job) -> decltype(job()) { return runOnWorker(*db, context, job); }
};

// What may follow, in its transaction, a write whose failure the client has not read yet:
// each must end the transaction with that failure.
struct FollowUp
{
    const char *name;
    std::function<void()> after;
};

QList<FollowUp> followUpsOfAFailure(Client &client)
{
    return {
        {"a select", [&] { client.db->select(u"SELECT 1"_s); }},
        {"another write without a wait", [&] {
             client.db->writeUnanswered(u"UPDATE notes SET body = 'z'"_s, {},
                 {TableUpdate {u"notes"_s, UpdateKind::update}});
         }},
        {"nothing but the commit", [] {}},
        {"an inner level that rolled back", [&] {
             try {
                 client.db->transaction([] { throw std::runtime_error("bỏ lớp trong"); });
             } catch (const std::runtime_error &) {
             }
         }},
    };
}

class RemoteDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.db->execute(u"CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, body TEXT, data BLOB)"_s);
        QObject::connect(&host.db.db(), &AppDatabase::tablesUpdated,
            [this](const TableUpdates &u) { hostNotices.append(u); });
    }

    std::unique_ptr<Client> connect(int schemaVersion = AppDatabase::schemaVersion)
    {
        auto client = std::make_unique<Client>();
        client->connection = connectTo(server);
        // These cases try the protocol's every form, reads inside a transaction included, as
        // a client of the release before still sends them.
        client->db = earlierReleaseDatabase(*client->connection, schemaVersion);
        QObject::connect(client->db.get(), &AppDatabase::tablesUpdated,
            [c = client.get()](const TableUpdates &u) { c->notices.append(u); });
        return client;
    }

    qint64 hostCount() { return countOn(host.db.db(), u"SELECT COUNT(*) FROM notes"_s); }

    struct Host
    {
        TempDatabase db;
    } host;
    QList<TableUpdates> hostNotices;
    RemoteServer server {host.db.db()};
};

TEST_F(RemoteDatabaseTest, StatementsRunOnTheHostsFile)
{
    auto client = connect();
    const qint64 id = client->run([&] {
        return client->db->insertReturningId(u"INSERT INTO notes (body, data) VALUES (?1, ?2)"_s,
            {u"Bàn 4 gọi thêm"_s, QByteArray("\x00\x01", 2)}, {});
    });
    EXPECT_GT(id, 0);
    EXPECT_EQ(hostCount(), 1);
    const SqlResult rows = client->run([&] { return client->db->select(u"SELECT body, data FROM notes"_s); });
    EXPECT_EQ(rows.columns, (QStringList {u"body"_s, u"data"_s}));
    EXPECT_EQ(rows.rows.at(0).at(1), SqlValue(QByteArray("\x00\x01", 2)));
    EXPECT_EQ(client->run([&] {
        return client->db->updateReturningCount(u"UPDATE notes SET body = 'x' WHERE id = -1"_s, {}, {});
    }), 0);
    EXPECT_TRUE(client->run([&] { return client->db->select(u"SELECT * FROM notes WHERE id = -1"_s); }).rows.isEmpty());
    client->run([&] {
        client->db->executeBatch({u"INSERT INTO notes (body) VALUES ('a')"_s,
            u"INSERT INTO notes (body) VALUES ('b')"_s});
    });
    EXPECT_EQ(hostCount(), 3);
    // A host-side failure arrives with its SQLite kind.
    EXPECT_THROW(client->run([&] { client->db->execute(u"INSERT INTO missing VALUES (1)"_s); }), SqlError);
}

TEST_F(RemoteDatabaseTest, ClientTransactionsCommitAndRollBackOnTheHost)
{
    auto client = connect();
    client->run([&] {
        client->db->transaction([&] {
            client->db->execute(u"INSERT INTO notes (body) VALUES ('giữ')"_s);
            try {
                client->db->transaction([&] {
                    client->db->execute(u"INSERT INTO notes (body) VALUES ('bỏ')"_s);
                    throw std::runtime_error("undo the inner level");
                });
            } catch (const std::runtime_error &) {
            }
        });
    });
    EXPECT_THROW(client->run([&] {
        client->db->transaction([&] {
            client->db->execute(u"INSERT INTO notes (body) VALUES ('hủy')"_s);
            throw std::runtime_error("undo all");
        });
    }), std::runtime_error);
    const SqlResult rows = host.db->select(u"SELECT body FROM notes"_s);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows.at(0).at(0), SqlValue(u"giữ"_s));
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// Holds a transaction of `client` open on its worker until `release` is set.
struct HeldTransaction
{
    std::shared_ptr<std::promise<void>> inside = std::make_shared<std::promise<void>>();
    // Held by the test alone: it opens when the test lets the transaction go, or ends.
    JobGate release;
    bool ended = false;
};

std::shared_ptr<HeldTransaction> holdTransaction(Client &client, const QString &body)
{
    auto held = std::make_shared<HeldTransaction>();
    const std::weak_ptr<HeldTransaction> seen = held;
    client.db->run(
        [db = client.db.get(), inside = held->inside, wait = held->release.waiter(), body] {
            db->transaction([&] {
                db->execute(u"INSERT INTO notes (body) VALUES (?1)"_s, {body});
                inside->set_value();
                wait();
            });
        },
        &client.context,
        [seen] {
            if (const auto h = seen.lock())
                h->ended = true;
        },
        [seen](const std::exception_ptr &) {
            if (const auto h = seen.lock())
                h->ended = true;
        });
    auto entered = held->inside->get_future();
    EXPECT_TRUE(waitFor([&] { return entered.wait_for(0s) == std::future_status::ready; }));
    return held;
}

// Writes whose result nobody reads travel without a wait of their own inside a transaction:
// they still run in order with the rest, and a failing one still rolls the whole transaction
// back, from the next call that waits.
TEST_F(RemoteDatabaseTest, WritesSentWithoutWaitingKeepTheirOrderAndTheirFailures)
{
    auto client = connect();
    const TableUpdates noted {TableUpdate {u"notes"_s, UpdateKind::update}};
    const qint64 id = client->run([&] {
        return client->db->insertReturningId(u"INSERT INTO notes (body) VALUES ('0')"_s, {}, {});
    });
    const qint64 before = client->connection->requestCount();
    client->run([&] {
        client->db->transaction([&] {
            for (int i = 1; i <= 5; ++i)
                client->db->writeUnanswered(u"UPDATE notes SET body = body || ?1 WHERE id = ?2"_s,
                    {QString::number(i), id}, noted);
        });
    });
    // The transaction's opening, its five writes and its commit cross the link together.
    EXPECT_EQ(client->connection->requestCount() - before, 1);
    EXPECT_EQ(host.db->select(u"SELECT body FROM notes"_s).rows.at(0).at(0), SqlValue(u"012345"_s));

    for (const FollowUp &c : followUpsOfAFailure(*client)) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(client->run([&] {
            client->db->transaction([&] {
                client->db->writeUnanswered(u"UPDATE notes SET body = 'x'"_s, {}, noted);
                client->db->writeUnanswered(u"UPDATE missing SET body = 'y'"_s, {}, noted);
                c.after();
            });
        }), SqlError);
        EXPECT_EQ(host.db->select(u"SELECT body FROM notes"_s).rows.at(0).at(0), SqlValue(u"012345"_s));
        // The link and the host's turn are free again.
        EXPECT_EQ(client->run([&] { return client->db->select(u"SELECT 7"_s); }).rows.at(0).at(0),
            SqlValue(qint64(7)));
    }
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// A client names the transactions it opens, so an opening, the statements that name it and
// its commit can all leave before any answer comes back; the host runs them in order once the
// opening is done. A commit says how many failures of its transaction the client has read, and
// the host refuses it while one more is still on its way: the transaction then stays open for
// the client's rollback. A failed opening fails what names it, and a rollback of it is done.
// An older client, which waits for the host to number its transaction, is served as before.
TEST_F(RemoteDatabaseTest, ATransactionNamedByTheClientGoesWithoutWaitingAndCommitsOnlyWhatWasRead)
{
    auto client = connect();
    const std::shared_ptr<RemoteTransport> link = client->connection->transport();
    const auto control = [](int what, const LanValue &executor, LanValue extra = LanValue()) {
        LanValue::List payload {qint64(remote::control), qint64(what), executor};
        if (!extra.isNull())
            payload.append(extra);
        return LanValue(payload);
    };
    const auto insert = [](const QString &body, const LanValue &executor) {
        return LanValue(LanValue::List {qint64(remote::statement), qint64(remote::noResult),
            u"INSERT INTO notes (body) VALUES (?1)"_s, remote::argsToWire({body}), executor});
    };
    const auto failing = [](const LanValue &executor) {
        return LanValue(LanValue::List {qint64(remote::statement), qint64(remote::noResult),
            u"INSERT INTO missing VALUES (1)"_s, LanValue::List {}, executor});
    };

    qint64 before = client->connection->requestCount();
    const RemoteTransport::Pending named[] = {link->send(control(remote::begin, LanValue(), 7)),
        link->send(insert(u"một"_s, 7)), link->send(control(remote::commit, 7, 0))};
    for (const RemoteTransport::Pending &answer : named)
        answer();
    EXPECT_EQ(client->connection->requestCount() - before, 1);
    EXPECT_EQ(hostCount(), 1);

    // A failure not read yet: the commit is refused, the rollback undoes the good insert too.
    const RemoteTransport::Pending unread[]
        = {link->send(control(remote::begin, LanValue(), 8)), link->send(insert(u"hai"_s, 8)),
            link->send(failing(8)), link->send(control(remote::commit, 8, 0))};
    unread[0]();
    unread[1]();
    EXPECT_THROW(unread[2](), SqlError);
    EXPECT_THROW(unread[3](), DatabaseError);
    EXPECT_EQ(server.activeExecutors().size(), 1);
    link->request(control(remote::rollback, 8));
    EXPECT_EQ(hostCount(), 1);

    // An opening under a parent that is not open fails, and so does what names it.
    const RemoteTransport::Pending orphan[]
        = {link->send(control(remote::begin, 12345, 9)), link->send(insert(u"ba"_s, 9))};
    EXPECT_THROW(orphan[0](), DatabaseError);
    EXPECT_THROW(orphan[1](), DatabaseError);
    link->request(control(remote::rollback, 9));

    // The older client's way: the host numbers the transaction and commits without a count.
    const qint64 number = remote::numberFromWire(link->request(control(remote::begin, LanValue())));
    link->request(insert(u"bốn"_s, number));
    link->request(control(remote::commit, number));
    EXPECT_EQ(hostCount(), 2);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// The failure of an outer level's write belongs to that level: an inner level that catches
// its own failures and carries on must not swallow it, or the outer commit would keep
// everything but that write.
TEST_F(RemoteDatabaseTest, AnOuterLevelsFailedWriteFailsItsOwnLevelOnly)
{
    auto client = connect();
    const TableUpdates noted {TableUpdate {u"notes"_s, UpdateKind::update}};
    bool innerFailed = false;
    EXPECT_THROW(client->run([&] {
        client->db->transaction([&] {
            client->db->execute(u"INSERT INTO notes (body) VALUES ('ngoài')"_s);
            client->db->writeUnanswered(u"UPDATE missing SET body = 'y'"_s, {}, noted);
            try {
                client->db->transaction(
                    [&] { client->db->execute(u"INSERT INTO notes (body) VALUES ('trong')"_s); });
            } catch (const SqlError &) {
                innerFailed = true; // a step that may fail on its own, as the stock step
            }
        });
    }),
        SqlError);
    EXPECT_FALSE(innerFailed);
    EXPECT_EQ(hostCount(), 0);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// A batch of writes is one message: waited for outside a transaction, sent on without a wait
// inside one, where a failing write among them rolls the whole transaction back from the next
// call that waits, whichever level that is.
TEST_F(RemoteDatabaseTest, AWriteBatchIsOneMessageAndFailsWithItsTransaction)
{
    auto client = connect();
    const qint64 id = client->run([&] {
        return client->db->insertReturningId(u"INSERT INTO notes (body) VALUES ('0')"_s, {}, {});
    });
    const TableUpdate noted {u"notes"_s, UpdateKind::update};
    WriteBatch appends;
    for (int i = 1; i <= 5; ++i)
        appends.add({u"UPDATE notes SET body = body || ?1 WHERE id = ?2"_s, {QString::number(i), id}},
            noted);
    const auto body = [&] { return host.db->select(u"SELECT body FROM notes"_s).rows.at(0).at(0); };

    qint64 before = client->connection->requestCount();
    client->notices.clear();
    client->run([&] { client->db->writeBatch(appends); });
    EXPECT_EQ(client->connection->requestCount() - before, 1);
    EXPECT_EQ(body(), SqlValue(u"012345"_s));
    ASSERT_TRUE(waitFor([&] { return !client->notices.isEmpty(); }));
    EXPECT_TRUE(client->notices.first().contains(noted));

    before = client->connection->requestCount();
    client->run([&] { client->db->transaction([&] { client->db->writeBatch(appends); }); });
    // The transaction's opening, the batch and the commit cross the link together.
    EXPECT_EQ(client->connection->requestCount() - before, 1);
    EXPECT_EQ(body(), SqlValue(u"01234512345"_s));

    WriteBatch failing;
    failing.add({u"UPDATE notes SET body = 'x'"_s, {}}, noted);
    failing.add({u"UPDATE missing SET body = 'y'"_s, {}}, noted);
    failing.add({u"UPDATE notes SET body = 'z'"_s, {}}, noted);
    for (const FollowUp &c : followUpsOfAFailure(*client)) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(client->run([&] {
            client->db->transaction([&] {
                client->db->writeBatch(failing);
                c.after();
            });
        }), SqlError);
        EXPECT_EQ(body(), SqlValue(u"01234512345"_s));
        EXPECT_EQ(client->run([&] { return client->db->select(u"SELECT 7"_s); }).rows.at(0).at(0),
            SqlValue(qint64(7)));
    }
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// Reads a caller needs together leave one behind the other and cost one crossing, inside a
// transaction behind its opening and its unanswered writes (which they see) as outside one.
// A failed one is thrown once all are answered, and counts as read: the caller that carries
// on past it can still commit.
TEST_F(RemoteDatabaseTest, SelectsSentTogetherCrossOnceAndAFailedOneLeavesTheTransactionUsable)
{
    auto client = connect();
    const QList<SqlStatement> reads {{u"SELECT COUNT(*) FROM notes"_s, {}},
        {u"SELECT ?1 + 1"_s, {qint64(41)}}, {u"SELECT body FROM notes ORDER BY id"_s, {}}};
    const auto value = [](const SqlResult &result) { return result.rows.value(0).value(0); };
    client->run([&] { client->db->select(u"SELECT 1"_s); }); // opened

    qint64 before = client->connection->requestCount();
    const QList<SqlResult> outside = client->run([&] { return client->db->selectTogether(reads); });
    EXPECT_EQ(client->connection->requestCount() - before, 1);
    ASSERT_EQ(outside.size(), 3);
    EXPECT_EQ(value(outside.at(0)), SqlValue(qint64(0)));
    EXPECT_EQ(value(outside.at(1)), SqlValue(qint64(42)));
    EXPECT_TRUE(outside.at(2).rows.isEmpty());

    before = client->connection->requestCount();
    const QList<SqlResult> inside = client->run([&] {
        return client->db->transaction([&] {
            client->db->writeUnanswered(u"INSERT INTO notes (body) VALUES ('trong')"_s, {},
                {TableUpdate {u"notes"_s, UpdateKind::insert}});
            return client->db->selectTogether(reads);
        });
    });
    // The opening, the write and the three reads; then the commit.
    EXPECT_EQ(client->connection->requestCount() - before, 2);
    EXPECT_EQ(value(inside.at(0)), SqlValue(qint64(1)));
    EXPECT_EQ(value(inside.at(2)), SqlValue(u"trong"_s));

    const QList<SqlStatement> withAFailure {reads.at(1), {u"SELECT * FROM missing"_s, {}},
        {u"SELECT * FROM missing_too"_s, {}}, reads.at(0)};
    bool failed = false;
    client->run([&] {
        client->db->transaction([&] {
            try {
                client->db->selectTogether(withAFailure);
            } catch (const SqlError &) {
                failed = true;
            }
            client->db->writeUnanswered(u"INSERT INTO notes (body) VALUES ('sau')"_s, {},
                {TableUpdate {u"notes"_s, UpdateKind::insert}});
        });
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(hostCount(), 2);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// A client's sale deduction against the host's shop rows: products, their recipes and orders.
class RemoteStockTest : public RemoteDatabaseTest
{
protected:
    RemoteStockTest()
    {
        host.db->appSettings().insertOnConflictUpdate(
            AppSettingsCompanion::insert({.key = u"inventory_start"_s, .value = u"2026-01-01"_s}));
    }

    // A product whose recipe takes one unit of each of `ingredients` new ingredients.
    std::pair<qint64, QList<qint64>> product(int ingredients)
    {
        const qint64 id = host.db->products().insert(ProductsCompanion::insert(
            {.categoryId = category_, .name = u"Món %1"_s.arg(++made_), .priceVnd = 30'000}));
        QList<qint64> used;
        for (int i = 0; i < ingredients; ++i) {
            used.append(host.db->ingredients().insert(IngredientsCompanion::insert(
                {.name = u"Nguyên liệu %1"_s.arg(++made_), .unit = u"g"_s, .createdAt = clock.now()})));
            host.db->recipeLines().insert(
                RecipeLinesCompanion::insert({.productId = id, .ingredientId = used.last(), .qty = 1}));
        }
        return {id, used};
    }
    qint64 order(const QList<std::pair<qint64, qint64>> &lines) // product, quantity
    {
        const qint64 id = host.db->orders().insert(OrdersCompanion::insert(
            {.businessDate = u"2026-12-14"_s, .code = ++made_, .createdAt = clock.now()}));
        for (const auto &[productId, quantity] : lines) {
            auto line = OrderItemsCompanion::insert({.orderId = id,
                .productNameSnapshot = u"Món"_s,
                .unitPriceVnd = 30'000,
                .quantity = quantity,
                .lineTotalVnd = 30'000 * quantity});
            line.productId = productId;
            host.db->orderItems().insert(line);
        }
        return id;
    }
    qint64 hostCount(const QString &sql)
    {
        return std::get<qint64>(host.db->select(sql).rows.at(0).at(0));
    }

    FakeClock clock;

private:
    qint64 category_
        = host.db->categories().insert(CategoriesCompanion::insert({.name = u"Đồ uống"_s}));
    int made_ = 0;
};

TEST_F(RemoteStockTest, ADeductionWaitsAsOftenForTwelveIngredientsAsForOne)
{
    const qint64 small = order({{product(1).first, 1}});
    const qint64 rich = product(12).first;
    const qint64 big = order({{rich, 1}, {rich, 2}});
    auto client = connect();
    client->run([&] { client->db->select(u"SELECT 1"_s); }); // opened before counting
    const InventoryRepository stock(StoreContext::internal(*client->db, clock.clock()));
    const auto deduct = [&](qint64 orderId) {
        const qint64 before = client->connection->requestCount();
        // Inside a transaction, as the payment runs it.
        const int posted = client->run([&] {
            return client->db->transaction([&] { return stock.deductForOrder(orderId, std::nullopt); });
        });
        return std::pair(posted, client->connection->requestCount() - before);
    };

    const auto [smallPosted, smallTrips] = deduct(small);
    const auto [bigPosted, bigTrips] = deduct(big);

    EXPECT_EQ(smallPosted, 1);
    EXPECT_EQ(bigPosted, 24);
    EXPECT_EQ(bigTrips, smallTrips);
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM stock_movements"_s), 25);
    EXPECT_EQ(hostCount(u"SELECT SUM(stock_qty) FROM ingredients"_s), -1 - 12 * 3);
}

TEST_F(RemoteStockTest, AWriteRefusedOnTheHostTakesTheDeductionBackAndThePaymentStays)
{
    const auto [productId, ingredients] = product(3);
    const qint64 paid = order({{productId, 2}});
    // The second ingredient's movement is refused, after the first one's writes ran.
    host.db->execute(u"CREATE TRIGGER refuse BEFORE INSERT ON stock_movements WHEN "
                     u"NEW.ingredient_id = %1 BEGIN SELECT RAISE(ABORT, 'từ chối'); END"_s
                         .arg(ingredients.at(1)));
    auto client = connect();
    const InventoryRepository stock(StoreContext::internal(*client->db, clock.clock()));

    const bool failed = client->run([&] {
        bool refused = false;
        client->db->transaction([&] {
            client->db->orders().update(
                OrdersCompanion {.status = OrderStatus::paid}, client->db->orders().id.equals(paid));
            try {
                stock.deductForOrder(paid, std::nullopt);
            } catch (const SqlError &) {
                refused = true;
            }
        });
        return refused;
    });

    EXPECT_TRUE(failed);
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM stock_movements"_s), 0);
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM ingredients WHERE stock_qty <> 0"_s), 0);
    EXPECT_EQ(hostCount(u"SELECT status FROM orders"_s), qint64(OrderStatus::paid));
    EXPECT_TRUE(server.activeExecutors().isEmpty());

    // The link goes on: without the trigger the same client deducts the order.
    host.db->execute(u"DROP TRIGGER refuse"_s);
    EXPECT_EQ(client->run([&] { return stock.deductForOrder(paid, std::nullopt); }), 3);
    EXPECT_EQ(hostCount(u"SELECT SUM(stock_qty) FROM ingredients"_s), -6);
}

// A payment's stock step ends its savepoint without waiting, right ahead of the commit. A
// write of it refused on the host makes the host undo the whole step there: the payment
// stands, with no stock taken. SQLite rolling the whole transaction back instead fails the
// payment. Either way the host holds nothing afterwards and the link goes on.
TEST_F(RemoteStockTest, AStockStepRefusedOnTheHostIsUndoneThereAndThePaymentStandsUnlessAllIsLost)
{
    const auto [productId, ingredients] = product(3);
    auto client = connect();
    OrderRepository orders(StoreContext::internal(*client->db, clock.clock()));
    const auto pay = [&](qint64 id) {
        const qint64 total = hostCount(u"SELECT total_vnd FROM orders WHERE id = %1"_s.arg(id));
        client->run([&] { orders.pay(id, total, PaymentMethod::cash, std::nullopt); });
    };
    const auto status = [&](qint64 id) {
        return hostCount(u"SELECT status FROM orders WHERE id = %1"_s.arg(id));
    };
    const auto refuseTheSecondIngredient = [&](const QString &raise) {
        host.db->execute(u"CREATE TRIGGER refuse BEFORE INSERT ON stock_movements WHEN "
                         u"NEW.ingredient_id = %1 BEGIN SELECT RAISE(%2, 'từ chối'); END"_s
                             .arg(ingredients.at(1))
                             .arg(raise));
    };

    const qint64 stands = order({{productId, 2}});
    refuseTheSecondIngredient(u"ABORT"_s);
    pay(stands);
    EXPECT_EQ(status(stands), qint64(OrderStatus::paid));
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM stock_movements"_s), 0);
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM ingredients WHERE stock_qty <> 0"_s), 0);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
    host.db->execute(u"DROP TRIGGER refuse"_s);

    const qint64 lost = order({{productId, 1}});
    refuseTheSecondIngredient(u"ROLLBACK"_s);
    try {
        pay(lost);
        ADD_FAILURE() << "the payment claimed success";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.transactionLost());
    }
    EXPECT_EQ(status(lost), qint64(OrderStatus::open));
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM stock_movements"_s), 0);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
    host.db->execute(u"DROP TRIGGER refuse"_s);

    pay(lost);
    EXPECT_EQ(status(lost), qint64(OrderStatus::paid));
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM stock_movements"_s), 3);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

TEST_F(RemoteDatabaseTest, RootSelectOfAnotherClientWaitsForAnOpenTransaction)
{
    auto a = connect();
    auto b = connect();
    b->run([&] { b->db->select(u"SELECT 1"_s); }); // B is open before A's turn begins
    auto held = holdTransaction(*a, u"của A"_s);
    ASSERT_EQ(server.activeExecutors().size(), 1);

    bool read = false;
    qint64 seen = -1;
    b->db->run([&] { return b->db->select(u"SELECT COUNT(*) FROM notes"_s); }, &b->context,
        [&](const SqlResult &r) {
            seen = std::get<qint64>(r.rows.at(0).at(0));
            read = true;
        },
        [&](const std::exception_ptr &) { read = true; });
    ASSERT_TRUE(waitFor([&] { return server.waitingRequests() == 1; }));
    EXPECT_FALSE(read);

    held->release.open();
    ASSERT_TRUE(waitFor([&] { return read && held->ended; }));
    EXPECT_EQ(seen, 1); // it ran after the commit
}

TEST_F(RemoteDatabaseTest, ClientDroppedMidTransactionIsRolledBackAndFreesTheTurn)
{
    auto a = connect();
    auto b = connect();
    host.db->execute(u"INSERT INTO notes (body) VALUES ('trước')"_s);
    auto held = holdTransaction(*a, u"dở dang"_s);
    ASSERT_EQ(server.activeExecutors().size(), 1);

    a->connection.reset(); // the client's end vanishes with its socket
    held->release.open();
    ASSERT_TRUE(waitFor([&] { return server.activeExecutors().isEmpty() && server.connectionCount() == 1; }));
    const SqlResult after = b->run([&] { return b->db->select(u"SELECT body FROM notes"_s); });
    ASSERT_EQ(after.rows.size(), 1);
    EXPECT_EQ(after.rows.at(0).at(0), SqlValue(u"trước"_s));
    EXPECT_EQ(host.db->select(u"PRAGMA integrity_check"_s).rows.at(0).at(0), SqlValue(u"ok"_s));
    ASSERT_TRUE(waitFor([&] { return held->ended; }));
    a->db.reset();
}

TEST_F(RemoteDatabaseTest, ChangeNoticesReachTheHostAndEveryOtherClient)
{
    auto a = connect();
    auto b = connect();
    a->run([&] {
        a->db->insertReturningId(u"INSERT INTO notes (body) VALUES ('mới')"_s, {},
            {TableUpdate {u"notes"_s, UpdateKind::insert}});
    });
    const auto mentions = [](const QList<TableUpdates> &list) {
        return std::count_if(list.begin(), list.end(),
            [](const TableUpdates &u) { return u.contains(TableUpdate {u"notes"_s, UpdateKind::insert}); });
    };
    // B hears it once, from the host's own change notice; A only from its own write: the host
    // sends nobody's notice back to them, so no query runs twice for one change.
    ASSERT_TRUE(waitFor([&] { return mentions(b->notices) == 1; }))
        << mentions(a->notices) << " " << mentions(b->notices) << " " << mentions(hostNotices);
    // Answers follow the notices sent before them on each link: once these came, nothing more
    // is on its way.
    a->run([&] { return a->db->select(u"SELECT 1"_s); });
    b->run([&] { return b->db->select(u"SELECT 1"_s); });
    EXPECT_EQ(mentions(a->notices), 1);
    EXPECT_EQ(mentions(b->notices), 1);
    EXPECT_EQ(mentions(hostNotices), 1);
    // The host's own writes reach every client, once.
    host.db->insertReturningId(u"INSERT INTO notes (body) VALUES ('chủ')"_s, {},
        {TableUpdate {u"notes"_s, UpdateKind::insert}});
    ASSERT_TRUE(waitFor([&] { return mentions(b->notices) == 2 && mentions(a->notices) == 2; }));
    a->run([&] { return a->db->select(u"SELECT 1"_s); });
    b->run([&] { return b->db->select(u"SELECT 1"_s); });
    EXPECT_EQ(mentions(a->notices), 2);
    EXPECT_EQ(mentions(b->notices), 2);
}

// A client whose link resets while a change is passed on (its Wi-Fi dropped): the host
// finds it out by a refused write in the middle of telling everyone. It stays up, and every
// other client hears the change once, whether the change came from another client or from
// the host itself.
TEST_F(RemoteDatabaseTest, AClientResettingDuringARelayLeavesTheHostAndTheOthersWhole)
{
    const TableUpdate inserted {u"notes"_s, UpdateKind::insert};
    const auto mentions = [&](const QList<TableUpdates> &list) {
        return std::count_if(
            list.begin(), list.end(), [&](const TableUpdates &u) { return u.contains(inserted); });
    };
    for (const bool fromClient : {true, false}) {
        SCOPED_TRACE(fromClient ? "a client's change" : "the host's change");
        auto a = connect();
        // B sits between the others in the host's list; its socket resets when closed.
        SocketPair sockets = SocketPair::open();
        const linger reset {1, 0};
        ASSERT_EQ(::setsockopt(int(sockets.client->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                      &reset, sizeof reset),
            0);
        auto *b = new SecureChannel(
            new FrameSocket(sockets.client), QByteArray(32, '1'), QByteArray(32, '2'));
        server.serve(new SecureChannel(
            new FrameSocket(sockets.server), QByteArray(32, '2'), QByteArray(32, '1')));
        auto c = connect();
        ASSERT_EQ(server.connectionCount(), 3);

        // B resets just before the host passes the change on, before the host has read
        // anything of it.
        const auto resetB = [&b] { delete std::exchange(b, nullptr); };
        if (fromClient) {
            const auto once = QObject::connect(&server, &RemoteServer::clientNotice, resetB);
            a->run([&] {
                a->db->insertReturningId(
                    u"INSERT INTO notes (body) VALUES ('a')"_s, {}, {inserted});
            });
            ASSERT_TRUE(waitFor([&] { return b == nullptr; }));
            QObject::disconnect(once);
        } else {
            resetB();
            host.db->insertReturningId(
                u"INSERT INTO notes (body) VALUES ('chủ')"_s, {}, {inserted});
        }

        ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; }));
        ASSERT_TRUE(waitFor([&] { return mentions(c->notices) == 1; }));
        // Answers follow the notices sent before them: once they came, nothing more is due.
        a->run([&] { return a->db->select(u"SELECT 1"_s); });
        c->run([&] { return c->db->select(u"SELECT 1"_s); });
        EXPECT_EQ(mentions(c->notices), 1);
        EXPECT_EQ(mentions(a->notices), 1); // its own write, or the host's
        a.reset();
        c.reset();
        ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
    }
}

TEST_F(RemoteDatabaseTest, OversizeResultIsRefusedAndTheLinkStays)
{
    auto client = connect();
    try {
        client->run([&] { return client->db->select(u"SELECT zeroblob(34000000)"_s); });
        FAIL() << "a result over the record limit arrived";
    } catch (const remote::RemoteDatabaseError &e) {
        EXPECT_EQ(e.message(), u"Kết quả quá lớn để gửi qua mạng. Hãy chọn khoảng ngày ngắn hơn."_s);
    }
    EXPECT_THROW(client->run([&] {
        client->db->execute(u"INSERT INTO notes (data) VALUES (?1)"_s, {QByteArray(34000000, 'x')});
    }), DatabaseError);
    EXPECT_FALSE(client->connection->isClosed());
    EXPECT_EQ(client->run([&] { return client->db->select(u"SELECT 5"_s); }).rows.at(0).at(0), SqlValue(qint64(5)));
}

TEST_F(RemoteDatabaseTest, ClientOfAnotherSchemaVersionIsRefusedWithoutTouchingTheHost)
{
    auto client = connect(AppDatabase::schemaVersion + 1);
    try {
        client->run([&] { client->db->select(u"SELECT 1"_s); });
        FAIL() << "opened";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().startsWith(u"Phiên bản Korvane không khớp"_s)) << e.what();
    }
    EXPECT_EQ(host.db->select(u"PRAGMA user_version"_s).rows.at(0).at(0),
        SqlValue(qint64(AppDatabase::schemaVersion)));
}

// ---- What a client's statements may reach

// Everything of the host that is not the rows of its tables, as the host itself sees it.
QStringList hostSurroundings(AppDatabase &db, const QString &folder)
{
    QStringList seen;
    for (const char *query : {"SELECT type, name, sql FROM sqlite_schema ORDER BY name",
             "SELECT type, name FROM sqlite_temp_schema ORDER BY name", "PRAGMA database_list",
             "PRAGMA foreign_keys", "PRAGMA journal_mode", "PRAGMA user_version",
             "PRAGMA writable_schema"}) {
        for (const QList<SqlValue> &row : db.select(QString::fromUtf8(query)).rows) {
            QStringList cells;
            for (const SqlValue &cell : row)
                cells << (std::holds_alternative<qint64>(cell) ? QString::number(std::get<qint64>(cell))
                          : std::holds_alternative<QString>(cell) ? std::get<QString>(cell) : u"∅"_s);
            seen << cells.join(u'|');
        }
    }
    seen << QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    return seen;
}

class RemoteStatementLimits : public RemoteDatabaseTest
{
protected:
    void SetUp() override
    {
        RemoteDatabaseTest::SetUp();
        ASSERT_TRUE(elsewhere.isValid());
        // Another program's database that the host's user can read.
        auto other = AppDatabase::forFile(elsewhere.filePath(u"other.sqlite"_s));
        other->execute(u"CREATE TABLE secrets (v TEXT)"_s);
        other.reset();
        host.db->execute(u"CREATE INDEX IF NOT EXISTS notes_body ON notes (body)"_s);
        host.db->execute(u"CREATE TRIGGER IF NOT EXISTS notes_kept BEFORE DELETE ON notes "
                         "WHEN old.body = 'giữ' BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
        host.db->execute(u"CREATE VIEW IF NOT EXISTS note_bodies AS SELECT body FROM notes"_s);
        // The host has prepared this text for itself: a client's same text is judged anew.
        host.db->select(u"PRAGMA journal_mode"_s);
    }

    QString inElsewhere(const char *sql) const
    {
        const QString text = QString::fromUtf8(sql);
        return text.contains(u"%1"_s) ? text.arg(elsewhere.path()) : text;
    }

    QTemporaryDir elsewhere;
};

// What a modified client could send to reach beyond the shop's rows: transaction control
// that could end or hold the host's own, other files, a copy of this one, the schema the host
// owns, the connection's settings, an extension. Each is refused as a failed statement, and
// the host is left as it was.
TEST_F(RemoteStatementLimits, EverythingButTheShopsRowsIsRefused)
{
    const char *const refused[] = {
        "BEGIN",
        "BEGIN IMMEDIATE",
        "COMMIT",
        "ROLLBACK",
        "END TRANSACTION",
        "SAVEPOINT inside",
        "RELEASE SAVEPOINT inside",
        "ROLLBACK TO inside",
        "ATTACH DATABASE '%1/other.sqlite' AS other",
        "ATTACH '%1/' || 'other.sqlite' AS other",
        "DETACH DATABASE other",
        "VACUUM",
        "VACUUM INTO '%1/copy.sqlite'",
        "VACUUM main INTO '%1/copy.sqlite'",
        "CREATE TABLE stolen (v TEXT)",
        "CREATE TABLE IF NOT EXISTS notes (v TEXT)",
        "CREATE TEMP TABLE scratch (v TEXT)",
        "CREATE TABLE copied AS SELECT * FROM notes",
        "CREATE INDEX notes_id ON notes (id)",
        "CREATE TRIGGER spy AFTER INSERT ON notes BEGIN DELETE FROM notes; END",
        "CREATE TEMP TRIGGER spy AFTER INSERT ON notes BEGIN DELETE FROM notes; END",
        "CREATE VIEW everything AS SELECT * FROM notes",
        "CREATE TEMP VIEW everything AS SELECT * FROM notes",
        "CREATE VIRTUAL TABLE words USING fts5(v)",
        "DROP TABLE notes",
        "DROP INDEX notes_body",
        "DROP TRIGGER notes_kept",
        "DROP VIEW note_bodies",
        "ALTER TABLE notes ADD COLUMN extra TEXT",
        "ALTER TABLE notes RENAME TO old_notes",
        "ALTER TABLE notes RENAME COLUMN body TO text",
        "ALTER TABLE notes DROP COLUMN data",
        "SELECT load_extension('%1/evil.so')",
        "SELECT LOAD_EXTENSION('%1/evil.so', 'entry')",
        "SELECT body FROM notes WHERE load_extension(body) IS NULL",
        "PRAGMA foreign_keys = OFF",
        "PRAGMA main.foreign_keys = 0",
        "PRAGMA journal_mode = DELETE",
        "PRAGMA journal_mode",
        "PRAGMA user_version = 99",
        "PRAGMA writable_schema = ON",
        "PRAGMA temp_store = FILE",
        "PRAGMA temp_store_directory = '%1'",
        "PRAGMA table_info(notes)",
        "PRAGMA query_only = ON",
        "PRAGMA database_list",
        "PRAGMA main.database_list",
        "SELECT file FROM pragma_database_list",
        "PRAGMA temp_store",
        "PRAGMA foreign_key_check",
        "PRAGMA foreign_keys",
        "SELECT * FROM pragma_table_info('notes')",
        "UPDATE sqlite_sequence SET seq = 9223372036854775807",
        "INSERT INTO sqlite_sequence (name, seq) VALUES ('notes', 1)",
        "DELETE FROM sqlite_sequence",
        "SELECT fts3_tokenizer('simple')",
        "SELECT fts3_tokenizer('evil', x'0000000000000000')",
        "SELECT json('{}')",
        "SELECT sqlite_version()",
        "SELECT length(printf('%.*c', 1000000000, 'x'))",
        "SELECT body FROM notes WHERE fts3_tokenizer(body) IS NULL",
    };
    // The counters of AUTOINCREMENT tables are SQLite's own rows, not the shop's.
    host.db->execute(
        u"CREATE TABLE IF NOT EXISTS counted (id INTEGER PRIMARY KEY AUTOINCREMENT)"_s);
    host.db->execute(u"INSERT INTO counted DEFAULT VALUES"_s);
    const auto sequences
        = [&] { return host.db->select(u"SELECT name, seq FROM sqlite_sequence"_s).rows; };
    const auto sequencesBefore = sequences();
    const QStringList before = hostSurroundings(host.db.db(), elsewhere.path());
    auto client = connect();
    for (const char *text : refused) {
        const QString sql = inElsewhere(text);
        SCOPED_TRACE(sql.toStdString());
        for (const bool asSelect : {false, true}) {
            try {
                client->run([&] {
                    asSelect ? void(client->db->select(sql)) : client->db->execute(sql);
                });
                ADD_FAILURE() << "ran";
            } catch (const SqlError &e) {
                // An authorizer's refusal: SQLITE_AUTH, or for a function SQLite's own words.
                EXPECT_TRUE(e.code() == SQLITE_AUTH || e.message().startsWith(u"not authorized"_s))
                    << e.what();
            }
        }
        EXPECT_EQ(hostSurroundings(host.db.db(), elsewhere.path()), before);
        EXPECT_EQ(sequences(), sequencesBefore);
        // No transaction of the client's text holds the connection under the host's own.
        EXPECT_NO_THROW(host.db->transaction([&] { host.db->select(u"SELECT 1"_s); }));
    }
    // A batch is held to the same rules.
    EXPECT_THROW(client->run([&] {
        client->db->executeBatch({u"INSERT INTO notes (body) VALUES ('a')"_s,
            u"CREATE TABLE stolen (v TEXT)"_s});
    }), SqlError);
    EXPECT_EQ(hostSurroundings(host.db.db(), elsewhere.path()), before);
}

// The shop's rows stay the client's to read and write, with the one pragma it reads (the
// schema's version, when it connects),
// and the host's own statements on the same connection are not limited at all.
TEST_F(RemoteStatementLimits, RowsReadablePragmasAndTheHostsOwnStatementsStayOpen)
{
    auto client = connect();
    client->run([&] {
        client->db->transaction([&] {
            client->db->execute(u"INSERT INTO notes (body) VALUES ('giữ'), ('bỏ')"_s);
            client->db->updateReturningCount(u"UPDATE notes SET data = x'00' WHERE body = 'bỏ'"_s, {}, {});
            client->db->transaction([&] {
                client->db->execute(u"DELETE FROM notes WHERE body = 'bỏ'"_s);
            });
        });
    });
    const SqlResult counted = client->run([&] {
        return client->db->select(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < 3) SELECT (SELECT count(*) FROM n), "
                                  "(SELECT count(*) FROM note_bodies), length(body) FROM notes"_s);
    });
    EXPECT_EQ(counted.rows, (QList<QList<SqlValue>> {{qint64(3), qint64(1), qint64(3)}}));
    for (const QString &pragma : {u"PRAGMA user_version"_s, u"PRAGMA main.user_version"_s}) {
        EXPECT_NO_THROW(client->run([&] { client->db->select(pragma); })) << pragma.toStdString();
    }
    // The host's trigger still guards its rows against the client.
    EXPECT_THROW(client->run([&] { client->db->execute(u"DELETE FROM notes"_s); }), SqlError);

    // Refusals of the client leave the host's own statements alone, on the same connection.
    EXPECT_THROW(client->run([&] { client->db->execute(u"PRAGMA foreign_keys = OFF"_s); }), SqlError);
    host.db->execute(u"PRAGMA foreign_keys = ON"_s);
    host.db->execute(u"CREATE TABLE host_own (v TEXT)"_s);
    host.db->execute(u"DROP TABLE host_own"_s);
    EXPECT_EQ(host.db->select(u"PRAGMA journal_mode"_s).rows.at(0).at(0), SqlValue(u"wal"_s));
    EXPECT_EQ(client->run([&] { return client->db->select(u"SELECT count(*) FROM notes"_s); }).rows,
        (QList<QList<SqlValue>> {{qint64(1)}}));
}

// ---- The protocol spoken by hand

class RawClient : public RemoteDatabaseTest
{
protected:
    void SetUp() override
    {
        RemoteDatabaseTest::SetUp();
        auto [clientEnd, hostEnd] = channelPair();
        raw.reset(clientEnd);
        QObject::connect(raw.get(), &SecureChannel::messageReceived,
            [this](const LanValue &m) { inbox.append(m); });
        QObject::connect(raw.get(), &SecureChannel::closed, [this](const QString &r) { closedWith = r; });
        server.serve(hostEnd);
        EXPECT_TRUE(waitFor([&] { return !inbox.isEmpty(); }));
    }

    // The answer to request `id`.
    LanValue answerTo(qint64 id)
    {
        LanValue found;
        waitFor([&] {
            for (const LanValue &m : inbox) {
                if (m.isList() && m.toList().size() >= 2 && m.toList().at(0).toInt() != 0
                    && m.toList().at(1) == LanValue(id)) {
                    found = m;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::unique_ptr<SecureChannel> raw;
    QList<LanValue> inbox;
    QString closedWith;
};

TEST_F(RawClient, ServerInformationComesFirstAndShutdownIsRefused)
{
    // [0, 0, [13, "sqlite", ["named-levels", "checked-reads", "commit-outcomes"]]]: the
    // written server information, and the faster controls, checked reads and question of a
    // commit's outcome this host takes.
    EXPECT_EQ(inbox.first(),
        LanValue(LanValue::List {0, 0,
            LanValue::List {13, u"sqlite"_s,
                LanValue::List {u"named-levels"_s, u"checked-reads"_s, u"commit-outcomes"_s}}}));
    raw->send(LanValue::List {1, 0, LanValue()});
    raw->send(LanValue::List {0, 1, 0});
    EXPECT_EQ(answerTo(1).toList().at(0), LanValue(2));
    raw->send(LanValue::List {0, 2, LanValue::List {3, 3, u"SELECT 1 AS one"_s, LanValue::List {}, LanValue()}});
    EXPECT_EQ(answerTo(2), LanValue(LanValue::List {1, 2, LanValue::List {11, 1, u"one"_s, 1, 1}}));
}

// What became of a named transaction is told on another link of the same machine: once it has
// ended, committed with the ids its inserts were given, or not; a name the host never saw was
// never stored.
TEST_F(RawClient, ATransactionsOutcomeIsToldOnAnotherLinkOnceItEnded)
{
    auto [clientEnd, hostEnd] = channelPair();
    std::unique_ptr<SecureChannel> other(clientEnd);
    QList<LanValue> otherInbox;
    QObject::connect(other.get(), &SecureChannel::messageReceived,
        [&](const LanValue &m) { otherInbox.append(m); });
    server.serve(hostEnd);
    ASSERT_TRUE(waitFor([&] { return !otherInbox.isEmpty(); }));
    const auto answered = [&](qint64 id) {
        for (const LanValue &m : otherInbox) {
            if (m.toList().size() >= 3 && m.toList().at(0) == LanValue(1)
                && m.toList().at(1) == LanValue(id))
                return std::optional(m.toList().at(2));
        }
        return std::optional<LanValue>();
    };
    const auto ask = [&](qint64 id, qint64 name) {
        other->send(LanValue::List {0, id, LanValue::List {14, name}});
    };
    const auto insert = [&](qint64 id, qint64 name) {
        raw->send(LanValue::List {0, id,
            LanValue::List {
                3, 2, u"INSERT INTO notes (body) VALUES ('x')"_s, LanValue::List {}, name}});
        return answerTo(id).toList().at(2).toList().at(1);
    };

    // Transaction 700 opens and inserts; asked about meanwhile, the host answers once it ends.
    raw->send(LanValue::List {0, 1, LanValue::List {5, 0, LanValue(), 700}});
    const LanValue firstId = insert(2, 700);
    const LanValue secondId = insert(3, 700);
    ask(1, 700);
    ask(2, 12345); // never seen: answered at once, after the question before it was read
    ASSERT_TRUE(waitFor([&] { return answered(2).has_value(); }));
    EXPECT_EQ(*answered(2), LanValue(LanValue::List {0}));
    EXPECT_FALSE(answered(1)) << "answered before the transaction ended";
    raw->send(LanValue::List {0, 4, LanValue::List {5, 1, 700, 0}});
    ASSERT_EQ(answerTo(4).toList().at(0), LanValue(1));
    ASSERT_TRUE(waitFor([&] { return answered(1).has_value(); }));
    EXPECT_EQ(*answered(1), LanValue(LanValue::List {1, LanValue::List {firstId, secondId}}));

    // Transaction 701 is rolled back: not committed, asked before or after.
    raw->send(LanValue::List {0, 5, LanValue::List {5, 0, LanValue(), 701}});
    insert(6, 701);
    raw->send(LanValue::List {0, 7, LanValue::List {5, 2, 701}});
    ASSERT_EQ(answerTo(7).toList().at(0), LanValue(1));
    ask(3, 701);
    ASSERT_TRUE(waitFor([&] { return answered(3).has_value(); }));
    EXPECT_EQ(*answered(3), LanValue(LanValue::List {0}));
    EXPECT_EQ(hostCount(), 2);
}

TEST_F(RawClient, RequestCancelledBeforeItsTurnAnswersCancelled)
{
    raw->send(LanValue::List {0, 1, LanValue::List {5, 0, LanValue()}});
    const LanValue begun = answerTo(1);
    ASSERT_EQ(begun.toList().at(0), LanValue(1));
    const qint64 executor = begun.toList().at(2).toList().at(1).toInt();
    raw->send(LanValue::List {0, 2, LanValue::List {3, 3, u"SELECT 1"_s, LanValue::List {}, LanValue()}});
    ASSERT_TRUE(waitFor([&] { return server.waitingRequests() == 1; }));
    raw->send(LanValue::List {0, 3, LanValue::List {12, 2}});
    EXPECT_EQ(answerTo(2), LanValue(LanValue::List {3, 2}));
    EXPECT_EQ(answerTo(3), LanValue(LanValue::List {1, 3, LanValue()}));
    // Commit on the root, an unknown executor: error answers; the executor still commits.
    raw->send(LanValue::List {0, 4, LanValue::List {5, 1, LanValue()}});
    EXPECT_EQ(answerTo(4).toList().at(0), LanValue(2));
    raw->send(LanValue::List {0, 5, LanValue::List {3, 0, u"SELECT 1"_s, LanValue::List {}, 999}});
    EXPECT_EQ(answerTo(5).toList().at(0), LanValue(2));
    raw->send(LanValue::List {0, 6, LanValue::List {5, 1, executor}});
    EXPECT_EQ(answerTo(6), LanValue(LanValue::List {1, 6, LanValue()}));
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

TEST_F(RawClient, AnotherConnectionsExecutorIsRefused)
{
    auto other = connect();
    auto held = holdTransaction(*other, u"khác"_s);
    const qint64 theirs = server.activeExecutors().first();
    raw->send(LanValue::List {0, 1, LanValue::List {3, 0, u"DELETE FROM notes"_s, LanValue::List {}, theirs}});
    EXPECT_EQ(answerTo(1).toList().at(0), LanValue(2));
    held->release.open();
    ASSERT_TRUE(waitFor([&] { return held->ended; }));
    EXPECT_EQ(hostCount(), 1);
}

// A client that speaks the faster forms by hand, counting for each level the failures and
// cancellations it has read, as the protocol states both machines count them. One that reads
// everything reads each answer before its commit; the other leaves unread what a client sends
// without waiting.
class HandClient
{
public:
    HandClient(SecureChannel &channel, std::function<LanValue(qint64)> answerTo,
        qint64 &nextId, bool readsEverything)
        : channel_(channel)
        , answerTo_(std::move(answerTo))
        , nextId_(nextId)
        , readsEverything_(readsEverything)
    { }

    qint64 send(const LanValue &payload)
    {
        const qint64 id = nextId_++;
        channel_.send(LanValue::List {qint64(remote::request), id, payload});
        return id;
    }
    // Reads the answer to request `id` of `level`: whether it succeeded.
    bool read(qint64 id, qint64 level)
    {
        const LanValue answer = answerTo_(id);
        EXPECT_TRUE(answer.isList()) << "no answer to request " << id;
        const bool succeeded = answer.isList() && answer.toList().at(0) == LanValue(1);
        if (!succeeded)
            ++told_[level];
        return succeeded;
    }
    bool request(const LanValue &payload, qint64 level) { return read(send(payload), level); }
    // Sent without waiting: read before the commit only by a client that reads everything.
    void sendUnanswered(const LanValue &payload, qint64 level)
    {
        const qint64 id = send(payload);
        if (readsEverything_)
            read(id, level);
    }
    bool commit(qint64 level)
    {
        return request(LanValue::List {5, 1, level, told_.value(level)}, level);
    }

private:
    SecureChannel &channel_;
    std::function<LanValue(qint64)> answerTo_;
    qint64 &nextId_;
    bool readsEverything_;
    QHash<qint64, qint64> told_;
};

LanValue beginOf(qint64 level, const LanValue &parent = LanValue())
{
    return LanValue::List {5, 0, parent, level};
}

LanValue kept(qint64 level)
{
    return LanValue::List {3, 0, u"INSERT INTO notes (body) VALUES ('giữ')"_s, LanValue::List {}, level};
}

LanValue failing(qint64 level)
{
    return LanValue::List {3, 0, u"INSERT INTO missing VALUES (1)"_s, LanValue::List {}, level};
}

// Each way a request of a transaction can fail, with the commit that follows: it is refused
// exactly when a failure of its level is still unread (or the level itself is gone), and
// nothing of a refused transaction stays in the host's file once the client rolls it back.
TEST_F(RawClient, ACommitIsRefusedExactlyWhenTheClientHasNotReadAFailureOfItsLevel)
{
    host.db->execute(u"CREATE TRIGGER lose BEFORE INSERT ON notes WHEN NEW.body = 'mất' "
                     u"BEGIN SELECT RAISE(ROLLBACK, 'mất hết'); END"_s);
    qint64 nextId = 100;
    qint64 nextLevel = 100;
    struct Case
    {
        const char *name;
        // Opens level `e` and leaves it for its commit; returns the rows it keeps.
        std::function<qint64(HandClient &, qint64 e)> steps;
        bool leavesAFailureUnread;
        bool endsTheLevel; // refused however much was read
    };
    const Case cases[] = {
        {"a failed write not read yet",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                c.sendUnanswered(kept(e), e);
                c.sendUnanswered(failing(e), e);
                return 1;
            },
            true, false},
        {"a failed write read and handled",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                EXPECT_FALSE(c.request(failing(e), e));
                c.sendUnanswered(kept(e), e);
                return 1;
            },
            false, false},
        {"a control refused before it ran, read, then a failed write",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                EXPECT_FALSE(c.request(LanValue::List {5, 4, e}, e)); // not an exclusive block
                c.sendUnanswered(kept(e), e);
                c.sendUnanswered(failing(e), e);
                return 1;
            },
            true, false},
        {"a commit refused, read, then a failed write",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                c.sendUnanswered(kept(e), e);
                const qint64 failed = c.send(failing(e));
                EXPECT_FALSE(c.request(LanValue::List {5, 1, e, 0}, e));
                c.read(failed, e);
                c.sendUnanswered(kept(e), e);
                c.sendUnanswered(failing(e), e);
                return 2;
            },
            true, false},
        {"requests naming a level whose opening failed",
            [](HandClient &c, qint64 e) {
                EXPECT_FALSE(c.request(beginOf(e, 12345), e));
                EXPECT_FALSE(c.request(kept(e), e));
                return 0;
            },
            false, true},
        {"a request naming an unknown level, which is not this one's",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                c.sendUnanswered(kept(e), e);
                EXPECT_FALSE(c.request(kept(999), 999));
                return 1;
            },
            false, false},
        {"a request cancelled while it waits for its turn, then a failed write",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                c.send(beginOf(e + 1, e));
                const qint64 waiting = c.send(kept(e)); // after the savepoint
                c.send(LanValue::List {12, waiting});
                EXPECT_FALSE(c.read(waiting, e));
                EXPECT_TRUE(c.request(LanValue::List {5, 1, e + 1, 0}, e + 1));
                c.sendUnanswered(kept(e), e);
                c.sendUnanswered(failing(e), e);
                return 1;
            },
            true, false},
        {"a request cancelled while its level waits to open, then a failed write",
            [this](HandClient &c, qint64 e) {
                auto other = connect();
                auto held = holdTransaction(*other, u"khác"_s);
                c.send(beginOf(e));
                const qint64 waiting = c.send(kept(e));
                c.send(LanValue::List {12, waiting});
                EXPECT_FALSE(c.read(waiting, e));
                held->release.open();
                EXPECT_TRUE(waitFor([&] { return held->ended; }));
                c.sendUnanswered(kept(e), e);
                c.sendUnanswered(failing(e), e);
                return 1;
            },
            true, false},
        {"a savepoint's failure that ended the whole transaction",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                c.sendUnanswered(kept(e), e);
                c.send(beginOf(e + 1, e));
                c.sendUnanswered(LanValue::List {3, 0, u"INSERT INTO notes (body) VALUES ('mất')"_s,
                                     LanValue::List {}, e + 1},
                    e + 1);
                c.sendUnanswered(LanValue::List {5, 5, e + 1, 0}, e + 1);
                return 0;
            },
            false, true},
        {"a savepoint undone by its end-or-undo",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                c.sendUnanswered(kept(e), e);
                c.send(beginOf(e + 1, e));
                c.sendUnanswered(kept(e + 1), e + 1);
                c.sendUnanswered(failing(e + 1), e + 1);
                c.sendUnanswered(LanValue::List {5, 5, e + 1, 0}, e + 1);
                c.sendUnanswered(kept(e), e);
                return 2;
            },
            false, false},
        {"an answer too large to send, not read yet",
            [](HandClient &c, qint64 e) {
                c.send(beginOf(e));
                c.sendUnanswered(kept(e), e);
                c.sendUnanswered(LanValue::List {3, 3, u"SELECT zeroblob(17000000), zeroblob(17000000)"_s,
                                     LanValue::List {}, e},
                    e);
                return 1;
            },
            true, false},
    };
    const auto rows = [&] { return countOn(host.db.db(), u"SELECT COUNT(*) FROM notes WHERE body = 'giữ'"_s); };
    for (const Case &c : cases) {
        for (const bool readsEverything : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (readsEverything ? ", every answer read" : ""));
            HandClient client(*raw, [this](qint64 id) { return answerTo(id); }, nextId,
                readsEverything);
            const qint64 e = nextLevel;
            nextLevel += 10;
            const qint64 keeps = c.steps(client, e);
            const bool commits = !c.endsTheLevel && (readsEverything || !c.leavesAFailureUnread);
            EXPECT_EQ(client.commit(e), commits);
            if (!commits) {
                EXPECT_TRUE(client.request(LanValue::List {5, 2, e}, e));
            }
            EXPECT_TRUE(waitFor([&] { return server.activeExecutors().isEmpty(); }));
            EXPECT_EQ(rows(), commits ? keeps : 0);
            host.db->execute(u"DELETE FROM notes"_s);
        }
    }
    EXPECT_FALSE(raw->isClosed());
}

// What a client sends behind a level's opening goes to the host's worker right behind that
// opening, before its answer: when the opening then fails (here another program holds the
// file's write lock past the host's wait), none of it runs outside the level. The host is
// free again afterwards, and the level is told as never committed.
TEST_F(RawClient, NothingSentBehindAnOpeningThatFailedRunsOutsideItsLevel)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(host.db.path().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    raw->send(LanValue::List {0, 1, LanValue::List {5, 0, LanValue(), 900}});
    raw->send(LanValue::List {0, 2,
        LanValue::List {
            3, 2, u"INSERT INTO notes (body) VALUES ('ngoài')"_s, LanValue::List {}, 900}});
    raw->send(LanValue::List {0, 3, LanValue::List {5, 1, 900, 0}});
    const auto answered = [&](qint64 id) -> std::optional<bool> {
        for (const LanValue &m : std::as_const(inbox)) {
            if (m.toList().size() >= 2 && m.toList().at(1) == LanValue(id))
                return m.toList().at(0) == LanValue(1);
        }
        return std::nullopt;
    };
    // The host's wait for the lock is five seconds. The lock goes as soon as the opening has
    // failed: a write that ran outside the level now would be stored.
    ASSERT_TRUE(waitFor([&] { return answered(1).has_value(); }, 30000));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(answered(1), false);
    ASSERT_TRUE(waitFor([&] { return answered(2) && answered(3); }, 30000));
    EXPECT_EQ(answered(2), false);
    EXPECT_EQ(answered(3), false);
    EXPECT_EQ(hostCount(), 0);
    EXPECT_TRUE(server.activeExecutors().isEmpty());

    raw->send(LanValue::List {0, 5, LanValue::List {14, 900}});
    EXPECT_EQ(answerTo(5), LanValue(LanValue::List {1, 5, LanValue::List {0}}));
    raw->send(LanValue::List {0, 6, LanValue::List {5, 0, LanValue(), 901}});
    raw->send(LanValue::List {0, 7,
        LanValue::List {
            3, 2, u"INSERT INTO notes (body) VALUES ('trong')"_s, LanValue::List {}, 901}});
    raw->send(LanValue::List {0, 8, LanValue::List {5, 1, 901, 0}});
    EXPECT_EQ(answerTo(8), LanValue(LanValue::List {1, 8, LanValue()}));
    EXPECT_EQ(hostCount(), 1);
}

TEST_F(RawClient, MalformedMessageClosesTheConnection)
{
    raw->send(LanValue::Map {{u"t"_s, u"?"_s}});
    EXPECT_TRUE(waitFor([&] { return !closedWith.isEmpty(); }));
    EXPECT_EQ(closedWith, u"Dữ liệu nhận được không đúng định dạng."_s);
    EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
}

TEST(RemoteClientStart, WaitForServerInformationEndsWhenTheChannelCloses)
{
    auto [clientEnd, hostEnd] = channelPair();
    RemoteClient client(clientEnd);
    QString failure = u"<waiting>"_s;
    client.waitForServerInfo(10s, [&](const QString &f) { failure = f; });
    hostEnd->close(u"Máy chủ đã dừng chia sẻ."_s);
    EXPECT_TRUE(waitFor([&] { return failure != u"<waiting>"_s; }));
    EXPECT_EQ(failure, u"Máy chủ đã dừng chia sẻ."_s);
    delete hostEnd;

    auto [silentClient, silentHost] = channelPair();
    RemoteClient waiting(silentClient);
    failure = u"<waiting>"_s;
    waiting.waitForServerInfo(50ms, [&](const QString &f) { failure = f; });
    EXPECT_TRUE(waitFor([&] { return failure != u"<waiting>"_s; }));
    EXPECT_EQ(failure, u"Hết thời gian chờ phản hồi từ bên kia."_s);
    delete silentHost;
}

TEST(RemoteClientStart, ARequestStillQueuedWhenTheClientGoesFailsAsAClosedConnection)
{
    auto [clientEnd, hostEnd] = channelPair();
    auto client = std::make_unique<RemoteClient>(clientEnd);
    std::shared_ptr<RemoteTransport> transport = client->transport();
    auto outcome = std::make_shared<std::promise<QString>>();
    std::future<QString> answered = outcome->get_future();
    std::thread worker([transport, outcome] {
        try {
            transport->request(LanValue(qint64(1)));
            outcome->set_value(u"answered"_s);
        } catch (const DatabaseError &e) {
            outcome->set_value(e.message());
        }
    });
    // This thread handles no event meanwhile: the request waits in the client's queue (or, on
    // a slow machine, has not been posted yet; both must end the same way).
    std::this_thread::sleep_for(200ms);
    client.reset();
    if (answered.wait_for(10s) != std::future_status::ready) {
        worker.detach();
        FAIL() << "the request still waits for a client that is gone";
    }
    worker.join();
    EXPECT_EQ(answered.get(), remote::connectionClosed().message());
    delete hostEnd;
}

} // namespace

namespace {

TEST(RemoteWire, NoticesAndBatchesKeepTheirNesting)
{
    const TableUpdates updates {{u"orders"_s, UpdateKind::insert}, {u"shifts"_s, std::nullopt}};
    const LanValue notice = decodeMessage(encodeMessage(remote::noticeOf(updates)));
    EXPECT_EQ(notice.toList().size(), 3);
    EXPECT_EQ(remote::updatesOfNotice(notice.toList()), updates);
}

} // namespace

#include "handshake_fixture.h"

namespace {

// The whole link: a new machine pairs, reconnects with the pinned key, and its database
// then runs on the host's file.
TEST(LanLink, PairReconnectAndRunStatementsOnTheHost)
{
    TempDatabase hostDb;
    hostDb->execute(u"CREATE TABLE IF NOT EXISTS notes (body TEXT)"_s);
    RemoteServer server(hostDb.db());
    TestHost host;
    const KeyIdentity machine = KeyIdentity::generate();

    auto pairing = runHandshake(host, clientParams(machine, true));
    ASSERT_TRUE(pairing->client.has_value()) << pairing->clientError.toStdString();
    const QByteArray pinned = pairing->client->serverKey;
    host.paired.insert(pairing->server->session->clientKey);

    auto session = runHandshake(host, clientParams(machine, false, pinned));
    ASSERT_TRUE(session->client && session->server && session->server->session);
    server.serve(std::exchange(session->server->session->channel, nullptr));
    RemoteClient client(std::exchange(session->client->channel, nullptr));
    QString failure = u"<waiting>"_s;
    client.waitForServerInfo(5s, [&](const QString &f) { failure = f; });
    ASSERT_TRUE(waitFor([&] { return failure.isEmpty(); }));

    auto db = remoteDatabase(client);
    QObject context;
    bool done = false;
    db->run([&] { db->execute(u"INSERT INTO notes VALUES ('qua mạng')"_s); }, &context,
        [&] { done = true; }, [&](const std::exception_ptr &) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(hostDb->select(u"SELECT body FROM notes"_s).rows.value(0).value(0), SqlValue(u"qua mạng"_s));
    db.reset();
    EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
}

} // namespace
