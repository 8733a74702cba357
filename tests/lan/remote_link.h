#pragma once

#include "data/db/app_database.h"
#include "lan/frame_socket.h"
#include "lan/remote_client.h"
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
