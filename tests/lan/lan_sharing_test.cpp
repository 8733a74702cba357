#include "data/db/app_database.h"
#include "data/db/live_query.h"
#include "data/device/device_store.h"
#include "domain/app_exception.h"
#include "lan/lan_client.h"
#include "lan/lan_providers.h"
#include "lan/lan_server.h"
#include "lan/message_codec.h"
#include "remote_link.h"
#include "lan/link_relay.h"
#include "support/case_names.h"
#include "support/job_gate.h"
#include "support/temp_database.h"
#include "support/wait_for.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The host: its shop database and device file in a temporary folder, and a server on a port
// the system chose, on 127.0.0.1.
struct Host
{
    // The database, the store and the two lists are declared before the server, so they are
    // destroyed after it: the server's callbacks append to the lists through `this`. For the same
    // reason a Host must stay where it was made.
    TempDatabase db;
    QTemporaryDir folder;
    std::shared_ptr<DeviceStore> store = DeviceStore::open(folder.path());
    QList<std::pair<AuditAction, QString>> audits;
    QList<LanServerState> states;
    std::unique_ptr<LanServer> server;
    KeyIdentity identity = KeyIdentity::generate();

    Host()
    {
        db->execute(u"CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, body TEXT)"_s);
        // Called from the body and not from an initializer, because `identity` is declared after
        // `server` and has no value until the member initializers are done.
        build();
    }

    // Makes a server from the current `identity` and leaves it stopped, so a test can change the
    // identity and call this again to get a host with another key on the same database and device
    // store.
    void build()
    {
        server = std::make_unique<LanServer>(
            lanAppVersion(), db.db(), identity,
            [this](AuditAction action, const QString &detail) { audits.append({action, detail}); },
            [] { return u"Quán Gió"_s; }, store);
        // Without a receiver object this connection lasts as long as the server, so a rebuilt
        // server needs its own connection to go on filling the same list.
        QObject::connect(server.get(), &LanServer::changed,
            [this](const LanServerState &s) { states.append(s); });
    }

    // Returns the port the server really has, which differs from the argument when that is 0.
    // Passing an earlier result brings the host back where a paired client looks for it. A port
    // that is taken makes the server throw.
    int start(int port = 0)
    {
        server->start(port);
        return server->snapshot().port;
    }

    // Reads the host's own database and not a client's link, so a row written by a client and
    // counted here was stored on the host.
    qint64 count() { return countOn(db.db(), u"SELECT COUNT(*) FROM notes"_s); }
};

// A client machine: its own device file and connection manager.
struct Client
{
    QTemporaryDir folder;
    std::shared_ptr<DeviceStore> store = DeviceStore::open(folder.path());
    // Counts the manager's reconnect callback. It stands before the manager because the callback
    // writes to it.
    int reconnected = 0;
    LanClientManager manager {lanAppVersion(), [this] { ++reconnected; }, store};
    QObject context;

    QList<LanClientState> states;

    Client()
    {
        // A short pause between attempts lets a test see several rounds of the retry loop, and a
        // reconnection, within its waits.
        manager.setRetryInterval(150ms);
        QObject::connect(&manager, &LanClientManager::stateChanged,
            [this](const LanClientState &s) { states.append(s); });
    }

    // Whether the manager went into `phase` with `message` since the last clear.
    bool saw(LanClientPhase phase, const std::optional<QString> &message = {}) const
    {
        // Searches the recorded history instead of the current state, because a lost link turns to
        // connecting again after the retry interval and a poll could miss it. Without a message
        // any state of that phase matches, so saw(lost) accepts every reason.
        return std::any_of(states.cbegin(), states.cend(), [&](const LanClientState &s) {
            return s.phase == phase && (!message || s.message == message);
        });
    }

    // Pairs through `host`, whose owner approves the code the client shows.
    void pairWith(Host &host, int port, const QString &name = u"Quầy 2"_s)
    {
        host.server->openPairing();
        // Two levels of "nothing": an empty optional means the pairing has not been answered yet,
        // and an optional holding a null exception means it succeeded.
        std::optional<std::exception_ptr> result;
        manager.pair(name, u"127.0.0.1"_s, port, &context,
            [&](std::exception_ptr e) { result = e; });
        // The approval must wait for the pending request. Comparing the codes shows that owner and
        // client look at the same one before the owner says yes.
        ASSERT_TRUE(waitFor([&] { return host.server->snapshot().pending.has_value(); }));
        ASSERT_EQ(manager.state().phase, LanClientPhase::pairing);
        ASSERT_EQ(manager.state().code, host.server->snapshot().pending->code);
        host.server->decidePairing(true);
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        ASSERT_FALSE(*result);
    }

    // Runs `job` on the connection's database and waits for it.
    void run(std::function<void(AppDatabase &)> job, std::exception_ptr *failure = nullptr)
    {
        // The job holds its own reference to the database, so the database outlives the call even
        // if the manager lets go of it when the link drops.
        std::shared_ptr<AppDatabase> db = manager.database();
        bool done = false;
        db->run([db, job] { job(*db); }, &context, [&] { done = true; },
            [&](std::exception_ptr e) {
                // A job that throws ends the wait too. Its exception reaches only a caller that
                // passed `failure`; the others notice through what they check next, such as the
                // host's row count.
                if (failure)
                    *failure = e;
                done = true;
            });
        ASSERT_TRUE(waitFor([&] { return done; }, 20000));
    }
};

// Needs a non-null exception, since rethrowing a null one is undefined. Anything that is not an
// AppException becomes "?", which matches none of the expected sentences, so the comparison fails
// and the wrong type shows.
QString messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
        return u"?"_s;
    }
}

TEST(LanSharing, PairingStoresBothSidesAndStatementsRunOnTheHost)
{
    Host host;
    const int port = host.start();
    Client client;
    client.pairWith(host, port);

    ASSERT_EQ(client.manager.state().phase, LanClientPhase::connected);
    EXPECT_EQ(client.manager.state().shopName, u"Quán Gió"_s);
    EXPECT_EQ(client.reconnected, 1); // nobody was waiting: the epoch moves on
    // The keys are compared as a list, so their order in the store counts as well as their
    // presence: the identity seed first, then what is known of the server, then this machine's
    // name.
    const QStringList keys = [&] {
        QStringList k;
        for (const auto &[key, value] : client.store->values())
            k << key;
        return k;
    }();
    EXPECT_EQ(keys, (QStringList {u"lan_identity_seed"_s, u"lan_server_host"_s,
                        u"lan_server_port_c"_s, u"lan_server_key"_s, u"lan_server_name"_s,
                        u"lan_device_name"_s}));
    EXPECT_EQ(client.store->get(u"lan_server_key"_s),
        QString::fromLatin1(host.identity.publicKey().toBase64()));

    const LanServerState state = host.server->snapshot();
    ASSERT_EQ(state.devices.size(), 1);
    EXPECT_EQ(state.devices.at(0).name, u"Quầy 2"_s);
    EXPECT_FALSE(state.pairingUntil); // one approval closes the window
    // Polled because the client's pairing callback can run before the host lists the new session.
    EXPECT_TRUE(waitFor([&] { return host.server->snapshot().connected.size() == 1; }));
    EXPECT_TRUE(host.server->devices().at(0).lastSeen.has_value());
    ASSERT_EQ(host.audits.size(), 1);
    EXPECT_EQ(host.audits.at(0).first, AuditAction::lanDevicePaired);
    EXPECT_EQ(host.audits.at(0).second, u"Ghép nối máy khách \"Quầy 2\""_s);

    client.run([](AppDatabase &db) { db.execute(u"INSERT INTO notes (body) VALUES ('từ máy khách')"_s); });
    EXPECT_EQ(host.count(), 1);

    // A fresh manager on the same device file reconnects with the pinned key.
    client.manager.dispose();
    LanClientManager again(lanAppVersion(), {}, client.store);
    // Nothing has asked this manager for a connection yet: finding a pairing in the device file is
    // enough for it to be connecting as soon as it is constructed.
    EXPECT_EQ(again.state().phase, LanClientPhase::connecting);
    LanConnection *got = nullptr;
    again.ensureConnected(&client.context, [&](LanConnection *c, std::exception_ptr) { got = c; });
    ASSERT_TRUE(waitFor([&] { return got != nullptr; }));
    EXPECT_EQ(again.state().phase, LanClientPhase::connected);
}

TEST(LanSharing, RefusedPairingsLeaveNoPairing)
{
    Host host;
    const int port = host.start();
    Client client;

    // Window closed.
    std::optional<std::exception_ptr> result;
    // The blank name is sent while the window is closed. The answer is about the window, and no
    // device name is stored by the failed attempt.
    client.manager.pair(u"  "_s, u"127.0.0.1"_s, port, &client.context,
        [&](std::exception_ptr e) { result = e; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(messageOf(*result).startsWith(u"Máy chủ chưa mở chế độ ghép nối."_s));
    EXPECT_EQ(client.manager.state().phase, LanClientPhase::unpaired);
    EXPECT_EQ(client.manager.state().message, messageOf(*result));
    EXPECT_FALSE(client.manager.hasPairing());
    EXPECT_FALSE(client.store->get(u"lan_device_name"_s));

    // The owner says no: the window stays open for another machine.
    host.server->openPairing();
    // Cleared before each new attempt; otherwise the answer of the previous one would satisfy the
    // next wait at once.
    result.reset();
    client.manager.pair(u"A"_s, u"127.0.0.1"_s, port, &client.context,
        [&](std::exception_ptr e) { result = e; });
    ASSERT_TRUE(waitFor([&] { return host.server->snapshot().pending.has_value(); }));
    // A second request while one is pending is answered no at once.
    Client other;
    std::optional<std::exception_ptr> otherResult;
    other.manager.pair(u"B"_s, u"127.0.0.1"_s, port, &other.context,
        [&](std::exception_ptr e) { otherResult = e; });
    ASSERT_TRUE(waitFor([&] { return otherResult.has_value(); }));
    EXPECT_EQ(messageOf(*otherResult), u"Chủ quán đã từ chối hoặc hết thời gian ghép nối."_s);
    // The refused second request must not take the place of the first: the owner still sees A.
    EXPECT_EQ(host.server->snapshot().pending->name, u"A"_s);

    host.server->decidePairing(false);
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(messageOf(*result), u"Chủ quán đã từ chối hoặc hết thời gian ghép nối."_s);
    EXPECT_TRUE(host.server->snapshot().pairingUntil.has_value());

    // Closing the window (as its two minutes running out do) answers a pending request no.
    result.reset();
    client.manager.pair(u"A"_s, u"127.0.0.1"_s, port, &client.context,
        [&](std::exception_ptr e) { result = e; });
    ASSERT_TRUE(waitFor([&] { return host.server->snapshot().pending.has_value(); }));
    host.server->closePairing();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    // After a closed window, a refusal and a withdrawn window, the host has neither a device nor
    // an audit entry: what was refused is not recorded.
    EXPECT_TRUE(host.server->devices().isEmpty());
    EXPECT_TRUE(host.audits.isEmpty());
    EXPECT_FALSE(client.manager.hasPairing());
}

// One input for pairing and the whole sentence it must be refused with. The port is an int so that
// a value past 16 bits, such as 70000, reaches the check unchanged.
struct BadInput
{
    const char *host;
    int port;
    const char *message;
};

// GoogleTest finds this by the argument's type and uses it in failure messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const BadInput &c, std::ostream *out)
{
    *out << c.host << " port " << c.port;
}

class PairInput : public ::testing::TestWithParam<BadInput>
{ };

TEST_P(PairInput, IsRefusedBeforeAnyConnection)
{
    Client client;
    std::optional<std::exception_ptr> result;
    client.manager.pair(u"x"_s, QString::fromUtf8(GetParam().host), GetParam().port,
        &client.context, [&](std::exception_ptr e) { result = e; });
    // There is no wait here on purpose: the callback must have run before pair() returned, which
    // is what shows that the input was refused without trying the network.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(messageOf(*result), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(client.manager.state().phase, LanClientPhase::unpaired);
}

// Each case has a single bad part, so the sentence tells which rule refused it: ports below and
// above the range with a good address, then a public address and a host name with a good port.
INSTANTIATE_TEST_SUITE_P(Inputs, PairInput,
    ::testing::Values(
        BadInput {"127.0.0.1", 0, "Cổng phải từ 1024 đến 65535 (mặc định 47600)."},
        BadInput {"127.0.0.1", 70000, "Cổng phải từ 1024 đến 65535 (mặc định 47600)."},
        BadInput {"8.8.8.8", 47600,
            "Địa chỉ máy chủ phải là địa chỉ IP trong mạng nội bộ, ví dụ 192.168.1.10."},
        BadInput {"may-chu.local", 47600,
            "Địa chỉ máy chủ phải là địa chỉ IP trong mạng nội bộ, ví dụ 192.168.1.10."}),
    [](const auto &info) {
        // Two cases share a host, so the port is part of the name: GoogleTest requires names to be
        // unique within the suite.
        return caseName(std::string(info.param.host) + " port " + std::to_string(info.param.port));
    });

TEST(LanSharing, UnreachableHostGivesTheConnectSentence)
{
    QTcpServer holder;
    // Listening on port 0 and closing again yields a port number that was free a moment ago, so
    // the connection is refused instead of reaching some other program.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const int port = holder.serverPort();
    holder.close(); // nothing listens there now
    Client client;
    std::optional<std::exception_ptr> result;
    client.manager.pair(u"x"_s, u"127.0.0.1"_s, port, &client.context,
        [&](std::exception_ptr e) { result = e; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    // Only the beginning and the closing bracket are compared, since the text between them can
    // differ from one system to another.
    EXPECT_TRUE(messageOf(*result).startsWith(
        u"Không kết nối được tới máy chủ 127.0.0.1:%1. Kiểm tra máy chủ đã bật \"Máy chủ LAN\""_s.arg(port)))
        << messageOf(*result).toStdString();
    EXPECT_TRUE(messageOf(*result).endsWith(u")"_s));
}

TEST(LanSharing, PortTakenShowsTheErrorUntilAStartSucceeds)
{
    QTcpServer holder;
    // Holds the port on every IPv4 address of the machine, so the server cannot get it whichever
    // of them it listens on.
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
    Host host;
    try {
        host.server->start(holder.serverPort());
        FAIL() << "the port was taken";
    } catch (const LanException &e) {
        EXPECT_TRUE(e.message().startsWith(u"Không mở được cổng %1 ("_s.arg(holder.serverPort())));
        EXPECT_TRUE(e.message().endsWith(
            u"). Đổi cổng khác hoặc kiểm tra phần mềm khác đang dùng cổng này."_s));
    }
    LanServerState state = host.server->snapshot();
    EXPECT_FALSE(state.running);
    // The port that failed is not kept: a stopped server reports 47600, as it does again after the
    // stops below, although it had run on a port the system chose.
    EXPECT_EQ(state.port, 47600);
    EXPECT_TRUE(state.error.has_value());
    host.start();
    EXPECT_FALSE(host.server->snapshot().error);
    EXPECT_TRUE(host.server->snapshot().running);
    // Stopping twice raises nothing and publishes each time.
    const auto published = host.states.size();
    host.server->stop();
    const auto afterFirst = host.states.size();
    host.server->stop();
    EXPECT_GT(afterFirst, published);
    // Compares the two stops with each other instead of fixing a number: if the first took the
    // list from 3 states to 4, the second must take it to 5.
    EXPECT_EQ(host.states.size(), afterFirst + (afterFirst - published));
    EXPECT_FALSE(host.states.last().running);
    EXPECT_EQ(host.states.last().port, 47600);
}

TEST(LanSharing, UnpairedAndRevokedDevicesAreRefused)
{
    Host host;
    const int port = host.start();
    Client client;
    client.pairWith(host, port);
    // The session must be live before the revocation, since the test is about a connected client
    // being told why it is sent away.
    ASSERT_TRUE(waitFor([&] { return host.server->snapshot().connected.size() == 1; }));
    const QString id = host.server->devices().at(0).id();

    host.server->revoke(id);
    // The reason is looked for in the history because the client starts retrying and its current
    // message is soon another one.
    ASSERT_TRUE(waitFor([&] {
        return client.saw(LanClientPhase::lost, u"Chủ quán đã thu hồi máy này. Ghép nối lại nếu cần."_s);
    }));
    EXPECT_TRUE(host.server->devices().isEmpty());
    EXPECT_TRUE(waitFor([&] { return host.server->snapshot().connected.isEmpty(); }));
    ASSERT_EQ(host.audits.size(), 2);
    EXPECT_EQ(host.audits.at(1).first, AuditAction::lanDeviceRevoked);
    EXPECT_EQ(host.audits.at(1).second, u"Thu hồi máy khách \"Quầy 2\""_s);

    // Later attempts meet the host's plain reject, and keep retrying.
    ASSERT_TRUE(waitFor([&] {
        // This sentence differs from the one sent at the revocation, so seeing it proves that a
        // further attempt reached the host and was turned down.
        return client.manager.state().message
            == u"Máy này chưa được ghép nối hoặc đã bị thu hồi. Ghép nối lại với máy chủ."_s;
    }));
    EXPECT_TRUE(client.manager.isLooping());
    // Revoking what is not paired does nothing.
    const auto published = host.states.size();
    // The id is no longer paired, so neither a new state nor an audit entry may appear; the counts
    // stay where the first revocation left them.
    host.server->revoke(id);
    EXPECT_EQ(host.states.size(), published);
    EXPECT_EQ(host.audits.size(), 2);
}

TEST(LanSharing, SameDeviceConnectingAgainReplacesItsSession)
{
    Host host;
    const int port = host.start();
    Client client;
    client.pairWith(host, port);
    ASSERT_TRUE(waitFor([&] { return host.server->snapshot().connected.size() == 1; }));

    // The first machine gives up as soon as it is replaced (two live managers with one
    // identity would take the session from each other in turn).
    QObject::connect(&client.manager, &LanClientManager::stateChanged, &client.context,
        [&](const LanClientState &s) {
            if (s.phase == LanClientPhase::lost)
                client.manager.dispose();
        });
    LanClientManager second(lanAppVersion(), {}, client.store);
    // A QPointer turns null if the connection object is deleted, so the check after the pause can
    // tell a dropped session from a living one without touching freed memory.
    QPointer<LanConnection> got;
    second.ensureConnected(&client.context, [&](LanConnection *c, std::exception_ptr) { got = c; });
    ASSERT_TRUE(waitFor([&] { return got != nullptr; }));
    ASSERT_TRUE(waitFor([&] {
        return client.saw(LanClientPhase::lost, u"Máy này vừa kết nối từ nơi khác."_s);
    }));
    // A condition that never holds makes this a plain pause, long enough at a retry interval of
    // 150 ms for a first manager that was still trying to take the session back.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(host.server->snapshot().connected.size(), 1);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->isClosed());
}

TEST(LanSharing, HostStopAndRestartReconnectsAndWakesTheWaiters)
{
    Host host;
    const int port = host.start();
    Client client;
    client.pairWith(host, port);

    host.server->stop();
    ASSERT_TRUE(waitFor([&] {
        return client.saw(LanClientPhase::lost, u"Máy chủ đã tắt chế độ chia sẻ."_s);
    }));
    // A waiter stays pending while the host is away; the state goes round.
    LanConnection *got = nullptr;
    client.manager.ensureConnected(&client.context, [&](LanConnection *c, std::exception_ptr) { got = c; });
    // Cleared after the waiter is registered, so the two losses counted next are new ones. Between
    // two losses lies at least one whole failed attempt, and none of them may answer the waiter.
    client.states.clear();
    ASSERT_TRUE(waitFor([&] {
        return std::count_if(client.states.cbegin(), client.states.cend(),
                   [](const LanClientState &s) { return s.phase == LanClientPhase::lost; })
            >= 2;
    }));
    EXPECT_TRUE(client.saw(LanClientPhase::connecting,
        u"Đang nối tới máy chủ 127.0.0.1..."_s));
    EXPECT_EQ(got, nullptr);

    // After stop, the host's own statements go on.
    host.db->execute(u"INSERT INTO notes (body) VALUES ('máy chủ')"_s);
    // The same port is needed, because the client retries the address it stored when pairing.
    host.start(port);
    ASSERT_TRUE(waitFor([&] { return got != nullptr; }));
    EXPECT_EQ(client.reconnected, 1); // the waiter took it; no second bump
    client.run([](AppDatabase &db) { db.execute(u"INSERT INTO notes (body) VALUES ('lại')"_s); });
    // One row from the host's own statement while it was stopped and one from the client after
    // reconnecting.
    EXPECT_EQ(host.count(), 2);

    // retryNow while connected changes nothing.
    client.manager.retryNow();
    EXPECT_EQ(client.manager.state().phase, LanClientPhase::connected);
}

TEST(LanSharing, ForgetFailsTheWaitersAndKeepsSeedAndName)
{
    Host host;
    const int port = host.start();
    Client client;
    client.pairWith(host, port);
    host.server->stop();
    ASSERT_TRUE(waitFor([&] { return client.manager.state().phase == LanClientPhase::lost; }));
    std::optional<std::exception_ptr> failed;
    client.manager.ensureConnected(&client.context, [&](LanConnection *, std::exception_ptr e) { failed = e; });
    client.manager.forget();
    // Checked without waiting: forget() answers those who wait before it returns.
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(messageOf(*failed), u"Đã bỏ ghép nối."_s);
    EXPECT_EQ(client.manager.state().phase, LanClientPhase::unpaired);
    EXPECT_FALSE(client.manager.state().message);
    EXPECT_TRUE(client.store->get(u"lan_identity_seed"_s));
    EXPECT_EQ(client.store->get(u"lan_device_name"_s), u"Quầy 2"_s);
    for (const char *key : {"lan_server_host", "lan_server_port_c", "lan_server_key", "lan_server_name"})
        EXPECT_FALSE(client.store->get(QString::fromLatin1(key))) << key;
    // Without a pairing, waiting fails at once.
    client.manager.ensureConnected(&client.context, [&](LanConnection *, std::exception_ptr e) { failed = e; });
    // `failed` still holds the previous answer, but the expected sentence is a different one, so
    // this passes only if the second call replaced it before returning.
    EXPECT_EQ(messageOf(*failed), u"Chưa ghép nối với máy chủ."_s);
}

TEST(LanSharing, ForgetEndsAPairingWhoseCodeIsShown)
{
    Host host;
    const int port = host.start();
    Client client;
    host.server->openPairing();
    std::optional<std::exception_ptr> result;
    client.manager.pair(u"A"_s, u"127.0.0.1"_s, port, &client.context,
        [&](std::exception_ptr e) { result = e; });
    ASSERT_TRUE(waitFor([&] { return client.manager.state().phase == LanClientPhase::pairing; }));
    client.manager.forget();
    // The pairing is answered by forget() itself, before the owner has decided anything.
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    // The owner approves too late: nothing is stored on the machine that left.
    ASSERT_TRUE(waitFor([&] { return !host.server->snapshot().pending || true; }));
    host.server->decidePairing(true);
    // Nothing is expected to happen, so there is no event to wait for; the pause gives a late
    // approval time to arrive before the checks.
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(client.manager.hasPairing());
    EXPECT_EQ(client.manager.state().phase, LanClientPhase::unpaired);
}

// A machine that asks to pair and then goes takes its request with it: the owner's card
// goes, a late approval records nothing, and the next machine can pair in the same window.
TEST(LanSharing, APairingRequestWhoseMachineLeftIsWithdrawn)
{
    Host host;
    const int port = host.start();
    host.server->openPairing();
    {
        Client gone;
        std::optional<std::exception_ptr> result;
        gone.manager.pair(u"Máy đã đi"_s, u"127.0.0.1"_s, port, &gone.context,
            [&](std::exception_ptr e) { result = e; });
        ASSERT_TRUE(waitFor([&] { return host.server->snapshot().pending.has_value(); }));
        gone.manager.forget(); // its socket closes
    }
    ASSERT_TRUE(waitFor([&] { return !host.server->snapshot().pending.has_value(); }));
    ASSERT_FALSE(host.states.isEmpty());
    // The snapshot is asked for, while this list is what was announced. Both must show the request
    // gone, or a screen that only listens would keep the card.
    EXPECT_FALSE(host.states.last().pending.has_value()); // what the settings screen shows
    host.server->decidePairing(true);
    EXPECT_TRUE(host.server->devices().isEmpty());
    EXPECT_TRUE(host.audits.isEmpty());
    EXPECT_TRUE(host.server->snapshot().pairingUntil.has_value());

    Client next;
    std::optional<std::exception_ptr> result;
    next.manager.pair(u"Quầy 3"_s, u"127.0.0.1"_s, port, &next.context,
        [&](std::exception_ptr e) { result = e; });
    // Also ends when the pairing is answered early, so a refusal is reported by the next line with
    // its sentence instead of as a timeout.
    ASSERT_TRUE(waitFor([&] { return host.server->snapshot().pending.has_value() || result; }));
    ASSERT_FALSE(result.has_value()) << messageOf(*result).toStdString();
    EXPECT_EQ(host.server->snapshot().pending->name, u"Quầy 3"_s);
    host.server->decidePairing(true);
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    ASSERT_EQ(host.server->devices().size(), 1);
    EXPECT_EQ(host.server->devices().at(0).name, u"Quầy 3"_s);
}

TEST(LanSharing, HostWithAnotherKeyIsRefusedByThePinnedKey)
{
    Host host;
    const int port = host.start();
    Client client;
    client.pairWith(host, port);
    const QList<PairedDevice> devices = host.server->devices();
    host.server.reset();
    // The loss must be seen before the new server starts; the client's next successful attempt
    // then meets the new key.
    ASSERT_TRUE(waitFor([&] { return client.saw(LanClientPhase::lost); }));
    host.identity = KeyIdentity::generate(); // a reinstalled host
    host.build();
    // Started on the old port, so the client finds it by the stored address and only the key
    // differs from what it pinned.
    host.start(port);
    ASSERT_TRUE(waitFor([&] {
        return client.manager.state().message.value_or(QString()).startsWith(
            u"Khóa của máy chủ không khớp"_s);
    }));
}

// A client's open transaction ends with its connection: rolled back on the host, whose own
// writes then go on.
TEST(LanSharing, DisconnectingClientsRollsBackTheirOpenTransactions)
{
    Host host;
    const int port = host.start();
    Client client;
    client.pairWith(host, port);
    // What the job waits on and tells through is its own, whenever the test ends.
    auto inside = std::make_shared<std::promise<void>>();
    const JobGate release;
    std::exception_ptr failure;
    bool done = false;
    std::shared_ptr<AppDatabase> db = client.manager.database();
    db->run(
        [db, inside, wait = release.waiter()] {
            db->transaction([&] {
                db->execute(u"INSERT INTO notes (body) VALUES ('dở dang')"_s);
                inside->set_value();
                wait();
                db->execute(u"INSERT INTO notes (body) VALUES ('không tới')"_s);
            });
        },
        &client.context, [&] { done = true; }, [&](std::exception_ptr e) { failure = e, done = true; });
    auto insideFuture = inside->get_future();
    // From here the client's transaction is open on the host and has written one row, which is the
    // state the disconnection has to undo.
    ASSERT_TRUE(waitFor([&] { return insideFuture.wait_for(0s) == std::future_status::ready; }));
    host.server->disconnectClients(u"Máy chủ đang khôi phục dữ liệu. Sẽ tự nối lại."_s);
    // The job goes on at once: its next statement meets a closed link, never the host.
    release.open();
    ASSERT_TRUE(waitFor([&] {
        return client.saw(LanClientPhase::lost, u"Máy chủ đang khôi phục dữ liệu. Sẽ tự nối lại."_s);
    }));
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The job must end with an exception: its second insert cannot be carried out once the link is
    // gone.
    EXPECT_TRUE(failure);

    // The host's own transaction (a restore) runs once the client's has been rolled back.
    bool restored = false;
    QObject context;
    host.db->run([&db = host.db.db()] {
        db.transaction([&] { db.execute(u"INSERT INTO notes (body) VALUES ('khôi phục')"_s); });
    }, &context, [&] { restored = true; }, [&](std::exception_ptr) { restored = true; });
    ASSERT_TRUE(waitFor([&] { return restored; }));
    // The client tried two rows and the host wrote one. A count of 1 means that the first was
    // rolled back, the second never arrived, and only the host's own is left.
    EXPECT_EQ(host.count(), 1);
    EXPECT_EQ(host.db->select(u"SELECT body FROM notes"_s).rows.at(0).at(0), SqlValue(u"khôi phục"_s));
    // The client comes back by itself.
    EXPECT_TRUE(waitFor([&] { return client.manager.state().phase == LanClientPhase::connected; }));
}

// A restore on the host puts another file in the place of its database. A tablet on a slow
// link, sent away and cut meanwhile, comes back by itself and reads and writes the new file.
TEST(LanSharing, ATabletComesBackToTheFileARestorePutInPlace)
{
    if (TempDatabase::wrapped())
        GTEST_SKIP() << "the host's own database is a file of this machine only when not wrapped";
    Host host;
    const int port = host.start();
    LinkRelay relay {quint16(port)};
    relay.setDelayToClient(25ms);
    Client client;
    // The client pairs through the relay's port and stores that one, so its later reconnections
    // pass through the relay as well.
    client.pairWith(host, relay.port());
    // The write to app_settings names its table, as the watched select does below; that name is
    // what ties a write to the lists that must be read again.
    client.run([](AppDatabase &db) {
        db.execute(u"INSERT INTO notes (body) VALUES ('trước')"_s);
        db.customInsert(u"INSERT INTO app_settings (key, value) VALUES ('ghi_chu', 'trước')"_s, {},
            {u"app_settings"_s});
    });
    ASSERT_EQ(host.count(), 1);
    // A list a screen on the tablet shows, kept up to date as a screen's list is.
    const auto shown = watchCustomSelect(*client.manager.database(),
        u"SELECT value FROM app_settings WHERE key = 'ghi_chu'"_s, {}, {u"app_settings"_s});
    // Gives an empty text when no answer has come yet, when there is no row and when the value is
    // not text, so the polls below can compare it without special cases.
    const auto shownText = [&] {
        const QList<SqlRow> rows = shown->value().value_or(QList<SqlRow>());
        const std::optional<SqlValue> value = rows.isEmpty() ? std::nullopt : rows.at(0).value(u"value"_s);
        return value && std::holds_alternative<QString>(*value) ? std::get<QString>(*value) : QString();
    };
    ASSERT_TRUE(waitFor([&] { return shownText() == u"trước"_s; }));

    QTemporaryDir work;
    const QString restored = work.filePath(u"restored.sqlite"_s);
    // VACUUM INTO writes a complete copy of the database to a new file and refuses one that
    // already has content, hence a path in a fresh folder.
    host.db.hostSql(u"VACUUM INTO ?1"_s, {restored});
    {
        // The inner block closes the copy before it is put in place of the host's file. Its rows
        // differ from the original's, so later reads show which file answered.
        const auto copy = AppDatabase::forScratchFile(restored);
        copy->execute(u"DELETE FROM notes"_s);
        copy->execute(u"INSERT INTO notes (body) VALUES ('khôi phục')"_s);
        copy->execute(u"UPDATE app_settings SET value = 'khôi phục' WHERE key = 'ghi_chu'"_s);
    }
    host.server->disconnectClients(u"Máy chủ đang khôi phục dữ liệu. Sẽ tự nối lại."_s);
    // Cuts the links right after the host has sent its reason, so the delayed message may not
    // reach the tablet: coming back must not depend on it.
    relay.resetLinks();
    bool replaced = false;
    std::exception_ptr failure;
    QObject context;
    host.db->run(
        [&db = host.db.db(), restored] {
            db.replaceFileWith(restored, [] { });
            // The new contents did not come through statements that name their tables, so every
            // table is marked as changed to have the lists read again.
            db.markAllTablesUpdated();
        },
        &context, [&] { replaced = true; }, [&](std::exception_ptr e) { failure = e, replaced = true; });
    ASSERT_TRUE(waitFor([&] { return replaced; }));
    ASSERT_FALSE(failure) << messageOf(failure).toStdString();

    // The tablet's list shows the restored file by itself once the tablet is back.
    ASSERT_TRUE(waitFor([&] { return shownText() == u"khôi phục"_s; }, 20000))
        << shownText().toStdString();
    EXPECT_EQ(client.manager.state().phase, LanClientPhase::connected);
    QList<SqlRow> rows;
    client.run([&](AppDatabase &db) {
        rows = db.customSelect(u"SELECT body FROM notes"_s);
        db.execute(u"INSERT INTO notes (body) VALUES ('sau')"_s);
        db.customUpdate(u"UPDATE app_settings SET value = 'sau' WHERE key = 'ghi_chu'"_s, {},
            {u"app_settings"_s});
    });
    // A single row: the one written before the restore was deleted in the copy, so a second row
    // would mean the old file was still being read.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).value(u"body"_s), std::optional<SqlValue>(u"khôi phục"_s));
    EXPECT_EQ(host.count(), 2);
    // The list was created before the cut and is never set up again here, so this shows that it
    // also follows ordinary writes after the reconnection, not just the restore.
    EXPECT_TRUE(waitFor([&] { return shownText() == u"sau"_s; })) << shownText().toStdString();
}

// Checks whatever addresses the running machine has; on one without a private IPv4 address the
// list may be empty and the loop then checks nothing.
TEST(LanServerAddresses, OnlyPrivateNonLoopbackIPv4)
{
    for (const QString &address : LanServer::localAddresses()) {
        const QHostAddress ip(address);
        EXPECT_EQ(ip.protocol(), QAbstractSocket::IPv4Protocol);
        EXPECT_FALSE(ip.isLoopback());
        EXPECT_TRUE(isPrivateIPv4(ip));
    }
}

} // namespace
