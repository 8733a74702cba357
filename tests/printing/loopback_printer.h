#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>

// A stand-in printer on 127.0.0.1, served on a thread of its own so that send() may block the
// test thread. It keeps every byte of each connection.
class LoopbackPrinter
{
public:
    // `neverReads`: accepts the connection and reads no byte, with a receive buffer as small
    // as the system allows, as a jammed printer's few kilobytes fill at once.
    enum class Mode { reads, neverReads };

    explicit LoopbackPrinter(Mode mode = Mode::reads)
    {
        thread_.start();
        server_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &server_,
            [this, mode] {
                if (mode == Mode::neverReads)
                    listenWithSmallReceiveBuffer();
                else
                    server_.listen(QHostAddress::LocalHost, 0);
                port_ = server_.serverPort();
                QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, mode] {
                    QTcpSocket *socket = server_.nextPendingConnection();
                    ++connections_;
                    if (mode == Mode::neverReads) {
                        socket->setReadBufferSize(1);
                        socket->setParent(&server_);
                        return;
                    }
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                        const QByteArray chunk = socket->readAll();
                        std::lock_guard lock(mutex_);
                        received_.append(chunk);
                    });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                        ++closed_;
                        socket->deleteLater();
                    });
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~LoopbackPrinter()
    {
        QMetaObject::invokeMethod(&server_, [this] { server_.close(); qDeleteAll(server_.children()); },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    int port() const { return port_; }
    QByteArray received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    int connections() const { return connections_; }
    int closed() const { return closed_; }

private:
    // The receive buffer is set before listening, so that each accepted connection has it
    // from its first byte on.
    void listenWithSmallReceiveBuffer()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int smallest = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::listen(fd, 8);
        server_.setSocketDescriptor(fd);
    }

    QThread thread_;
    QTcpServer server_;
    std::atomic<int> port_ = 0;
    std::atomic<int> connections_ = 0;
    std::atomic<int> closed_ = 0;
    std::mutex mutex_;
    QByteArray received_;
};
