#pragma once

#include "data/db/table_update.h"
#include "lan/lan_value.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class AppDatabase;
class RemoteTransport;
class SecureChannel;

// The client's end of the remote protocol over one secure channel, on the thread that owns
// the channel. It answers the host's requests (its first message, the server information,
// and its change notices), numbers this side's requests and matches the answers.
class RemoteClient : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of `channel`.
    explicit RemoteClient(SecureChannel *channel, QObject *parent = nullptr);
    ~RemoteClient() override;

    using Answer = std::function<void(LanValue result, std::exception_ptr error)>;
    // Sends a request; `answer` runs once with the result or the failure (at once when the
    // connection is closed, or the message is too large to send).
    void request(const LanValue &payload, Answer answer);
    // Sends a notice; its answer is not awaited.
    void notify(const LanValue &payload);
    // Where the host's notices go; called on this object's thread.
    void setNoticeSink(std::function<void(const TableUpdates &)> sink);

    // The round trips of this connection's transport: the crossings of the link a caller
    // waited for. Waiting for an answer counts one, unless another answer was already waited
    // for since that request left (answers come in order, so it is in too); notices, and
    // answers nobody waits for, count none. May be read from any thread.
    qint64 requestCount() const;

    bool hasServerInfo() const { return serverInfo_; }
    bool isClosed() const { return closed_; }
    // Closes the channel with "Đã đóng kết nối.".
    void close();

    // A transport for a RemoteExecutor on another thread (the database worker). A call from
    // this object's own thread waits in a local event loop.
    std::shared_ptr<RemoteTransport> transport();

    // Waits for the host's server information: `done` runs once, with nothing when it came, or
    // with the reason when the channel closed first or `timeout` passed (the channel is then
    // closed).
    void waitForServerInfo(std::chrono::milliseconds timeout, std::function<void(QString failure)> done);

signals:
    void serverInfoReceived();
    void closed(const QString &reason);

private:
    void onMessage(const LanValue &message);
    void handleRequest(qint64 id, const LanValue &payload);
    void onClosed(const QString &reason);
    void send(const LanValue &message);

    SecureChannel *channel_;
    qint64 nextId_ = 0;
    QHash<qint64, Answer> pending_;
    std::function<void(const TableUpdates &)> noticeSink_;
    bool serverInfo_ = false;
    bool closed_ = false;
    QString closeReason_;
    std::shared_ptr<struct RemoteClientLink> link_;
};

// Builds the database of a LAN client over `client` once the host's server information has
// arrived: every statement runs on the host. The database does not own `client`.
std::unique_ptr<AppDatabase> remoteDatabase(RemoteClient &client, int schemaVersion = 7);
