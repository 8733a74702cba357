#include "data/db/database_error.h"
#include "data/db/link_lost.h"
#include "domain/app_exception.h"
#include "data/db/write_batch.h"
#include "data/device/device_store.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "lan/link_relay.h"
#include "lan/relinkable_transport.h"
#include "lan/remote_executor.h"
#include "remote_link.h"
#include "support/fake_clock.h"
#include "support/job_gate.h"
#include "support/logged_warnings.h"
#include "support/temp_database.h"
#include "support/wait_for.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <list>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// When the link ends.
enum class Cut {
    afterTheHostCommitted, // its answer on the way back
    beforeTheCommitWent, // the transaction open at the host, the commit not yet sent
    beforeTheNextStatement, // as beforeTheCommitWent, and the body then runs one more statement
};

// What the client's transaction then tells.
enum class Told { committed, notStored, notKnown };

struct LostAnswerCase
{
    const char *name;
    bool writtenFormsOnly; // a host of an earlier release
    Cut cut;
    Told told;
};

void PrintTo(const LostAnswerCase &c, std::ostream *out)
{
    *out << c.name;
}

// A client's one database over links that come and go, as a paired tablet's is: each link
// passes through a relay that delays what the host sends, and a link the relay resets is
// followed by a new one to the same host.
class RelinkingClient
{
protected:
    explicit RelinkingClient(bool writtenFormsOnly)
        : writtenFormsOnly_(writtenFormsOnly)
    {
        if (writtenFormsOnly)
            server.speakWrittenFormsOnly();
        host->execute(u"CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, body TEXT)"_s);
        db = std::make_unique<AppDatabase>(std::make_unique<RemoteExecutor>(transport));
        linkAgain();
        runOnWorker(*db, context, [this] { db->ensureOpen(); });
    }

    // A new link to the host, through a relay of its own, carries the client's requests.
    void linkAgain()
    {
        const auto route = [this](quint16 port) {
            relays.push_back(std::make_unique<LinkRelay>(port));
            relays.back()->setDelayToClient(300ms);
            return relays.back()->port();
        };
        links.push_back(connectTo(*serving, u"Tablet"_s, SocketPair::open(route)));
        transport->link(links.back()->transport());
    }

    // Ends the link as a dropped Wi-Fi does, what the host sent still held; once the client
    // sees it ended, links again (to a host started anew on the same file, when `restartHost`).
    void cutAndLinkAgain(bool restartHost = false)
    {
        cut();
        if (restartHost)
            restartTheHost();
        linkAgain();
    }
    // Ends the link; the client links again only when told.
    void cut()
    {
        relays.back()->holdAnswers();
        relays.back()->resetLinks();
        RemoteClient *lost = links.back().get();
        ASSERT_TRUE(waitFor([lost] { return lost->isClosed(); }));
        transport->unlink();
    }
    // Nothing of the first host's memory reaches the second: only the shop's file.
    void restartTheHost()
    {
        restarted.push_back(std::make_unique<RemoteServer>(host.db()));
        if (writtenFormsOnly_)
            restarted.back()->speakWrittenFormsOnly();
        serving = restarted.back().get();
    }

    // Runs `job` on the client's worker, as a screen's job runs; `ended` once it answered.
    void start(std::function<qint64()> job)
    {
        db->run(
            std::move(job), &context, [this](qint64 v) { value = v, ended = true; },
            [this](std::exception_ptr e) { failure = e, ended = true; });
    }
    QString failureText() const
    {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
    // What the job started ended with is `told`; when stored, its value is the id of the first
    // note above `before`.
    void expectTold(Told told, qint64 before)
    {
        switch (told) {
        case Told::committed:
            ASSERT_TRUE(value) << failureText().toStdString();
            EXPECT_EQ(*value,
                std::get<qint64>(host->select(u"SELECT MIN(id) FROM notes WHERE id > ?"_s, {before})
                        .rows.at(0)
                        .at(0)));
            break;
        case Told::notStored:
            EXPECT_FALSE(value);
            EXPECT_FALSE(failureIs<LinkLost>(failure)) << "the host told, so it is known";
            EXPECT_EQ(failureText().toStdString(), RemoteExecutor::notStoredText().toStdString());
            break;
        case Told::notKnown:
            EXPECT_FALSE(value);
            EXPECT_TRUE(failureIs<LinkLost>(failure));
            EXPECT_EQ(failureText().toStdString(), RemoteExecutor::notKnownText().toStdString());
            break;
        }
    }
    std::optional<qint64> value;
    std::exception_ptr failure;
    bool ended = false;

    // Read on the host's worker, where it waits for a client's transaction to end: this
    // thread serves the host meanwhile.
    qint64 notesOnHost()
    {
        std::optional<qint64> count;
        host->run([&db = host.db()] { return countOn(db, u"SELECT COUNT(*) FROM notes"_s); },
            &context, [&](qint64 n) { count = n; }, [&](std::exception_ptr) { count = -1; });
        EXPECT_TRUE(waitFor([&] { return count.has_value(); }, 20000));
        return count.value_or(-1);
    }

    bool writtenFormsOnly_;
    TempDatabase host;
    RemoteServer server {host.db()};
    std::list<std::unique_ptr<RemoteServer>> restarted;
    RemoteServer *serving = &server;
    std::shared_ptr<RelinkableTransport> transport = std::make_shared<RelinkableTransport>();
    std::unique_ptr<AppDatabase> db;
    std::list<std::unique_ptr<LinkRelay>> relays;
    std::list<std::unique_ptr<RemoteClient>> links;
    QObject context;
};

// The client's transaction writes a row whose id it reads only once committed; the link ends
// at `cut`.
class LostCommitAnswer : public testing::TestWithParam<LostAnswerCase>, protected RelinkingClient
{
protected:
    LostCommitAnswer()
        : RelinkingClient(GetParam().writtenFormsOnly)
    { }
};

TEST_P(LostCommitAnswer, TheTransactionTellsWhatTheHostStored)
{
    const LostAnswerCase &c = GetParam();
    // What the job waits on is its own, whenever the test ends.
    auto written = std::make_shared<std::promise<void>>();
    const JobGate goOn;
    start([this, written, wait = goOn.waiter(), cut = c.cut] {
        std::optional<WriteAnswer> later;
        db->transaction([&] {
            later = db->write(u"INSERT INTO notes (body) VALUES (?)"_s, {u"một"_s},
                AppDatabase::Answer::newId, {});
            if (cut != Cut::afterTheHostCommitted) {
                written->set_value();
                wait();
            }
            if (cut == Cut::beforeTheNextStatement)
                db->execute(u"UPDATE notes SET body = body"_s);
        });
        return later->value();
    });

    if (c.cut == Cut::afterTheHostCommitted) {
        // A read on this thread waits for the client's transaction to end at the host.
        ASSERT_TRUE(waitFor([&] { return notesOnHost() == 1; }, 20000));
        cutAndLinkAgain();
    } else {
        auto writtenFuture = written->get_future();
        ASSERT_TRUE(waitFor([&] {
            return writtenFuture.wait_for(0s) == std::future_status::ready
                && server.activeExecutors().size() == 1;
        }));
        cutAndLinkAgain();
        goOn.open();
    }
    ASSERT_TRUE(waitFor([&] { return ended; }, 40000));
    expectTold(c.told, 0);
    if (c.told == Told::notStored) {
        EXPECT_EQ(notesOnHost(), 0);
    }

    // The database goes on over the new link.
    runOnWorker(
        *db, context, [this] { db->execute(u"INSERT INTO notes (body) VALUES ('sau')"_s); });
    EXPECT_EQ(notesOnHost(), c.told == Told::committed || c.told == Told::notKnown ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostCommitAnswer,
    testing::Values(
        LostAnswerCase {"storedThenCut", false, Cut::afterTheHostCommitted, Told::committed},
        LostAnswerCase {"cutBeforeTheCommit", false, Cut::beforeTheCommitWent, Told::notStored},
        LostAnswerCase {
            "cutBeforeAStatementInside", false, Cut::beforeTheNextStatement, Told::notStored},
        LostAnswerCase {
            "earlierReleaseStoredThenCut", true, Cut::afterTheHostCommitted, Told::notKnown}),
    [](const testing::TestParamInfo<LostAnswerCase> &info) {
        return std::string(info.param.name);
    });

} // namespace


namespace {

// A change whose answer the link lost after the host stored it, and what the client then tells.
struct LostChangeCase
{
    const char *name;
    bool writtenFormsOnly; // a host of an earlier release
    bool restartHost; // the host starts anew on its file before the client links again
    // The change, on the client's worker: the id of the note it wrote.
    qint64 (*change)(AppDatabase &);
    Told told;
};

void PrintTo(const LostChangeCase &c, std::ostream *out)
{
    *out << c.name;
}

qint64 noteAlone(AppDatabase &db)
{
    return db.write(u"INSERT INTO notes (body) VALUES (?)"_s, {u"mang đi"_s},
                 AppDatabase::Answer::newId, {})
        .value();
}

qint64 noteInATransaction(AppDatabase &db)
{
    std::optional<WriteAnswer> later;
    db.transaction([&] {
        later = db.write(u"INSERT INTO notes (body) VALUES (?)"_s, {u"một"_s},
            AppDatabase::Answer::newId, {});
    });
    return later->value();
}

// As a payment writes: its own row, and a part that goes all or none.
qint64 noteWithAPartAllOrNone(AppDatabase &db)
{
    std::optional<WriteAnswer> later;
    db.transaction([&] {
        later = db.write(u"INSERT INTO notes (body) VALUES (?)"_s, {u"thanh toán"_s},
            AppDatabase::Answer::newId, {});
        WriteBatch part;
        part.add({u"INSERT INTO notes (body) VALUES (?)"_s, {u"kho"_s}},
            {u"notes"_s, std::nullopt});
        db.writeBatchOrNone(part);
    });
    return later->value();
}

class LostChange : public testing::TestWithParam<LostChangeCase>, protected RelinkingClient
{
protected:
    LostChange()
        : RelinkingClient(GetParam().writtenFormsOnly)
    { }
};

// Every change the host stored before the link lost its answer is told as stored, with the id
// the host gave it, also by a host restarted since; what nobody can know is told as not known.
// What the log says of the writes is the truth.
TEST_P(LostChange, IsToldAsTheHostStoredIt)
{
    const LostChangeCase &c = GetParam();
    const qint64 before = notesOnHost();
    const QString warnings = warningsDuring([&] {
        start([this, change = c.change] { return change(*db); });
        // A read on this thread waits for the client's change to end at the host.
        ASSERT_TRUE(waitFor([&] { return notesOnHost() > before; }, 20000));
        cutAndLinkAgain(c.restartHost);
        ASSERT_TRUE(waitFor([&] { return ended; }, 40000));
    });
    const qint64 stored = notesOnHost();
    expectTold(c.told, before);
    EXPECT_FALSE(warnings.contains(u"none was kept"_s)) << warnings.toStdString();

    // The database goes on over the new link, and nothing was stored twice.
    runOnWorker(*db, context, [this] { db->execute(u"INSERT INTO notes (body) VALUES ('sau')"_s); });
    EXPECT_EQ(notesOnHost(), stored + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostChange,
    testing::Values(LostChangeCase {"aWriteAlone", false, false, noteAlone, Told::committed},
        LostChangeCase {"aWriteAloneToAnEarlierRelease", true, false, noteAlone, Told::notKnown},
        LostChangeCase {"aPartAllOrNone", false, false, noteWithAPartAllOrNone, Told::committed},
        LostChangeCase {"aWriteAloneThenTheHostRestarted", false, true, noteAlone,
            Told::committed},
        LostChangeCase {"aTransactionThenTheHostRestarted", false, true, noteInATransaction,
            Told::committed}),
    [](const testing::TestParamInfo<LostChangeCase> &info) {
        return std::string(info.param.name);
    });

// An update alone that the host stored, its answer lost: a caller that reads how many rows it
// changed is told that this is not known, never a count made up; one that does not read it is
// told nothing went wrong, since nothing did.
class AnUpdateAloneWhoseAnswerWasLost : public testing::TestWithParam<bool>, protected RelinkingClient
{
protected:
    AnUpdateAloneWhoseAnswerWasLost()
        : RelinkingClient(false)
    { }
    qint64 notesReading(const QString &body)
    {
        std::optional<qint64> count;
        host->run(
            [&db = host.db(), body] {
                return db.select(u"SELECT COUNT(*) FROM notes WHERE body = ?"_s, {body})
                    .rows.value(0)
                    .value(0);
            },
            &context, [&](const SqlValue &n) { count = std::get<qint64>(n); },
            [&](std::exception_ptr) { count = -1; });
        EXPECT_TRUE(waitFor([&] { return count.has_value(); }, 20000));
        return count.value_or(-1);
    }
};

TEST_P(AnUpdateAloneWhoseAnswerWasLost, TellsItsCountAsNotKnownOnlyToWhoReadsIt)
{
    const bool countRead = GetParam();
    runOnWorker(*db, context, [this] {
        db->execute(u"INSERT INTO notes (body) VALUES ('một'), ('một')"_s);
    });
    start([this, countRead] {
        const QString sql = u"UPDATE notes SET body = 'hai' WHERE body = 'một'"_s;
        if (countRead)
            return db->updateReturningCount(sql, {}, {});
        db->write(sql, {}, AppDatabase::Answer::changedRows, {});
        return qint64(-1);
    });
    ASSERT_TRUE(waitFor([&] { return notesReading(u"hai"_s) == 2; }, 20000));
    cutAndLinkAgain();
    ASSERT_TRUE(waitFor([&] { return ended; }, 40000));
    if (countRead) {
        EXPECT_FALSE(value);
        EXPECT_TRUE(failureIs<ChangedCountNotKnown>(failure)) << failureText().toStdString();
    } else {
        EXPECT_EQ(value, qint64(-1)) << failureText().toStdString();
    }
    EXPECT_EQ(notesReading(u"hai"_s), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnUpdateAloneWhoseAnswerWasLost, testing::Bool(),
    [](const testing::TestParamInfo<bool> &info) {
        return info.param ? std::string("itsCountRead") : std::string("itsCountNotRead");
    });

// A read that met the gap between a lost link and the next waits for the next and answers;
// only a change ever tells of a lost link.
class ReadAcrossALostLink : public testing::TestWithParam<int>, protected RelinkingClient
{
protected:
    ReadAcrossALostLink()
        : RelinkingClient(false)
    { }
};

TEST_P(ReadAcrossALostLink, WaitsForTheNextLinkAndAnswers)
{
    const int reads = GetParam();
    host->execute(u"INSERT INTO notes (body) VALUES ('đã có')"_s);
    relays.back()->holdAnswers();
    start([this, reads] {
        QList<SqlStatement> asked(reads, {u"SELECT COUNT(*) FROM notes"_s, {}});
        qint64 total = 0;
        for (const SqlResult &r : db->selectTogether(asked))
            total += std::get<qint64>(r.rows.at(0).at(0));
        return total;
    });
    // The host answered; the answer is held in the relay when the link ends.
    ASSERT_TRUE(waitFor([&] { return relays.back()->heldBytes() > 0; }));
    cutAndLinkAgain();
    ASSERT_TRUE(waitFor([&] { return ended; }, 40000));
    ASSERT_TRUE(value) << failureText().toStdString();
    EXPECT_EQ(*value, reads);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAcrossALostLink, testing::Values(1, 3),
    [](const testing::TestParamInfo<int> &info) {
        return info.param == 1 ? std::string("oneSelect") : std::string("selectsTogether");
    });

} // namespace

namespace {

// A commit whose answer went with a host gone for longer than a lost answer is waited for is
// told as not known; once a host is back on the same file, restarted, what became of it is
// asked again and told (once), or stays not known with a host that cannot tell.
class UnknownUntilTheHostIsBack : public testing::TestWithParam<bool>, protected RelinkingClient
{
protected:
    UnknownUntilTheHostIsBack()
        : RelinkingClient(GetParam())
    { }
};

TEST_P(UnknownUntilTheHostIsBack, IsSettledFromWhatTheHostKept)
{
    const bool earlierRelease = GetParam();
    start([this] { return noteInATransaction(*db); });
    ASSERT_TRUE(waitFor([&] { return notesOnHost() == 1; }, 20000));
    cut();
    ASSERT_TRUE(waitFor([&] { return ended; }, 60000));
    ASSERT_FALSE(value);
    EXPECT_EQ(failureText().toStdString(), RemoteExecutor::notKnownText().toStdString());

    restartTheHost();
    linkAgain();
    const auto settle = [this] {
        return runOnWorker(*db, context, [this] { return db->settleUnknownChange(); });
    };
    const std::optional<UnknownChange> settled = settle();
    ASSERT_TRUE(settled) << "no change waits to be settled";
    if (earlierRelease) {
        EXPECT_EQ(settled->kind, UnknownChange::Kind::notKnown);
        return;
    }
    ASSERT_EQ(settled->kind, UnknownChange::Kind::stored);
    EXPECT_EQ(settled->insertIds.value(0),
        std::get<qint64>(host->select(u"SELECT id FROM notes"_s).rows.at(0).at(0)));
    EXPECT_FALSE(settle()) << "settled once, it is not told again";
}

INSTANTIATE_TEST_SUITE_P(Hosts, UnknownUntilTheHostIsBack, testing::Bool(),
    [](const testing::TestParamInfo<bool> &info) {
        return info.param ? std::string("anEarlierRelease") : std::string("thisRelease");
    });

} // namespace

namespace {

// How an order was opened whose answer went with the host.
enum class Opening { tap, takeAway, table };

struct UnknownOpeningCase
{
    const char *name;
    bool earlierRelease; // the host cannot tell what became of a change
    Opening opening;
    // Orders the host opens in the same second, as another person, and as this person on
    // another machine, with the same line.
    bool anotherPersonsOrder;
    bool anotherOfThisPerson;
};

void PrintTo(const UnknownOpeningCase &c, std::ostream *out)
{
    *out << c.name;
}

// An opening told as not known waits in the machine's own settings: the tablet's program
// started anew (a new database and order store on the same settings file) meets it at its next
// opening of the same kind, once the host is back, restarted. The order it made is chosen,
// nothing opened, when the host tells it or, where it cannot, when the order is the one of this
// person's opened then (with the tap's line); another person's order is never taken for it,
// and where two could be, the person is asked (OpeningNotKnownException) and may open another.
class AnOpeningNotKnown : public testing::TestWithParam<UnknownOpeningCase>, protected RelinkingClient
{
protected:
    AnOpeningNotKnown()
        : RelinkingClient(GetParam().earlierRelease)
    {
        for (const Actor &person : {seller, other, owner})
            insertStaffRow(host.db(), person, clock.now());
        MenuRepository menu(StoreContext(host.db(), clock.clock(), [this] { return owner; }));
        latte.categoryId = menu.addCategory(u"Cà phê máy"_s);
        latte.id = menu.addProduct(latte.categoryId, u"Latte"_s, 45000);
        latte.name = u"Latte"_s;
        latte.priceVnd = 45000;
        tableId = menu.addTable(u"Bàn 1"_s);
        device = DeviceStore::open(settings.path());
    }

    // A tablet's program: its database over the relinking transport, its order store.
    qint64 open(OrderRepository &orders, EarlierOpening earlier = EarlierOpening::settleFirst)
    {
        switch (GetParam().opening) {
        case Opening::tap:
            return orders.openTakeawayWith(latte, std::nullopt, earlier);
        case Opening::takeAway:
            return orders.createOrder({}, earlier);
        case Opening::table:
            return orders.createOrder({.tableId = tableId}, earlier);
        }
        return 0;
    }
    // The program started anew on the same settings: nothing of the first run's memory.
    void restartTheTablet()
    {
        db.reset();
        transport = std::make_shared<RelinkableTransport>();
        db = std::make_unique<AppDatabase>(std::make_unique<RemoteExecutor>(transport));
        device.reset(); // its writes end first
        device = DeviceStore::open(settings.path());
    }
    // The host's own order opened now by `person`, holding the latte.
    void hostOpens(const Actor &person)
    {
        runOnWorker(host.db(), context, [&] {
            OrderRepository orders(
                StoreContext(host.db(), clock.clock(), [person] { return person; }));
            return orders.openTakeawayWith(latte, std::nullopt);
        });
    }
    // Read on the host's worker: this thread serves the host meanwhile.
    qint64 onHost(const QString &sql)
    {
        return runOnWorker(host.db(), context, [&] { return countOn(host.db(), sql); });
    }

    FakeClock clock;
    const Actor seller {3, u"Lan"_s, StaffRole::cashier};
    const Actor other {4, u"Minh"_s, StaffRole::cashier};
    const Actor owner {5, u"Chủ quán"_s, StaffRole::owner};
    Product latte;
    qint64 tableId = 0;
    QTemporaryDir settings;
    std::shared_ptr<DeviceStore> device;
};

TEST_P(AnOpeningNotKnown, IsChosenAfterBothRestartsOrAskedAbout)
{
    const UnknownOpeningCase &c = GetParam();
    const ActorFn signedIn = [this] { return std::optional<Actor>(seller); };
    {
        OrderRepository orders(StoreContext(*db, clock.clock(), signedIn), device.get());
        start([&] { return open(orders); });
        ASSERT_TRUE(waitFor([&] { return onHost(u"SELECT COUNT(*) FROM orders"_s) == 1; }, 20000));
        cut();
        ASSERT_TRUE(waitFor([&] { return ended; }, 60000));
        ASSERT_TRUE(failureIs<LinkLost>(failure)) << failureText().toStdString();
    }
    const qint64 opened = onHost(u"SELECT MAX(id) FROM orders"_s);
    if (c.anotherPersonsOrder)
        hostOpens(other);
    if (c.anotherOfThisPerson)
        hostOpens(seller);
    const qint64 before = onHost(u"SELECT COUNT(*) FROM orders"_s);

    restartTheTablet();
    restartTheHost();
    linkAgain();
    OrderRepository orders(StoreContext(*db, clock.clock(), signedIn), device.get());
    value.reset();
    failure = nullptr;
    ended = false;
    start([&] { return open(orders); });
    ASSERT_TRUE(waitFor([&] { return ended; }, 60000));
    if (c.anotherOfThisPerson && c.earlierRelease) {
        EXPECT_TRUE(failureIs<OpeningNotKnownException>(failure)) << failureText().toStdString();
        EXPECT_EQ(onHost(u"SELECT COUNT(*) FROM orders"_s), before);
        // The person chose to open another: one more, and nothing waits any longer.
        const qint64 another
            = runOnWorker(*db, context, [&] { return open(orders, EarlierOpening::setAside); });
        EXPECT_EQ(onHost(u"SELECT COUNT(*) FROM orders"_s), before + 1);
        EXPECT_GT(another, opened);
        EXPECT_FALSE(device->get(UnknownOpenings::deviceKey));
        return;
    }
    ASSERT_TRUE(value) << failureText().toStdString();
    EXPECT_EQ(*value, opened) << "another order was opened or chosen";
    EXPECT_EQ(onHost(u"SELECT COUNT(*) FROM orders"_s), before);
    EXPECT_EQ(onHost(u"SELECT COALESCE(SUM(quantity), 0) FROM order_items WHERE order_id = "_s
                  + QString::number(opened)),
        c.opening == Opening::tap ? 1 : 0)
        << "the tap that settled it added to it";
    EXPECT_FALSE(device->get(UnknownOpenings::deviceKey)) << "settled, it is forgotten";
    if (c.opening == Opening::table)
        return; // the table has its open order
    // The next opening opens.
    const qint64 next = runOnWorker(*db, context, [&] { return open(orders); });
    EXPECT_GT(next, opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnOpeningNotKnown,
    testing::Values(UnknownOpeningCase {"aTap", false, Opening::tap, true, true},
        UnknownOpeningCase {"aTakeAway", false, Opening::takeAway, false, false},
        UnknownOpeningCase {"aTapToAnEarlierRelease", true, Opening::tap, true, false},
        UnknownOpeningCase {"aTakeAwayToAnEarlierRelease", true, Opening::takeAway, true, false},
        UnknownOpeningCase {"twoLikeItToAnEarlierRelease", true, Opening::tap, true, true},
        UnknownOpeningCase {"aTable", false, Opening::table, true, false},
        UnknownOpeningCase {"aTableToAnEarlierRelease", true, Opening::table, true, false}),
    [](const testing::TestParamInfo<UnknownOpeningCase> &info) { return info.param.name; });

} // namespace
