#include "printing/printer_transport.h"

#include "domain/app_exception.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

#include <memory>
#include <optional>

namespace {

QString endpoint(const QString &host, int port)
{
    return host + QStringLiteral(":") + QString::number(port);
}

AppException connectFailure(const QString &host, int port, const QString &reason)
{
    return AppException(QStringLiteral("Không kết nối được máy in ") + endpoint(host, port)
        + QStringLiteral(". Kiểm tra máy in đã bật, cùng mạng và đúng địa chỉ IP. (") + reason
        + QStringLiteral(")"));
}

AppException noAnswer(const QString &host, int port)
{
    return AppException(QStringLiteral("Máy in ") + endpoint(host, port)
        + QStringLiteral(" không phản hồi (quá thời gian chờ)."));
}

// Runs the event loop until `done` holds or `timeout` passes; false on the time-out. With a
// `poll` interval, `done` is also asked that often: for states no signal announces.
template<class Done>
bool waitUntil(QTcpSocket &socket, std::chrono::milliseconds timeout, Done done,
    std::chrono::milliseconds poll = std::chrono::milliseconds::zero())
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QTimer poller;
    QObject::connect(&poller, &QTimer::timeout, &loop, check);
    if (poll > std::chrono::milliseconds::zero())
        poller.start(poll);
    QObject::connect(&socket, &QAbstractSocket::connected, &loop, check);
    QObject::connect(&socket, &QIODevice::bytesWritten, &loop, check);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, check);
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &loop, check);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(timeout);
    loop.exec();
    return done();
}

// The bytes the socket's system send queue still holds: not sent yet, or sent and not yet
// acknowledged by the printer. None where the system cannot tell; the hand-over to the system
// is then all that can be known.
std::optional<int> unacknowledgedBytes(const QTcpSocket &socket)
{
#ifdef Q_OS_LINUX
    int queued = 0;
    if (socket.socketDescriptor() >= 0 && ::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &queued) == 0)
        return queued;
#else
    Q_UNUSED(socket);
#endif
    return std::nullopt;
}

} // namespace

TcpPrinterTransport::TcpPrinterTransport(QString host, int port,
    std::chrono::milliseconds connectTimeout, std::chrono::milliseconds writeTimeout,
    std::chrono::milliseconds closeTimeout)
    : host_(std::move(host))
    , port_(port)
    , connectTimeout_(connectTimeout)
    , writeTimeout_(writeTimeout)
    , closeTimeout_(closeTimeout)
{ }

void TcpPrinterTransport::send(const QByteArray &bytes)
{
    // A stored port is read without a range check; one no socket can use must not wrap round
    // to another printer's port.
    if (port_ < 1 || port_ > 65535)
        throw connectFailure(host_, port_, QStringLiteral("Invalid port"));

    // Destroyed on every path, without waiting for anything.
    const std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    const auto failed = [&] { return socket->error() != QAbstractSocket::UnknownSocketError; };

    socket->connectToHost(host_, quint16(port_));
    const bool connected = waitUntil(*socket, connectTimeout_,
        [&] { return socket->state() == QAbstractSocket::ConnectedState || failed(); });
    if (!connected || socket->state() != QAbstractSocket::ConnectedState) {
        const QString reason = failed() ? socket->errorString() : QStringLiteral("Connection timed out");
        socket->abort();
        throw connectFailure(host_, port_, reason);
    }

    // The job is out only once the printer has taken every byte: bytes handed to the system
    // may sit in its send queue for good when the printer reads nothing (jammed, out of paper,
    // a stalled spooler), and a close would not wait for them.
    socket->write(bytes);
    const auto drained = [&] {
        return socket->bytesToWrite() == 0 && unacknowledgedBytes(*socket).value_or(0) == 0;
    };
    const bool flushed = waitUntil(*socket, writeTimeout_,
        [&] { return drained() || failed(); }, std::chrono::milliseconds(20));
    if (failed()) {
        const QString reason = socket->errorString();
        socket->abort();
        throw connectFailure(host_, port_, reason);
    }
    if (!flushed) {
        socket->abort();
        throw noAnswer(host_, port_);
    }

    socket->disconnectFromHost();
    const bool closed = waitUntil(*socket, closeTimeout_, [&] {
        return socket->state() == QAbstractSocket::UnconnectedState
            || (failed() && socket->error() != QAbstractSocket::RemoteHostClosedError);
    });
    if (!closed) {
        socket->abort();
        throw noAnswer(host_, port_);
    }
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        const QString reason = socket->errorString();
        socket->abort();
        throw connectFailure(host_, port_, reason);
    }
}

BluetoothPrinterTransport::BluetoothPrinterTransport(QString address, BluetoothSend platformSend)
    : address_(std::move(address))
    , platformSend_(std::move(platformSend))
{ }

void BluetoothPrinterTransport::send(const QByteArray &bytes)
{
    if (platformSend_)
        platformSend_(address_, bytes);
    throw AppException(QStringLiteral("Thiết bị này không hỗ trợ in qua Bluetooth."));
}
