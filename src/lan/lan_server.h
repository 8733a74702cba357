#pragma once

#include "domain/audit_actions.h"
#include "lan/handshake.h"
#include "lan/key_identity.h"
#include "lan/paired_device.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class DeviceStore;
class FrameSocket;
class QTcpServer;
class RemoteServer;
class SecureChannel;

// One published view of the server, for the LAN settings screen.
struct LanServerState
{
    bool running = false;
    int port = 47600; // the bound port; 47600 while stopped
    std::optional<QDateTime> pairingUntil; // the open pairing window's deadline
    std::optional<PairRequest> pending;    // the request waiting for the owner
    QList<PairedDevice> devices;
    QSet<QString> connected; // fingerprints of the clients with a session now
    std::optional<QString> error; // the last failed start, until a start succeeds
};

// The host side of LAN sharing. It listens on every IPv4 address of the machine, runs the
// host's side of the handshake for each private-network peer, keeps one encrypted session
// per paired client device, serves the host database to each session, and relays change
// notices both ways so every machine's screens refresh. It owns the two-minute pairing window
// with its single pending request, the paired list (in the device store), revocation, and
// the forced disconnection of every client before a restore or wipe.
//
// Everything runs on the thread that owns it (the UI thread); network input never blocks it.
// The database must outlive the server.
class LanServer : public QObject, public HandshakeHost
{
    Q_OBJECT
public:
    static constexpr int defaultPort = 47600;
    static constexpr int pairingSeconds = 120;

    using AuditFn = std::function<void(AuditAction action, const QString &detail)>;

    LanServer(QString appVersion, AppDatabase &database, KeyIdentity identity, AuditFn audit,
        std::function<QString()> shopName, std::shared_ptr<DeviceStore> store,
        QObject *parent = nullptr);
    ~LanServer() override;

    // Starts listening on `port` and serving; nothing when already running. Throws
    // LanException "Không mở được cổng <port> (…). Đổi cổng khác hoặc kiểm tra phần mềm
    // khác đang dùng cổng này." when the port cannot be bound; the state then shows it.
    void start(int port);
    // Closes the pairing window, every session ("Máy chủ đã tắt chế độ chia sẻ.") and the
    // listening socket. The host database stays open for the host's own screens.
    void stop();

    // The two-minute pairing window: opening again restarts it; closing answers a pending
    // request "no".
    void openPairing();
    void closePairing();
    // The owner's answer to the pending request; ignored when none is pending.
    void decidePairing(bool approved);

    // Removes the paired device `id` (its fingerprint) and ends its session; nothing when
    // no such device is paired.
    void revoke(const QString &id);
    // Closes every session with `reason` (a restore or a wipe is about to run); pairings,
    // the pairing window and listening stay, and clients reconnect by themselves.
    void disconnectClients(const QString &reason);

    LanServerState snapshot() const;
    QList<PairedDevice> devices() const;
    bool isRunning() const { return listener_ != nullptr; }
    // How long paired machines' transactions have held the database's turn since sharing
    // began (RemoteServer::turnHeld).
    std::chrono::nanoseconds clientsTurnHeld() const;

    // The machine's private, non-loopback IPv4 addresses, in interface order, as dotted
    // text; empty when there are none or they cannot be read.
    static QStringList localAddresses();

    // ---- What the handshake reads
    QString appVersion() const override { return appVersion_; }
    const KeyIdentity &identity() const override { return identity_; }
    bool pairingWindowOpen() const override { return pairingUntil_.has_value(); }
    bool isPaired(const QByteArray &clientKey) const override;
    void onPairRequest(const PairRequest &request, std::function<void(bool)> decide) override;
    // Answers the pending request no and clears it, when it is `request`.
    void onPairRequestEnded(const PairRequest &request) override;
    // The shop's name as the function reads it now, so a rename reaches the next handshake.
    QString shopName() const override { return shopNameFn_ ? shopNameFn_() : QString(); }

    // The time of pairing and last-seen records; the system's local time unless set (tests).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

signals:
    // A new snapshot (start, stop, pairing window, request, decision, sessions, revocation).
    void changed(const LanServerState &state);

private:
    void onConnection();
    void onHandshakeDone(FrameSocket *frames, ServerHandshakeOutcome outcome);
    void adoptSession(ServerSession session);
    // The name a paired machine gave itself; empty once it is no longer paired.
    QString deviceName(const QString &fingerprint) const;
    void touch(const QString &fingerprint);
    void closeSession(const QString &fingerprint, const QString &reason);
    void retireRemoteServer();
    void emitChanged();
    QDateTime now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

    const QString appVersion_;
    AppDatabase &database_;
    const KeyIdentity identity_;
    AuditFn audit_;
    std::function<QString()> shopNameFn_;
    std::shared_ptr<DeviceStore> store_;
    std::function<QDateTime()> now_;

    QTcpServer *listener_ = nullptr;
    RemoteServer *remote_ = nullptr;
    QList<QPointer<FrameSocket>> handshakes_; // accepted sockets still in their handshake
    QHash<QString, QPointer<SecureChannel>> sessions_;
    QTimer pairingTimer_;
    std::optional<QDateTime> pairingUntil_;
    std::optional<PairRequest> pending_;
    std::function<void(bool)> decide_;
    std::optional<QString> error_;
    bool disposed_ = false; // set while it is destroyed: nothing is published then
};
