#pragma once

#include "data/db/app_database.h"
#include "lan/frame_socket.h"
#include "lan/remote_client.h"
#include "lan/remote_executor.h"
#include "lan/remote_server.h"
#include "lan/secure_channel.h"
#include "socket_pair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <utility>

// A client's link to a host over TCP on 127.0.0.1 through the secure channel, as the stores'
// remote tests use it; the handshake that would make the keys has tests of its own.

// Both ends of one secure channel: the client's, then the host's.
inline std::pair<SecureChannel *, SecureChannel *> channelPair(
    SocketPair sockets = SocketPair::open())
{
    const QByteArray keyCH(32, '1');
    const QByteArray keyHC(32, '2');
    auto *clientFrames = new FrameSocket(sockets.client);
    auto *hostFrames = new FrameSocket(sockets.server);
    // As the handshake leaves them: records of up to 32 MiB.
    clientFrames->allowLargeFrames();
    hostFrames->allowLargeFrames();
    return {new SecureChannel(clientFrames, keyCH, keyHC),
        new SecureChannel(hostFrames, keyHC, keyCH)};
}

// A client that `server` serves, once the host's server information has arrived.
inline std::unique_ptr<RemoteClient> connectTo(RemoteServer &server,
    const QString &machineName = QString(), SocketPair sockets = SocketPair::open())
{
    auto [clientEnd, hostEnd] = channelPair(sockets);
    server.serve(hostEnd, machineName);
    auto connection = std::make_unique<RemoteClient>(clientEnd);
    QString failure = QStringLiteral("<waiting>");
    connection->waitForServerInfo(
        std::chrono::seconds(5), [&](const QString &f) { failure = f; });
    EXPECT_TRUE(waitFor([&] { return failure != QStringLiteral("<waiting>"); }));
    EXPECT_EQ(failure, QString());
    return connection;
}

// Closes a client's link, then its database, as the program closes them: a job still sending
// a statement then fails as one without a link. Closed the other way round, the database waits
// for its worker while the worker waits for its request to be handed to the link on the very
// thread that is closing.
inline void closeLinkThenDatabase(
    std::unique_ptr<RemoteClient> &link, std::unique_ptr<AppDatabase> &db)
{
    link.reset();
    db.reset();
}

// The one integer a select on `db` gives, such as a count of rows, read on the calling thread.
inline qint64 countOn(AppDatabase &db, const QString &sql)
{
    return std::get<qint64>(db.select(sql).rows.at(0).at(0));
}

// Runs `job` on the database's worker, as a screen's job runs, and waits for it (for
// `timeoutMs` at most).
template<class Job>
auto runOnWorker(AppDatabase &db, QObject &context, Job job, int timeoutMs = 30000)
    -> decltype(job())
{
    using R = decltype(job());
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    db.run(
        std::move(job), &context,
        [promise](auto... result) { promise->set_value(result...); },
        [promise](const std::exception_ptr &e) { promise->set_exception(e); });
    EXPECT_TRUE(waitFor(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        timeoutMs));
    return future.get();
}

// The database of a client of the release before this one, whose stores read inside their
// transactions: the executor is this release's, but the database does not refuse a read while
// the host's turn is held. What the host must still bound and serve for such a peer is tested
// over it.
inline std::unique_ptr<AppDatabase> earlierReleaseDatabase(
    RemoteClient &client, int schemaVersion = AppDatabase::schemaVersion)
{
    class ReadsInside final : public QueryExecutor
    {
    public:
        explicit ReadsInside(std::unique_ptr<QueryExecutor> inner)
            : inner_(std::move(inner))
        { }
        void ensureOpen() override { inner_->ensureOpen(); }
        SqlResult select(const QString &sql, const SqlArgs &args) override
        {
            return inner_->select(sql, args);
        }
        QList<SqlResult> selectTogether(const QList<SqlStatement> &reads) override
        {
            return inner_->selectTogether(reads);
        }
        qint64 insert(const QString &sql, const SqlArgs &args) override
        {
            return inner_->insert(sql, args);
        }
        qint64 update(const QString &sql, const SqlArgs &args) override
        {
            return inner_->update(sql, args);
        }
        void execute(const QString &sql, const SqlArgs &args) override
        {
            inner_->execute(sql, args);
        }
        void writeUnanswered(const QString &sql, const SqlArgs &args) override
        {
            inner_->writeUnanswered(sql, args);
        }
        LaterNumber writeLater(const QString &sql, const SqlArgs &args, bool returnsId) override
        {
            return inner_->writeLater(sql, args, returnsId);
        }
        void awaitWrites() override { inner_->awaitWrites(); }
        void writeBatch(const QList<SqlStatement> &writes) override { inner_->writeBatch(writes); }
        bool writeBatchOrNoneUnanswered(const QList<SqlStatement> &writes, int depth) override
        {
            return inner_->writeBatchOrNoneUnanswered(writes, depth);
        }
        void readAhead(const QList<SqlStatement> &reads) override { inner_->readAhead(reads); }
        bool readsAhead() const override { return inner_->readsAhead(); }
        void executeBatch(const QStringList &statements) override
        {
            inner_->executeBatch(statements);
        }
        void executeEach(const QString &sql, const QList<SqlArgs> &argsList) override
        {
            inner_->executeEach(sql, argsList);
        }
        void begin(int depth) override { inner_->begin(depth); }
        void beginRunningAgain() override { inner_->beginRunningAgain(); }
        void commit(int depth) override { inner_->commit(depth); }
        void rollback(int depth) override { inner_->rollback(depth); }
        void close() override { inner_->close(); }
        void setPeerUpdateSink(std::function<void(const TableUpdates &)> sink) override
        {
            inner_->setPeerUpdateSink(std::move(sink));
        }
        void publishUpdates(const TableUpdates &updates) override
        {
            inner_->publishUpdates(updates);
        }

    private:
        std::unique_ptr<QueryExecutor> inner_;
    };
    return std::make_unique<AppDatabase>(std::make_unique<ReadsInside>(
        std::make_unique<RemoteExecutor>(client.transport(), schemaVersion)));
}
