/*
 * Relays TCP connections by pairing each accepted client socket with a new socket connected to the
 * target port. accept() wires both sockets with callbacks that share one Link, and what the host
 * sends passes through toClient(), where a timer delays it. The Link's `open` and `held` flags are
 * read when a callback or timer fires, so holdAnswers() and resetLinks() also act on bytes already
 * waiting.
 */
#include "lan/link_relay.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

// Closes `socket` with a reset rather than an orderly close: nothing queued is sent and the
// peer's next read fails.
void abortWithReset(QTcpSocket *socket)
{
    // The descriptor is -1 once the socket is closed, and there is then no option to set.
    if (socket->socketDescriptor() >= 0) {
        // Linger on with a timeout of 0 makes the close discard unsent data and send a reset; it
        // must be set before abort() closes the descriptor.
        const linger now {1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    socket->abort();
}

} // namespace

struct LinkRelay::Link
{
    QTcpSocket *client = nullptr;
    QTcpSocket *host = nullptr;
    QByteArray toHostBeforeConnected;
    bool open = true;
    bool held = false; // what the host sends is kept back
};

LinkRelay::LinkRelay(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , targetPort_(targetPort)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &LinkRelay::accept);
}

LinkRelay::~LinkRelay()
{
    resetLinks();
}

void LinkRelay::accept()
{
    while (QTcpSocket *client = server_.nextPendingConnection()) {
        auto link = std::make_shared<Link>();
        link->client = client;
        link->host = new QTcpSocket(this);
        client->setParent(this);
        links_.append(link);
        // The callbacks hold the link weakly, so being connected to a socket does not keep it
        // alive after links_ lets go.
        const std::weak_ptr<Link> weak = link;
        connect(client, &QTcpSocket::readyRead, this, [weak] {
            const auto l = weak.lock();
            if (!l || !l->open)
                return;
            const QByteArray bytes = l->client->readAll();
            if (l->host->state() == QAbstractSocket::ConnectedState)
                l->host->write(bytes);
            else
                l->toHostBeforeConnected += bytes;
        });
        connect(link->host, &QTcpSocket::connected, this, [weak] {
            const auto l = weak.lock();
            if (l && l->open)
                l->host->write(std::exchange(l->toHostBeforeConnected, {}));
        });
        connect(link->host, &QTcpSocket::readyRead, this, [this, weak] {
            const auto l = weak.lock();
            if (l && l->open)
                toClient(l, l->host->readAll());
        });
        // One end closing closes the other, as the network would, unless the link went silent.
        connect(client, &QTcpSocket::disconnected, link->host, &QTcpSocket::disconnectFromHost);
        connect(link->host, &QTcpSocket::disconnected, this, [weak] {
            const auto l = weak.lock();
            if (l && l->open && !l->held)
                l->client->disconnectFromHost();
        });
        link->host->connectToHost(QHostAddress::LocalHost, targetPort_);
    }
}

void LinkRelay::toClient(const std::shared_ptr<Link> &link, const QByteArray &bytes)
{
    const std::weak_ptr<Link> weak = link;
    // Equal delays keep the order in which the bytes came.
    QTimer::singleShot(delay_, this, [this, weak, bytes] {
        // Held bytes are counted, not stored, and only when their delay has run out.
        const auto l = weak.lock();
        if (l && l->open && !l->held)
            l->client->write(bytes);
        else if (l && l->open)
            heldBytes_ += bytes.size();
    });
}

void LinkRelay::holdAnswers()
{
    for (const std::shared_ptr<Link> &link : links_)
        link->held = true;
}

void LinkRelay::resetLinks()
{
    for (const std::shared_ptr<Link> &link : std::exchange(links_, {})) {
        // Cleared before the aborts, because abort() can emit disconnected at once and the
        // callbacks must then do nothing.
        link->open = false;
        abortWithReset(link->client);
        abortWithReset(link->host);
        // Deletion waits for the event loop, so a socket whose signal led here is not destroyed
        // while still emitting.
        link->client->deleteLater();
        link->host->deleteLater();
    }
}
