#pragma once

#include "lan/handshake.h"
#include "lan/key_identity.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class DeviceStore;
class FrameSocket;
class QTcpSocket;
class RelinkableTransport;
class RemoteClient;
class RemoteTransport;
class SecureChannel;

// One live connection of a LAN client to its host: the transport that runs statements on
// the host, the host's identity key and shop name, and the address it was made to.
class LanConnection : public QObject
{
    Q_OBJECT
public:
    LanConnection(RemoteClient *client, SecureChannel *channel, QByteArray serverKey,
        QString shopName, QString host, QObject *parent = nullptr);
    ~LanConnection() override;

    // Carries requests to the host while this connection lives.
    std::shared_ptr<RemoteTransport> transport() const;
    const QByteArray &serverKey() const { return serverKey_; }
    const QString &shopName() const { return shopName_; }
    const QString &host() const { return host_; }

    bool isClosed() const;
    // Requests made to the host whose answer was awaited, since the connection was made; may
    // be read from any thread while the connection lives.
    qint64 requestCount() const;
    // Sends `reason` to the host in a close record and ends the link; the object deletes
    // itself once the link has ended.
    void closeAndRelease(const QString &reason);

signals:
    // Once, when the link ends, with the reason.
    void lost(const QString &reason);

private:
    RemoteClient *client_; // owned; owns the channel
    QPointer<SecureChannel> channel_;
    QByteArray serverKey_;
    QString shopName_;
    QString host_;
};

struct LanConnectParams
{
    QString appVersion;
    QString deviceName;
    QString host;
    KeyIdentity identity;
    bool pairMode = false;
    int port = 47600;
    // Receives the pairing code in pair mode.
    std::function<void(const QString &code)> onCode;
    // Required in session mode: the host key pinned at pairing.
    QByteArray pinnedServerKey;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds serverInfoTimeout = std::chrono::seconds(10);
};

// One connection attempt under way. abort() ends it at once with `reason` as its failure.
class LanConnectAttempt : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(LanConnection *connection, std::exception_ptr error)>;
    LanConnectAttempt(LanConnectParams params, Done done, QObject *parent);
    void abort(const QString &reason);

private:
    void onConnected();
    void onSocketError();
    void onTimeout();
    void onSession(ClientSession session);
    void fail(std::exception_ptr error);
    QString unreachable(const QString &systemText) const;

    LanConnectParams params_;
    Done done_;
    QTcpSocket *socket_ = nullptr;
    FrameSocket *frames_ = nullptr;
    RemoteClient *client_ = nullptr;
    QTimer timer_;
};

// Builds one complete connection to a host: TCP (at most 5 s to connect), frames, the
// handshake, the secure channel and the remote database, ready once the host's server
// information arrived (at most 10 s). `done` runs once, from the event loop, with the
// connection (the caller owns it) or the failure, a LanException: "Địa chỉ máy chủ phải là
// địa chỉ IP trong mạng nội bộ, ví dụ 192.168.1.10.", "Cổng phải từ 1024 đến 65535 (mặc định
// 47600).", "Không kết nối được tới máy chủ …" with the system's text, or the handshake's and
// the channel's own sentences. Returns the attempt, owned by `parent`, which deletes itself
// when it ends; none when the address or port was refused (`done` has then run already).
LanConnectAttempt *connectToLanServer(
    LanConnectParams params, QObject *parent, LanConnectAttempt::Done done);

enum class LanClientPhase { unpaired, connecting, pairing, connected, lost };

// What the LAN screens show of the client.
struct LanClientState
{
    LanClientPhase phase = LanClientPhase::unpaired;
    std::optional<QString> message;
    std::optional<QString> code; // the six digits, only while pairing
    std::optional<QString> shopName; // only while connected
    std::optional<QString> host;
};

// Announces a change of the LAN situation (a role switch, another host): what was built on
// the old database is rebuilt.
class LanEpoch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    int value() const { return value_; }
    // Adds one and returns the value before.
    int bump();

signals:
    void changed(int value);

private:
    int value_ = 0;
};

// The client's one connection to its host: it pairs with a host, keeps the pairing in the
// device store, reconnects in the background (every 3 s, with the pinned host key) and hands
// the live connection to whoever waits for it.
//
// The data of a paired host is one database (database()) that outlives lost links: each new
// connection to the same host carries its statements, and every table counts as changed so
// that what is watched is read again. Screens and dialogs built on it stay as they were
// through a reconnection; only a connection to another host gives a new database.
//
// Everything runs on the thread that owns it (the UI thread); connection attempts never
// block it.
class LanClientManager : public QObject
{
    Q_OBJECT
public:
    // `onReconnected` runs when a connection is adopted that nobody was waiting for and that
    // brought another database (a first pairing, or a host with another key).
    LanClientManager(QString appVersion, std::function<void()> onReconnected,
        std::shared_ptr<DeviceStore> store, QObject *parent = nullptr);
    ~LanClientManager() override;

    const LanClientState &state() const { return state_; }
    // "lan_server_key" and "lan_server_host" are both present and not empty.
    bool hasPairing() const;
    // "lan_server_port_c", or 47600 when missing or not a number.
    int serverPort() const;
    // The live connection, if any.
    LanConnection *connection() const;
    // The database of the paired host, once connected to it: it stays the same through lost
    // links and reconnections to that host. Null before the first connection and after the
    // pairing was forgotten.
    std::shared_ptr<AppDatabase> database() const { return database_; }

    using Ready = std::function<void(LanConnection *connection, std::exception_ptr error)>;
    // Hands the live connection to `ready` at once; when there is none, as soon as the retry
    // loop connects (every caller waiting shares that one result). Without a pairing it
    // fails at once with "Chưa ghép nối với máy chủ."; when the pairing is forgotten meanwhile,
    // with "Đã bỏ ghép nối.". Nothing is called once `context` is gone.
    void ensureConnected(QObject *context, Ready ready);

    // Pairs with a new host: validates, shows the code through the state while the host's
    // owner compares it, and on approval stores the pairing and adopts the connection.
    // `done` receives nothing on success, else the failure (also shown in the state).
    void pair(const QString &deviceName, const QString &host, int port, QObject *context,
        std::function<void(std::exception_ptr error)> done);
    // Drops the pairing and the connection, ending an attempt under way.
    void forget();
    // Ends the retry loop's wait at once, or starts the loop.
    void retryNow();
    // Stops everything; no state is published afterwards.
    void dispose();

    // The pause between attempts; 3 s unless a test shortens it.
    void setRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }
    bool isLooping() const { return looping_; }

signals:
    // Every new state.
    void stateChanged(const LanClientState &state);
    // A new pairing was stored or the pairing was forgotten: the data this machine works on
    // belongs to another shop's list of staff from now on.
    void pairingChanged();

private:
    void setState(LanClientState state);
    KeyIdentity identity();
    QString storedHost() const;
    void retryLoop();
    void attempt();
    void sleep();
    void wake();
    void adopt(LanConnection *connection);
    void release(LanConnection *connection, const QString &reason);
    // Links `connection` to the database of its host, made anew for another host (the one of
    // `previous` closing with it); returns whether the database is new.
    bool linkDatabase(LanConnection *connection, LanConnection *previous);
    // Drops the database; it closes at once, or once `going`, a connection that may still
    // carry a statement, is gone.
    void closeDatabase(LanConnection *going = nullptr);
    void completeWaiters(LanConnection *connection, std::exception_ptr error);

    QString appVersion_;
    std::function<void()> onReconnected_;
    std::shared_ptr<DeviceStore> store_;
    LanClientState state_;
    QPointer<LanConnection> conn_;
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<RelinkableTransport> transport_;
    QByteArray databaseKey_; // the host key database_ belongs to
    struct Waiter
    {
        QPointer<QObject> context;
        Ready ready;
    };
    QList<Waiter> waiters_;
    QPointer<LanConnectAttempt> loopAttempt_;
    QPointer<LanConnectAttempt> pairAttempt_;
    bool looping_ = false;
    bool disposed_ = false;
    QTimer retryTimer_;
    std::chrono::milliseconds retryInterval_ = std::chrono::seconds(3);
};
