/*
 * Opens authenticated connections to a LAN host and keeps one alive for the rest of the program. A
 * LanConnectAttempt goes from TCP connect through frames, handshake and server information, each
 * stage taking over the object of the one before, and ends by passing a LanConnection or an error
 * to its callback. LanClientManager starts such attempts from a retry loop or from pair(), and
 * adopt() makes the result the current connection and links the database to it. When that
 * connection is lost, the transport is unlinked and the loop starts again. The looping_, disposed_
 * and stored pairing values decide what a late callback may still do, so they are changed before
 * attempts are aborted.
 */
#include "lan/lan_client.h"

#include "data/db/app_database.h"
#include "data/device/device_store.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "lan/frame_socket.h"
#include "lan/message_codec.h"
#include "lan/relinkable_transport.h"
#include "lan/remote_client.h"
#include "lan/secure_channel.h"

#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keys in the device store. forget() removes the first four; the device name and the identity seed
// stay, so this machine shows the same identity when it pairs again.
const QString hostKey = u"lan_server_host"_s;
const QString portKey = u"lan_server_port_c"_s;
const QString serverKeyKey = u"lan_server_key"_s;
const QString serverNameKey = u"lan_server_name"_s;
const QString deviceNameKey = u"lan_device_name"_s;
const QString seedKey = u"lan_identity_seed"_s;

QString defaultDeviceName()
{
    return u"Máy khách"_s;
}

// Rethrows the stored exception to learn its type, since an exception_ptr cannot be inspected
// directly. An AppException carries a sentence fit for the screen and is shown as it is; other
// exceptions get a connection error prefix. `error` must not be null, because rethrow_exception
// requires a real exception.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return u"Lỗi kết nối: "_s + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return u"Lỗi kết nối: không rõ nguyên nhân."_s;
    }
}

} // namespace

// ---- The connection

LanConnection::LanConnection(RemoteClient *client, SecureChannel *channel, QByteArray serverKey,
    QString shopName, QString host, QObject *parent)
    : QObject(parent)
    , client_(client)
    , channel_(channel)
    , serverKey_(std::move(serverKey))
    , shopName_(std::move(shopName))
    , host_(std::move(host))
{
    // The client becomes a child of this connection, so it no longer belongs to the attempt that
    // created it and survives that attempt's deletion.
    client_->setParent(this);
    connect(client_, &RemoteClient::closed, this, &LanConnection::lost);
}

LanConnection::~LanConnection()
{
    // A statement the worker is waiting on fails at once as a closed connection.
    disconnect(client_, nullptr, this, nullptr);
    // Deleted here rather than left to QObject's child cleanup, so the client is already gone when
    // destroyed is emitted. closeDatabase() relies on that order.
    delete client_;
}

std::shared_ptr<RemoteTransport> LanConnection::transport() const
{
    return client_->transport();
}

bool LanConnection::isClosed() const
{
    // The channel belongs to the client and can disappear first; the QPointer then reads null,
    // which counts as closed.
    return client_->isClosed() || !channel_ || channel_->isClosed();
}

qint64 LanConnection::requestCount() const
{
    return client_->requestCount();
}

void LanConnection::closeAndRelease(const QString &reason)
{
    // An ended link will not emit closed again, so waiting for the signal would leave the object
    // alive for good.
    if (isClosed()) {
        deleteLater();
        return;
    }
    // Connected before close() is called, so that a closed signal emitted during that call is not
    // missed.
    connect(client_, &RemoteClient::closed, this, &QObject::deleteLater);
    channel_->close(reason);
}

// ---- One attempt

LanConnectAttempt::LanConnectAttempt(LanConnectParams params, Done done, QObject *parent)
    : QObject(parent)
    , params_(std::move(params))
    , done_(std::move(done))
{
    socket_ = new QTcpSocket(this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LanConnectAttempt::onTimeout);
    connect(socket_, &QTcpSocket::connected, this, &LanConnectAttempt::onConnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &LanConnectAttempt::onSocketError);
    // This timer limits the TCP connect only. onConnected() stops it, and the wait for server
    // information later has its own limit.
    timer_.start(params_.connectTimeout);
    socket_->connectToHost(params_.host, quint16(params_.port));
}

QString LanConnectAttempt::unreachable(const QString &systemText) const
{
    return u"Không kết nối được tới máy chủ %1:%2. Kiểm tra máy chủ đã bật \"Máy chủ LAN\", "
           u"cùng mạng Wi-Fi, đúng địa chỉ và tường lửa. (%3)"_s
        .arg(params_.host)
        .arg(params_.port)
        .arg(systemText);
}

void LanConnectAttempt::onSocketError()
{
    if (frames_ || !socket_)
        return; // once connected, the frame socket reports the end
    fail(std::make_exception_ptr(LanException(unreachable(socket_->errorString()))));
}

void LanConnectAttempt::onTimeout()
{
    fail(std::make_exception_ptr(LanException(unreachable(u"Connection timed out"_s))));
}

void LanConnectAttempt::onConnected()
{
    timer_.stop();
    // From here on the frame socket reports errors. The old handlers are cut and socket_ is set to
    // null, so fail() closes the link through frames_ and does not touch a socket it has handed
    // over.
    disconnect(socket_, nullptr, this, nullptr);
    frames_ = new FrameSocket(std::exchange(socket_, nullptr), this);
    ClientHandshakeParams handshake;
    handshake.appVersion = params_.appVersion;
    handshake.deviceName = params_.deviceName;
    handshake.identity = params_.identity;
    handshake.pairMode = params_.pairMode;
    handshake.pinnedServerKey = params_.pinnedServerKey;
    handshake.onCode = params_.onCode;
    // The handshake can call back after this attempt was deleted, so its callbacks hold a QPointer
    // instead of a bare `this`.
    QPointer<LanConnectAttempt> self(this);
    clientHandshake(
        frames_, handshake,
        [self](ClientSession session) {
            // A session that arrives too late has no one to take its channel, so the channel is
            // deleted here.
            if (self)
                self->onSession(session);
            else
                delete session.channel;
        },
        [self](const LanException &e) {
            if (self)
                self->fail(std::make_exception_ptr(e));
        });
}

void LanConnectAttempt::onSession(ClientSession session)
{
    // Each handover clears the previous pointer: first socket_, then frames_, then client_. At the
    // end of a stage fail() therefore finds just the object that currently owns the link.
    frames_ = nullptr; // the channel owns it now
    SecureChannel *channel = session.channel;
    client_ = new RemoteClient(channel, this);
    QPointer<LanConnectAttempt> self(this);
    client_->waitForServerInfo(params_.serverInfoTimeout,
        [self, channel, session](const QString &failure) {
            if (!self)
                return;
            if (!failure.isEmpty()) {
                self->fail(std::make_exception_ptr(LanException(failure)));
                return;
            }
            // Taking client_ out of the attempt matters as much as the new parent: a later fail()
            // must not close a client that now belongs to the connection.
            auto *connection = new LanConnection(std::exchange(self->client_, nullptr), channel,
                session.serverKey, session.shopName, self->params_.host);
            // Emptying done_ marks the attempt as finished, so a later abort() returns without
            // reporting a second result.
            auto done = std::exchange(self->done_, {});
            self->deleteLater();
            if (done)
                done(connection, nullptr);
            else
                connection->closeAndRelease(u"Đã đóng kết nối."_s);
        });
}

void LanConnectAttempt::abort(const QString &reason)
{
    fail(std::make_exception_ptr(LanException(reason)));
}

// The single way out for errors, timeouts and abort(). The first call takes done_, and any later
// call finds it empty and returns. Closing the client or the frames below can report a failure
// back into this method, and that nested call ends at the same check.
void LanConnectAttempt::fail(std::exception_ptr error)
{
    auto done = std::exchange(done_, {});
    if (!done)
        return;
    timer_.stop();
    if (socket_) {
        // Signals are cut before abort() so that tearing down the socket does not come back as a
        // socket error.
        socket_->disconnect(this);
        socket_->abort();
    }
    if (client_)
        client_->close(); // ends its channel and frame socket
    else if (frames_)
        frames_->close();
    // Deletion is deferred because this often runs inside a signal or callback of an object the
    // attempt owns. The callback comes last, when the link is already shut down, so it may start
    // another attempt.
    deleteLater();
    done(nullptr, error);
}

LanConnectAttempt *connectToLanServer(
    LanConnectParams params, QObject *parent, LanConnectAttempt::Done done)
{
    // Refusals call `done` before this function returns, so a caller's callback must not count on
    // the returned pointer being assigned yet.
    if (!isValidLanHost(params.host)) {
        done(nullptr, std::make_exception_ptr(LanException(
                          u"Địa chỉ máy chủ phải là địa chỉ IP trong mạng nội bộ, ví dụ 192.168.1.10."_s)));
        return nullptr;
    }
    // Port 1023 is refused, 1024 and 65535 are accepted. The check also ensures that the later
    // cast to quint16 keeps the value.
    if (params.port < 1024 || params.port > 65535) {
        done(nullptr, std::make_exception_ptr(
                          LanException(u"Cổng phải từ 1024 đến 65535 (mặc định 47600)."_s)));
        return nullptr;
    }
    params.host = params.host.trimmed();
    return new LanConnectAttempt(std::move(params), std::move(done), parent);
}

// ---- The epoch

int LanEpoch::bump()
{
    // With value_ at 0, listeners receive 1 and the caller gets 0 back.
    const int old = value_++;
    emit changed(value_);
    return old;
}

// ---- The manager

LanClientManager::LanClientManager(QString appVersion, std::function<void()> onReconnected,
    std::shared_ptr<DeviceStore> store, QObject *parent)
    : QObject(parent)
    , appVersion_(std::move(appVersion))
    , onReconnected_(std::move(onReconnected))
    , store_(std::move(store))
{
    // Sets only the phase shown at first. No attempt starts until ensureConnected() or retryNow()
    // is called.
    state_.phase = hasPairing() ? LanClientPhase::connecting : LanClientPhase::unpaired;
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] {
        if (looping_)
            attempt();
    });
}

LanClientManager::~LanClientManager()
{
    dispose();
}

bool LanClientManager::hasPairing() const
{
    return !store_->get(serverKeyKey).value_or(QString()).isEmpty()
        && !store_->get(hostKey).value_or(QString()).isEmpty();
}

int LanClientManager::serverPort() const
{
    bool ok = false;
    // A stored "abc" or a missing entry gives 47600. A number is returned without a range check;
    // connectToLanServer() refuses one outside its limits, and the loop then reports that as a
    // failed attempt.
    const int port = store_->get(portKey).value_or(QString()).toInt(&ok);
    return ok ? port : 47600;
}

QString LanClientManager::storedHost() const
{
    return store_->get(hostKey).value_or(QString());
}

LanConnection *LanClientManager::connection() const
{
    return conn_;
}

void LanClientManager::setState(LanClientState state)
{
    // Callbacks of aborted attempts still run while the manager shuts down; this check keeps them
    // from publishing a state.
    if (disposed_)
        return;
    state_ = std::move(state);
    emit stateChanged(state_);
}

// Returns the identity built from the stored seed, or creates one and stores its seed. The host
// recognises this machine by its key, so the seed must be saved before the identity is used;
// otherwise the next call would present a different machine.
KeyIdentity LanClientManager::identity()
{
    const QString seed = store_->get(seedKey).value_or(QString());
    if (!seed.isEmpty()) {
        try {
            // Strict decoding: a damaged character gives no result instead of being skipped, which
            // would yield a different seed without notice.
            const auto bytes = QByteArray::fromBase64Encoding(
                seed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (bytes)
                return KeyIdentity::fromSeed(*bytes);
        } catch (const std::exception &) {
            // An unusable seed is replaced below; pairings made with it are lost.
        }
        qCWarning(lcLan, "The stored identity of this machine was unusable and is replaced; "
                         "the host must pair it again.");
    }
    KeyIdentity fresh = KeyIdentity::generate();
    store_->set(seedKey, QString::fromLatin1(fresh.seed().toBase64()));
    return fresh;
}

void LanClientManager::ensureConnected(QObject *context, Ready ready)
{
    if (conn_ && !conn_->isClosed()) {
        ready(conn_, nullptr);
        return;
    }
    if (!hasPairing()) {
        ready(nullptr, std::make_exception_ptr(LanException(u"Chưa ghép nối với máy chủ."_s)));
        return;
    }
    // Queued before the loop starts, so that a result delivered during that call already finds
    // this waiter. If the loop is sleeping, the caller waits for its next attempt.
    waiters_.append({context, std::move(ready)});
    retryLoop();
}

void LanClientManager::completeWaiters(LanConnection *connection, std::exception_ptr error)
{
    // The list is taken out first, so a callback that calls ensureConnected() again adds to a
    // fresh list and not to the one being walked. The context is checked just before each call
    // because an earlier callback may have destroyed it.
    const QList<Waiter> waiters = std::exchange(waiters_, {});
    for (const Waiter &waiter : waiters) {
        if (waiter.context)
            waiter.ready(connection, error);
    }
}

// looping_ stays true through both the attempt and the pause after it, which keeps two loops from
// running side by side.
void LanClientManager::retryLoop()
{
    if (looping_ || disposed_)
        return;
    looping_ = true;
    attempt();
}

void LanClientManager::attempt()
{
    // Conditions are checked again on each round, because during the pause the pairing may have
    // been dropped or pair() may have brought a live connection. Clearing looping_ allows a later
    // retryLoop() to start afresh.
    if (disposed_ || !hasPairing() || (conn_ && !conn_->isClosed())) {
        looping_ = false;
        return;
    }
    const QString host = storedHost();
    setState({LanClientPhase::connecting, u"Đang nối tới máy chủ %1..."_s.arg(host), {}, {}, host});
    LanConnectParams params;
    params.appVersion = appVersion_;
    params.deviceName = store_->get(deviceNameKey).value_or(defaultDeviceName());
    params.host = host;
    params.port = serverPort();
    params.identity = identity();
    // Reverses the Base64 text written by pair(). The handshake gets this key so that it can hold
    // the host to the one met at pairing.
    params.pinnedServerKey
        = QByteArray::fromBase64(store_->get(serverKeyKey).value_or(QString()).toLatin1());
    loopAttempt_ = connectToLanServer(
        params, this, [this](LanConnection *connection, std::exception_ptr error) {
            loopAttempt_ = nullptr;
            if (disposed_) {
                if (connection)
                    connection->closeAndRelease(u"Máy khách đã đóng."_s);
                return;
            }
            if (connection) {
                if (!hasPairing()) { // forgotten while it connected
                    connection->closeAndRelease(u"Máy khách đã bỏ ghép nối."_s);
                    looping_ = false;
                    return;
                }
                // Cleared before adopt(), since the handlers adopt() triggers may lose the
                // connection again and need to start a new loop.
                looping_ = false;
                adopt(connection);
                return;
            }
            // forget() removes the keys before it aborts this attempt, so its failure arrives here
            // with no pairing and must not schedule another round.
            if (!hasPairing()) {
                looping_ = false;
                return;
            }
            setState({LanClientPhase::lost, failureText(error), {}, {}, storedHost()});
            sleep();
        });
}

void LanClientManager::sleep()
{
    retryTimer_.start(retryInterval_);
}

void LanClientManager::wake()
{
    // Only a loop that sleeps is woken; an attempt under way goes on undisturbed.
    if (!retryTimer_.isActive())
        return;
    retryTimer_.stop();
    attempt();
}

void LanClientManager::retryNow()
{
    // If the loop sleeps, wake() runs the next attempt and the following call finds looping_ set.
    // If no loop is running, wake() does nothing and the following call starts one.
    wake();
    retryLoop();
}

void LanClientManager::adopt(LanConnection *connection)
{
    // The old connection is deleted through the event loop only, so `previous` is still a valid
    // pointer for linkDatabase() below even after its release.
    LanConnection *previous = conn_ != connection ? conn_.data() : nullptr;
    if (previous)
        release(previous, u"Đã đóng kết nối."_s);
    connection->setParent(this);
    conn_ = connection;
    const bool newDatabase = linkDatabase(connection, previous);
    setState({LanClientPhase::connected, {}, {}, connection->shopName(), connection->host()});
    QPointer<LanConnection> adopted(connection);
    connect(connection, &LanConnection::lost, this, [this, adopted](const QString &reason) {
        // Reports from a connection that has been replaced are ignored; they must not unlink the
        // transport its successor is using.
        if (disposed_ || !adopted || adopted != conn_)
            return;
        if (transport_)
            transport_->unlink();
        setState({LanClientPhase::lost, reason, {}, {}, adopted->host()});
        retryLoop();
    });
    // Waiters already learn of the new connection through their own callbacks, so onReconnected_
    // runs only when there are none. A plain reconnection to the same host key calls neither when
    // nobody waits.
    if (!waiters_.isEmpty())
        completeWaiters(connection, nullptr);
    else if (newDatabase && onReconnected_)
        onReconnected_();
}

bool LanClientManager::linkDatabase(LanConnection *connection, LanConnection *previous)
{
    // The host is recognised by its key, not its address: the same key at a new IP keeps the
    // database, another key at the old IP replaces it.
    const bool sameHost = database_ && databaseKey_ == connection->serverKey();
    if (!sameHost) {
        // Must run before the new objects are assigned, because it resets transport_, database_
        // and databaseKey_.
        closeDatabase(previous);
        transport_ = std::make_shared<RelinkableTransport>();
        database_ = std::make_shared<AppDatabase>(std::make_unique<RemoteExecutor>(transport_));
        // The sockets live on the manager's own thread, and a statement waiting there would hold
        // up the event loop that serves them.
        database_->forbidStatementsOn(thread());
        databaseKey_ = connection->serverKey();
    }
    transport_->link(connection->transport());
    return !sameHost;
}

void LanClientManager::closeDatabase(LanConnection *going)
{
    // A statement waiting for the next link to ask the host again gives up at once.
    if (transport_)
        transport_->abandon();
    transport_.reset();
    databaseKey_.clear();
    const std::shared_ptr<AppDatabase> database = std::exchange(database_, nullptr);
    if (!database)
        return;
    // Closed on this thread: jobs still posted end first (their statements fail at once
    // without a link), and no job can then be the last to let go of the database on its own
    // worker. Holders keep a closed object whose statements throw. A statement still waiting
    // on `going` fails only once that connection is gone, so the closing waits for that.
    auto close = [database] {
        try {
            database->close();
        } catch (const std::exception &) {
            // Already closed, or refused; nothing is left to send anyway.
        }
    };
    if (going)
        connect(going, &QObject::destroyed, close);
    else
        close();
}

void LanClientManager::release(LanConnection *connection, const QString &reason)
{
    // Cuts only the connections that lead to the manager, so a deliberate close is not taken for a
    // lost link. The closing set up in closeDatabase() does not have the manager as receiver and
    // stays in place.
    connection->disconnect(this);
    connection->closeAndRelease(reason);
}

void LanClientManager::pair(const QString &deviceName, const QString &host, int port,
    QObject *context, std::function<void(std::exception_ptr)> done)
{
    setState({LanClientPhase::connecting, u"Đang kết nối tới %1..."_s.arg(host), {}, {}, host});
    const QString name = deviceName.trimmed();
    LanConnectParams params;
    params.appVersion = appVersion_;
    params.deviceName = name.isEmpty() ? defaultDeviceName() : name;
    params.host = host.trimmed();
    params.port = port;
    params.pairMode = true;
    params.identity = identity();
    params.onCode = [this, host](const QString &code) {
        setState({LanClientPhase::pairing, {}, code, {}, host});
    };
    QPointer<QObject> guard(context);
    // If `context` was destroyed meanwhile, the result is dropped and `done` is not called.
    auto finish = [guard, done](std::exception_ptr error) {
        if (guard && done)
            done(error);
    };
    // The earlier attempt is ended first: its callback clears pairAttempt_, which would otherwise
    // erase the new pointer.
    if (pairAttempt_)
        pairAttempt_->abort(u"Đã đóng kết nối."_s);
    pairAttempt_ = connectToLanServer(params, this,
        [this, name, port, host, finish](LanConnection *connection, std::exception_ptr error) {
            pairAttempt_ = nullptr;
            if (disposed_) {
                if (connection)
                    connection->closeAndRelease(u"Máy khách đã đóng."_s);
                finish(std::make_exception_ptr(LanException(u"Máy khách đã đóng."_s)));
                return;
            }
            if (error) {
                // A failure that is not a LanException ends the attempt all the same: no
                // stale code stays on screen.
                setState({LanClientPhase::unpaired, failureText(error), {}, {}, host});
                // Callers of pair() receive a LanException whatever went wrong; another type is
                // wrapped together with its text.
                finish(failureIs<LanException>(error)
                        ? error
                        : std::make_exception_ptr(LanException(failureText(error))));
                return;
            }
            // The pairing is written only once the host has accepted, and before the signal and
            // adopt(), so listeners that read the store see the new host. `done` comes last, when
            // the database is already linked.
            store_->set(hostKey, host.trimmed());
            store_->set(portKey, QString::number(port));
            store_->set(serverKeyKey, QString::fromLatin1(connection->serverKey().toBase64()));
            store_->set(serverNameKey, connection->shopName());
            store_->set(deviceNameKey, name);
            emit pairingChanged();
            adopt(connection);
            finish(nullptr);
        });
}

void LanClientManager::forget()
{
    LanConnection *connection = conn_.data();
    // Cleared first, so that handlers running during the steps below no longer see a current
    // connection.
    conn_ = nullptr;
    closeDatabase(connection);
    if (connection)
        release(connection, u"Máy khách đã bỏ ghép nối."_s);
    // The keys go before the attempts are aborted: the loop's callback reads hasPairing() to
    // decide whether to try again.
    for (const QString &key : {hostKey, portKey, serverKeyKey, serverNameKey})
        store_->remove(key);
    // An attempt under way would otherwise store a pairing on a machine that left it.
    if (pairAttempt_)
        pairAttempt_->abort(u"Đã bỏ ghép nối."_s);
    if (loopAttempt_)
        loopAttempt_->abort(u"Đã bỏ ghép nối."_s);
    retryTimer_.stop();
    looping_ = false;
    completeWaiters(nullptr, std::make_exception_ptr(LanException(u"Đã bỏ ghép nối."_s)));
    setState({LanClientPhase::unpaired, {}, {}, {}, {}});
    emit pairingChanged();
}

void LanClientManager::dispose()
{
    if (disposed_)
        return;
    // Set before the aborts, because their callbacks run at once and must take the shutdown path:
    // no retry, no stored pairing, no new state.
    disposed_ = true;
    retryTimer_.stop();
    if (pairAttempt_)
        pairAttempt_->abort(u"Máy khách đã đóng."_s);
    if (loopAttempt_)
        loopAttempt_->abort(u"Máy khách đã đóng."_s);
    LanConnection *connection = conn_.data();
    conn_ = nullptr;
    closeDatabase(connection);
    if (connection) {
        // Without a parent the connection outlives the manager's destruction, long enough to send
        // the reason; it deletes itself when the link has ended.
        connection->setParent(nullptr);
        release(connection, u"Máy khách đã đóng."_s);
    }
}
