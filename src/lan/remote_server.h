#pragma once

#include "data/db/app_database.h"
#include "data/db/remote_statement_scope.h"
#include "lan/lan_value.h"

#include <QList>
#include <QObject>

#include <chrono>

#include <deque>
#include <memory>
#include <optional>

class QTimer;
class SecureChannel;

// The host's end of the remote protocol: it serves its own database to every connected
// client, one protocol connection per secure channel.
//
// Transactions of all clients take turns: the open executors (transactions and exclusive
// blocks) form one list, newest first; a request for the root database runs only while the
// list is empty, a request for executor X only while X is the newest. A client's
// transaction is a session of the database, so the host's own statements never run inside
// it, nor its statements inside the host's own transactions. When a client goes away, its
// open transactions are rolled back once their turn comes and their running requests end.
//
// A client's notice goes into the host's own change notices; every change the host's database
// reports is sent once to every live client but the one it came from.
//
// A client cannot hold the host: each of its requests runs within statementLimits (time,
// value and answer size; it is interrupted when its client goes or cancels it), and a
// transaction (or exclusive block) holding the turn with nothing running for idleLimit is
// rolled back, whereupon the client's requests on it are answered "Máy chủ đã hủy thao tác
// này…" (a rollback of it simply succeeds).
class RemoteServer : public QObject
{
    Q_OBJECT
public:
    // Far above what any screen's statement takes on a year of data (well under a second),
    // short enough that the host's till, which waits for it, stays usable.
    static constexpr std::chrono::milliseconds statementTimeBudget {5000};
    // A client's transaction runs its statements back to back (a sale's in tens of
    // milliseconds over Wi-Fi); three seconds with nothing sent is a hung or sleeping machine.
    static constexpr std::chrono::milliseconds idleLimit {3000};
    // Values and answers: nothing larger could travel back in one record anyway.
    static inline const RemoteStatementScope::Limits statementLimits {
        statementTimeBudget, 32 * 1024 * 1024, 32 * 1024 * 1024, nullptr};

    explicit RemoteServer(AppDatabase &db, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Serves one client over `channel` (taking ownership): sends the server information at
    // once. After stop() the channel is closed instead.
    void serve(SecureChannel *channel);
    // Accepts no new connection from now on; those being served go on.
    void stop();

    int connectionCount() const;
    // Executor numbers open now, newest first.
    QList<qint64> activeExecutors() const;
    // Requests received and waiting for their turn.
    int waitingRequests() const { return int(waiting_.size()); }
    // Requests started and not answered yet.
    int runningRequests() const { return int(running_.size()); }

signals:
    // A client reported changed tables (already passed to the host's database).
    void clientNotice(const TableUpdates &updates);
    // A client's connection ended.
    void connectionClosed();

private:
    struct Connection;
    struct Executor;
    struct Pending;

    void onMessage(const std::shared_ptr<Connection> &conn, const LanValue &message);
    void onRequest(const std::shared_ptr<Connection> &conn, qint64 id, const LanValue &payload);
    void onClosed(const std::shared_ptr<Connection> &conn);
    void answer(const std::shared_ptr<Connection> &conn, const LanValue &message);
    void answerBytes(const std::shared_ptr<Connection> &conn, const QByteArray &bytes);
    void relayNotice(const TableUpdates &updates, const Connection *except);

    // The executor a request names, when this connection may use it; throws otherwise.
    Executor *executorFor(const Connection &conn, std::optional<qint64> number);
    bool hasTurn(std::optional<qint64> executor) const;
    void dispatch();
    void start(const std::shared_ptr<Pending> &request);
    void startAbandon(Executor &executor);
    void release(qint64 number);
    std::shared_ptr<Pending> runningRequest(const Connection &conn, qint64 id) const;
    void watchIdle();
    void expireIdle();

    AppDatabase &db_;
    bool stopped_ = false;
    QList<std::shared_ptr<Connection>> connections_;
    std::deque<std::shared_ptr<Pending>> waiting_;
    QList<std::shared_ptr<Pending>> running_; // started, not answered yet
    QList<std::shared_ptr<Executor>> executors_; // open, newest first
    qint64 nextExecutor_ = 0;
    // The client whose notice the host's database is reporting now: it is not told again.
    const Connection *noticeFrom_ = nullptr;
    bool dispatching_ = false;
    QTimer *idleTimer_;
    std::optional<qint64> idleExecutor_; // the newest executor while it idles
};
