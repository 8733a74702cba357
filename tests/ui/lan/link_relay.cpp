#include "lan/link_relay.h"

#include <QTcpSocket>
#include <QTimer>

struct LinkRelay::Link
{
    QTcpSocket *client = nullptr;
    QTcpSocket *host = nullptr;
    QByteArray toHostBeforeConnected;
    bool open = true;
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
        // One end closing closes the other, as the network would.
        connect(client, &QTcpSocket::disconnected, link->host, &QTcpSocket::disconnectFromHost);
        connect(link->host, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        link->host->connectToHost(QHostAddress::LocalHost, targetPort_);
    }
}

void LinkRelay::toClient(const std::shared_ptr<Link> &link, const QByteArray &bytes)
{
    const std::weak_ptr<Link> weak = link;
    // Equal delays keep the order in which the bytes came.
    QTimer::singleShot(delay_, this, [this, weak, bytes] {
        const auto l = weak.lock();
        if (l && l->open && !holding_)
            l->client->write(bytes);
    });
}

void LinkRelay::resetLinks()
{
    for (const std::shared_ptr<Link> &link : std::exchange(links_, {})) {
        link->open = false;
        link->client->abort();
        link->host->abort();
        link->client->deleteLater();
        link->host->deleteLater();
    }
    holding_ = false;
}
