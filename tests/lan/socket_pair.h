#pragma once

#include "support/wait_for.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

// Two connected TCP sockets on 127.0.0.1, on a port the system chose. `client` and `server`
// are unowned until handed to a FrameSocket.
struct SocketPair
{
    QTcpSocket *client = nullptr;
    QTcpSocket *server = nullptr;

    static SocketPair open()
    {
        QTcpServer listener;
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        SocketPair pair;
        pair.client = new QTcpSocket;
        pair.client->connectToHost(QHostAddress::LocalHost, listener.serverPort());
        EXPECT_TRUE(waitFor([&] { return listener.hasPendingConnections(); }));
        pair.server = listener.nextPendingConnection();
        pair.server->setParent(nullptr);
        EXPECT_TRUE(waitFor([&] { return pair.client->state() == QAbstractSocket::ConnectedState; }));
        return pair;
    }
};
