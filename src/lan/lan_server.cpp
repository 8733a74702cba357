/*
 * Runs the host's side of LAN sharing, from an accepted socket to a served session. A
 * private-network peer goes through the handshake, which calls back here to ask about pairing; a
 * successful one is checked again, filed under its key's fingerprint and handed to the remote
 * server. Sessions, the pairing window and the pending request are state of this object, and
 * changes to them are published as a whole snapshot. The paired list is not cached: it is read
 * from the device store at each use, so a saved change counts at the next check.
 */
#include "lan/lan_server.h"

#include "data/db/app_database.h"
#include "data/device/device_store.h"
#include "domain/app_exception.h"
#include "lan/frame_socket.h"
#include "lan/message_codec.h"
#include "lan/remote_server.h"
#include "lan/secure_channel.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

QString stopText()
{
    return u"Máy chủ đã tắt chế độ chia sẻ."_s;
}

QString revokedText()
{
    return u"Chủ quán đã thu hồi máy này. Ghép nối lại nếu cần."_s;
}

} // namespace

LanServer::LanServer(QString appVersion, AppDatabase &database, KeyIdentity identity,
    AuditFn audit, std::function<QString()> shopName, std::shared_ptr<DeviceStore> store,
    QObject *parent)
    : QObject(parent)
    , appVersion_(std::move(appVersion))
    , database_(database)
    , identity_(std::move(identity))
    , audit_(std::move(audit))
    , shopNameFn_(std::move(shopName))
    , store_(std::move(store))
{
    // One expiry per opening; the timer is what closes the window, while pairingUntil_ marks it
    // open and carries the deadline to show.
    pairingTimer_.setSingleShot(true);
    connect(&pairingTimer_, &QTimer::timeout, this, &LanServer::closePairing);
}

LanServer::~LanServer()
{
    // Set first, because refusing the pending request below goes through emitChanged().
    disposed_ = true;
    // Handshakes in progress end with their sockets; none of them reaches this object again.
    for (const QPointer<FrameSocket> &frames : std::as_const(handshakes_))
        delete frames.data();
    handshakes_.clear();
    if (decide_)
        std::exchange(decide_, {})(false);
    for (const QPointer<SecureChannel> &channel : std::as_const(sessions_)) {
        if (channel) {
            // Without this, a channel that reports its closing would run the lambda of
            // adoptSession and remove entries from sessions_ during this loop.
            channel->disconnect(this);
            channel->close(stopText());
        }
    }
    sessions_.clear();
    // Remote servers go with this object; each rolls back what its clients left open.
}

// ---- Starting and stopping

void LanServer::start(int port)
{
    if (listener_)
        return;
    auto *listener = new QTcpServer(this);
    // IPv4 only: a dual-stack socket would report IPv4 peers as mapped IPv6 addresses, which
    // the private-network check refuses.
    if (!listener->listen(QHostAddress::AnyIPv4, quint16(port))) {
        // Copied out before the listener that holds it is deleted. listener_ is still null here,
        // so the server counts as stopped.
        QString reason = listener->errorString();
        delete listener;
        error_ = u"Không mở được cổng %1 (%2). Đổi cổng khác hoặc kiểm tra phần mềm khác "
                 u"đang dùng cổng này."_s.arg(port).arg(reason);
        // Published before the throw, so the error is shown even when the caller swallows the
        // exception.
        emitChanged();
        throw LanException(*error_);
    }
    listener_ = listener;
    error_.reset();
    remote_ = new RemoteServer(database_, this);
    connect(listener_, &QTcpServer::newConnection, this, &LanServer::onConnection);
    emitChanged();
}

void LanServer::stop()
{
    closePairing();
    // A copy of the keys, since closeSession removes entries from the hash while the loop runs.
    const QStringList fingerprints = sessions_.keys();
    for (const QString &fingerprint : fingerprints)
        closeSession(fingerprint, stopText());
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }
    retireRemoteServer();
    emitChanged();
}

void LanServer::retireRemoteServer()
{
    // Emptied at once, so a later start() can make a new remote server while this one is still
    // winding down.
    RemoteServer *remote = std::exchange(remote_, nullptr);
    if (!remote)
        return;
    remote->stop();
    // It lives until the transactions its clients left open are rolled back.
    auto *watch = new QTimer(remote);
    // Checked every 200 ms: it is deleted once it has no connections, no active executors and no
    // waiting requests. The timer is its child and goes with it.
    connect(watch, &QTimer::timeout, remote, [remote] {
        if (remote->connectionCount() == 0 && remote->activeExecutors().isEmpty()
            && remote->waitingRequests() == 0)
            remote->deleteLater();
    });
    watch->start(200);
}

// ---- Connections

void LanServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained; listener_ is
    // tested each time round in case sharing has stopped meanwhile.
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket *socket = listener_->nextPendingConnection();
        if (!isPrivateIPv4(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *frames = new FrameSocket(socket, this);
        handshakes_.append(frames);
        serverHandshake(frames, *this, {}, [this, frames](ServerHandshakeOutcome outcome) {
            onHandshakeDone(frames, std::move(outcome));
        });
    }
}

void LanServer::onHandshakeDone(FrameSocket *frames, ServerHandshakeOutcome outcome)
{
    handshakes_.removeAll(frames);
    // Also clears out entries whose sockets were destroyed without reaching this callback.
    handshakes_.removeIf([](const QPointer<FrameSocket> &f) { return f.isNull(); });
    if (!outcome.session) {
        frames->close([frames] { frames->deleteLater(); });
        return;
    }
    adoptSession(*outcome.session);
}

void LanServer::adoptSession(ServerSession session)
{
    SecureChannel *channel = session.channel;
    channel->setParent(this);
    // The checks of the handshake are made again now: a revocation or a stop may have come
    // while it ran.
    if (!isPaired(session.clientKey)) {
        channel->close(revokedText());
        connect(channel, &SecureChannel::closed, channel, &QObject::deleteLater);
        return;
    }
    if (!remote_) {
        channel->close(stopText());
        connect(channel, &SecureChannel::closed, channel, &QObject::deleteLater);
        return;
    }
    const QString fingerprint = fingerprintOf(session.clientKey);
    // One session per device: the newcomer wins. The old entry leaves the hash before the new one
    // goes in.
    closeSession(fingerprint, u"Máy này vừa kết nối từ nơi khác."_s);
    sessions_.insert(fingerprint, channel);
    connect(channel, &SecureChannel::closed, this, [this, fingerprint, channel] {
        const auto it = sessions_.constFind(fingerprint);
        // The channel is compared too, because the old connection of a device that has reconnected
        // may report its closing late and must not remove the new session.
        if (it != sessions_.constEnd() && it->data() == channel) {
            sessions_.remove(fingerprint);
            emitChanged();
        }
    });
    remote_->serve(channel, deviceName(fingerprint), fingerprint);
    touch(fingerprint);
    emitChanged();
}

void LanServer::closeSession(const QString &fingerprint, const QString &reason)
{
    // Taken out before it is closed, so the closed handler finds no entry and publishes nothing;
    // callers publish once themselves.
    const QPointer<SecureChannel> channel = sessions_.take(fingerprint);
    if (channel)
        channel->close(reason);
}

QString LanServer::deviceName(const QString &fingerprint) const
{
    const QList<PairedDevice> list = devices();
    const auto it = std::find_if(list.cbegin(), list.cend(),
        [&](const PairedDevice &d) { return d.id() == fingerprint; });
    return it == list.cend() ? QString() : it->name;
}

void LanServer::touch(const QString &fingerprint)
{
    QList<PairedDevice> list = devices();
    for (PairedDevice &device : list) {
        if (device.id() == fingerprint) {
            device.lastSeen = now();
            PairedDevices::save(*store_, list);
            return;
        }
    }
}

// The listener and the remote server are left alone, which is what lets clients come back.
void LanServer::disconnectClients(const QString &reason)
{
    const QStringList fingerprints = sessions_.keys();
    for (const QString &fingerprint : fingerprints)
        closeSession(fingerprint, reason);
    emitChanged();
}

// ---- Paired devices

QList<PairedDevice> LanServer::devices() const
{
    return PairedDevices::read(*store_);
}

bool LanServer::isPaired(const QByteArray &clientKey) const
{
    const QString fingerprint = fingerprintOf(clientKey);
    const QList<PairedDevice> list = devices();
    return std::any_of(list.cbegin(), list.cend(),
        [&](const PairedDevice &device) { return device.id() == fingerprint; });
}

void LanServer::revoke(const QString &id)
{
    QList<PairedDevice> list = devices();
    const auto it = std::find_if(
        list.cbegin(), list.cend(), [&](const PairedDevice &d) { return d.id() == id; });
    if (it == list.cend())
        return;
    // Copied now, since removing the device from the list invalidates the iterator.
    const QString name = it->name;
    list.removeIf([&](const PairedDevice &d) { return d.id() == id; });
    // Saved before the session is closed, so a client that reconnects at once is no longer found
    // in the list.
    PairedDevices::save(*store_, list);
    closeSession(id, revokedText());
    if (audit_)
        audit_(AuditAction::lanDeviceRevoked, u"Thu hồi máy khách \"%1\""_s.arg(name));
    emitChanged();
}

// ---- Pairing window

void LanServer::openPairing()
{
    // Starting a running timer restarts it: 120 seconds, or 120000 ms, from now. The deadline
    // comes from now(), which setClock can replace, but the timer runs on real time.
    pairingTimer_.start(pairingSeconds * 1000);
    pairingUntil_ = now().addSecs(pairingSeconds);
    emitChanged();
}

void LanServer::closePairing()
{
    pairingTimer_.stop();
    pairingUntil_.reset();
    // decide_ is emptied before it is called, so each request is answered once even if the answer
    // leads back here. With a request pending, listeners get two snapshots, one from the answer
    // and one from below.
    if (decide_)
        std::exchange(decide_, {})(false);
    emitChanged();
}

void LanServer::decidePairing(bool approved)
{
    if (decide_)
        std::exchange(decide_, {})(approved);
}

void LanServer::onPairRequest(const PairRequest &request, std::function<void(bool)> decide)
{
    // Refused at once, without queueing, when another request is waiting or the window is closed.
    if (pending_ || !pairingUntil_) {
        decide(false);
        return;
    }
    pending_ = request;
    decide_ = [this, request, decide](bool approved) {
        pending_.reset();
        if (approved) {
            const QString fingerprint = fingerprintOf(request.clientKey);
            QList<PairedDevice> list = devices();
            // Pairing a known key again replaces its entry, so a fingerprint appears once and the
            // new name takes effect.
            list.removeIf([&](const PairedDevice &d) { return d.id() == fingerprint; });
            list.append(PairedDevice {request.clientKey, request.name, now(), std::nullopt});
            PairedDevices::save(*store_, list);
            // One approval per opening of the window.
            pairingTimer_.stop();
            // Only approval closes the window; after a refusal another request may come until the
            // deadline.
            pairingUntil_.reset();
            if (audit_)
                audit_(AuditAction::lanDevicePaired, u"Ghép nối máy khách \"%1\""_s.arg(request.name));
        }
        emitChanged();
        // Answered last, when the device is already saved, so the isPaired check in adoptSession
        // finds it.
        decide(approved);
    };
    emitChanged();
}

void LanServer::onPairRequestEnded(const PairRequest &request)
{
    // Both code and key must match, so the late end of an earlier request cannot refuse the one
    // now waiting.
    if (!pending_ || pending_->code != request.code || pending_->clientKey != request.clientKey)
        return;
    if (decide_)
        std::exchange(decide_, {})(false);
}

// ---- State

LanServerState LanServer::snapshot() const
{
    LanServerState state;
    state.running = listener_ != nullptr;
    state.port = listener_ ? int(listener_->serverPort()) : defaultPort;
    state.pairingUntil = pairingUntil_;
    state.pending = pending_;
    state.devices = devices();
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it)
        state.connected.insert(it.key());
    state.error = error_;
    return state;
}

void LanServer::emitChanged()
{
    if (!disposed_)
        emit changed(snapshot());
}

QStringList LanServer::localAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal() || !isPrivateIPv4(ip))
                continue;
            addresses.append(ip.toString());
        }
    }
    return addresses;
}

std::chrono::nanoseconds LanServer::clientsTurnHeld() const
{
    // Zero while stopped, even if a retired remote server is still rolling back.
    return remote_ ? remote_->turnHeld() : std::chrono::nanoseconds(0);
}
