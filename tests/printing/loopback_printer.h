#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <mutex>

// A stand-in printer on 127.0.0.1, served on a thread of its own so that send() may block the
// test thread. It keeps every byte of each connection.
class LoopbackPrinter
{
public:
    enum class Mode { reads, neverReads };

    explicit LoopbackPrinter(Mode mode = Mode::reads)
    {
        thread_.start();
        server_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &server_,
            [this, mode] {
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
    QThread thread_;
    QTcpServer server_;
    std::atomic<int> port_ = 0;
    std::atomic<int> connections_ = 0;
    std::atomic<int> closed_ = 0;
    std::mutex mutex_;
    QByteArray received_;
};
