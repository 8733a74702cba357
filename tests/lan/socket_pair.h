#pragma once

#include "support/wait_for.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

// Two connected TCP sockets on 127.0.0.1, on a port the system chose. `client` and `server`
// are unowned until handed to a FrameSocket.
struct SocketPair
{
    QTcpSocket *client = nullptr;
    QTcpSocket *server = nullptr;

    // `route` is given the port listened on and returns the one the client connects to: a
    // relay's, passing the bytes on to it (by default, that port itself).
    static SocketPair open(const std::function<quint16(quint16)> &route = {})
    {
        QTcpServer listener;
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        SocketPair pair;
        pair.client = new QTcpSocket;
        pair.client->connectToHost(
            QHostAddress::LocalHost, route ? route(listener.serverPort()) : listener.serverPort());
        EXPECT_TRUE(waitFor([&] { return listener.hasPendingConnections(); }));
        pair.server = listener.nextPendingConnection();
        pair.server->setParent(nullptr);
        EXPECT_TRUE(waitFor([&] { return pair.client->state() == QAbstractSocket::ConnectedState; }));
        return pair;
    }
};
