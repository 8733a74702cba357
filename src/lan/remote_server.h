#pragma once

#include "data/db/app_database.h"
#include "data/db/remote_statement_scope.h"
#include "lan/kept_outcomes.h"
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
// What a client's statements write is reported as the host's own change when the host runs
// it, or commits the client's transaction: the host's lists hear of it then, and every other
// live client is told once, never the client that made it (it tells itself). A client's notice
// of a change the host already told is not told again; any other notice goes into the host's
// own change notices, sent once to every live client but the one it came from.
//
// The host remembers what became of each paired machine's last few transactions (committed,
// with the ids its inserts were given, or not), so that a machine whose link lost a commit's
// answer can ask on its next link (the question in remote_protocol.h); each commit is stored
// with its record (KeptOutcomes), which answers once the host has restarted.
//
// A client cannot hold the host: each of its requests runs within its statement limits (text
// length, time from the start of its preparing, value and answer size; it is interrupted
// when its client goes or cancels it), and a transaction (or exclusive block) is rolled back
// when it holds the turn with nothing running for the idle limit, or holds it for the hold
// limit in all, counted from its begin whatever it runs (a request running then is stopped).
// The client's requests on it are then answered with why, as a TransactionLostException (a
// rollback of it simply succeeds). Each limit enforced writes one line to the LAN log: the
// machine by its name, the limit, how long it held.
struct RemoteHostLimits
{
    RemoteStatementScope::Limits statement;
    std::chrono::milliseconds idle;
    std::chrono::milliseconds hold;
};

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
    // The longest a client's transaction keeps the host's till waiting, however busy it is:
    // a client's longest work in one transaction (a menu import, which sends its rows in a
    // few batches, or a stock count) takes a second or two over Wi-Fi; a loop or a retry
    // inside one never ends.
    static constexpr std::chrono::milliseconds holdLimit {30000};
    // Values and answers: nothing larger could travel back in one record anyway. Texts: the
    // stores' longest are a few kilobytes.
    static inline const RemoteStatementScope::Limits statementLimits {
        statementTimeBudget, 32 * 1024 * 1024, 32 * 1024 * 1024, nullptr, 1024 * 1024, {}};
    static RemoteHostLimits defaultLimits() { return {statementLimits, idleLimit, holdLimit}; }

    explicit RemoteServer(AppDatabase &db, QObject *parent = nullptr);
    RemoteServer(AppDatabase &db, const RemoteHostLimits &limits, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Serves one client over `channel` (taking ownership): sends the server information at
    // once. After stop() the channel is closed instead. `machineName` is the paired
    // machine's, for the log; `machine` tells it from the others (its key's fingerprint), so
    // that only it learns what became of its transactions, on any of its links (by its name
    // when not given).
    void serve(
        SecureChannel *channel, const QString &machineName = {}, const QString &machine = {});

    // The transactions remembered for each machine.
    static constexpr qsizetype outcomesRemembered = 32;
    // Accepts no new connection from now on; those being served go on.
    void stop();
    // Speaks only the written forms of the executor controls, as a host of an earlier release
    // does: its server information lists none more, and a faster form ends the link as a
    // malformed message. Set before serving.
    void speakWrittenFormsOnly() { writtenFormsOnly_ = true; }

    int connectionCount() const;
    // Executor numbers open now, newest first.
    QList<qint64> activeExecutors() const;
    // Requests received and waiting for their turn.
    int waitingRequests() const { return int(waiting_.size()); }
    // Requests started and not answered yet.
    int runningRequests() const { return int(running_.size()); }
    // How long clients' transactions and exclusive blocks have held the host's turn in all,
    // each from its outermost begin to its end: the most the host's own till waited for them.
    std::chrono::nanoseconds turnHeld() const { return turnHeld_; }

signals:
    // A client reported changed tables (already passed to the host's database).
    void clientNotice(const TableUpdates &updates);
    // A client's connection ended.
    void connectionClosed();

private:
    struct Connection;
    struct Executor;
    struct Pending;
    struct Outcome;

    void onMessage(const std::shared_ptr<Connection> &conn, const LanValue &message);
    void onRequest(const std::shared_ptr<Connection> &conn, qint64 id, const LanValue &payload);
    void onClosed(const std::shared_ptr<Connection> &conn);
    void answer(const std::shared_ptr<Connection> &conn, const LanValue &message);
    void answerBytes(const std::shared_ptr<Connection> &conn, const QByteArray &bytes);
    void onTablesUpdated(const TableUpdates &updates, AppDatabase::SessionId session);
    void relayNotice(const TableUpdates &updates, const Connection *except);
    // A new outermost transaction of `conn`'s machine, named `name`, to be remembered.
    std::shared_ptr<Outcome> rememberOutcome(const Connection &conn, qint64 name);
    // Answers the question of what became of transaction `name` of `conn`'s machine, at once
    // or once it has ended.
    void answerOutcome(const std::shared_ptr<Connection> &conn, qint64 id, qint64 name);
    // Reads the records of earlier commits once, as the host starts serving.
    void readKeptOutcomes();

    // The executor a request names, by the connection's name for it, when this connection may
    // use it; throws otherwise.
    Executor *executorFor(const Connection &conn, std::optional<qint64> name);
    Executor *findExecutor(const Connection &conn, qint64 name) const;
    bool hasTurn(const Pending &request) const;
    // Answers a request that names an executor the host ended, or whose opening failed, as
    // that executor's end requires; false when it names none such.
    bool answerForEnded(const std::shared_ptr<Pending> &request);
    // One more failure of the level `request` names, answered without running it (the
    // counting rule in remote_protocol.h); a level still opening gets it once open.
    void countRefusal(const Pending &request);
    // The opening of the executor `conn` named `name` failed with `error`: what waits for it
    // fails the same way.
    void failOpening(
        const std::shared_ptr<Connection> &conn, qint64 name, const std::exception_ptr &error);
    void dispatch();
    void start(const std::shared_ptr<Pending> &request);
    void startAbandon(Executor &executor);
    void release(qint64 number);
    std::shared_ptr<Pending> runningRequest(const Connection &conn, qint64 id) const;
    // Which of a transaction's limits ended it.
    enum class Cut { idle, hold };
    void watchTurn();
    void onIdle();
    void onHoldOver();
    void cut(const std::shared_ptr<Executor> &newest, Cut why);
    void rollBackCut(const std::shared_ptr<Executor> &newest);

    AppDatabase &db_;
    RemoteHostLimits limits_;
    bool stopped_ = false;
    bool writtenFormsOnly_ = false;
    QList<std::shared_ptr<Connection>> connections_;
    std::deque<std::shared_ptr<Pending>> waiting_;
    QList<std::shared_ptr<Pending>> running_; // started, not answered yet
    QList<std::shared_ptr<Executor>> executors_; // open, newest first
    // Each machine's last transactions, oldest first.
    QHash<QString, QList<std::shared_ptr<Outcome>>> outcomes_;
    // The records of the commits stored with them, of this run and the ones before, once read.
    std::optional<KeptOutcomes> kept_;
    bool keptUnreadable_ = false;
    // Questions that came before the records were read: the connection, request and name.
    QList<std::tuple<std::weak_ptr<Connection>, qint64, qint64>> questionsBeforeRecords_;
    qint64 nextExecutor_ = 0;
    // The client whose notice the host's database is reporting now: it is not told again.
    const Connection *noticeFrom_ = nullptr;
    bool dispatching_ = false;
    QTimer *idleTimer_;
    std::optional<qint64> idleExecutor_; // the newest executor while it idles
    QTimer *holdTimer_; // runs while a transaction holds the turn
    std::chrono::nanoseconds turnHeld_ {0};
};
