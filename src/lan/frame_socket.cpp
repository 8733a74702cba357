#include "lan/frame_socket.h"

#include "domain/app_exception.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

FrameSocket::FrameSocket(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , socket_(socket)
    , readTimer_(new QTimer(this))
{
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    readTimer_->setSingleShot(true);
    connect(readTimer_, &QTimer::timeout, this, [this] {
        if (!reader_)
            return;
        ReadHandler handler = std::move(reader_);
        reader_ = nullptr;
        handler(std::nullopt,
            std::make_exception_ptr(
                LanException(QStringLiteral("Hết thời gian chờ phản hồi từ bên kia."))));
    });
    connect(socket, &QTcpSocket::readyRead, this, &FrameSocket::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        onReadyRead();
        finish();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        onReadyRead();
        finish();
    });
    if (socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    else if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] { onReadyRead(); }, Qt::QueuedConnection);
}

FrameSocket::~FrameSocket()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void FrameSocket::onReadyRead()
{
    if (finished_ || !socket_)
        return;
    const QByteArray chunk = socket_->readAll();
    if (!chunk.isEmpty())
        append(chunk);
}

void FrameSocket::append(const QByteArray &chunk)
{
    // Drop what was already read before the buffer grows, so it never holds more than the
    // unread bytes and one chunk.
    if (readPos_ > 0) {
        buffer_.remove(0, readPos_);
        readPos_ = 0;
    }
    buffer_.append(chunk);
    if (maxFrame_ == smallFrameLimit && buffer_.size() > smallBufferLimit) {
        buffer_.clear();
        finish();
        return;
    }
    if (nextFrameLength() > maxFrame_) {
        buffer_.clear();
        finish();
        return;
    }
    deliverToReader();
    if (!finished_)
        emit framesArrived();
}

qint64 FrameSocket::nextFrameLength() const
{
    if (buffer_.size() - readPos_ < 4)
        return -1;
    return qFromBigEndian<quint32>(buffer_.constData() + readPos_);
}

std::optional<QByteArray> FrameSocket::takeFrame()
{
    const qint64 length = nextFrameLength();
    if (length < 0)
        return std::nullopt;
    if (length > maxFrame_) {
        buffer_.clear();
        readPos_ = 0;
        finish();
        return std::nullopt;
    }
    if (buffer_.size() - readPos_ < 4 + length)
        return std::nullopt;
    QByteArray frame = buffer_.mid(readPos_ + 4, length);
    readPos_ += 4 + length;
    if (readPos_ == buffer_.size()) {
        buffer_.clear();
        readPos_ = 0;
    }
    return frame;
}

void FrameSocket::read(ReadHandler handler, std::optional<std::chrono::milliseconds> timeout)
{
    Q_ASSERT(!reader_);
    reader_ = std::move(handler);
    if (timeout)
        readTimer_->start(*timeout);
    deliverToReader();
}

void FrameSocket::deliverToReader()
{
    if (!reader_)
        return;
    std::optional<QByteArray> frame = takeFrame();
    if (!frame && !finished_)
        return;
    readTimer_->stop();
    ReadHandler handler = std::move(reader_);
    reader_ = nullptr;
    handler(std::move(frame), nullptr);
}

void FrameSocket::write(const QByteArray &payload)
{
    if (finished_ || closing_ || !socket_)
        return;
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    if (socket_->write(frame) != frame.size()) {
        finish();
        return;
    }
    // Out now rather than at the next pass of the event loop: a request and its answer are
    // small records that someone waits for.
    socket_->flush();
}

void FrameSocket::close(std::function<void()> done)
{
    if (finished_) {
        if (done)
            done();
        return;
    }
    if (done)
        closeWaiters_.append(std::move(done));
    if (closing_)
        return;
    closing_ = true;
    if (!socket_ || socket_->bytesToWrite() == 0) {
        finish();
        return;
    }
    // Flush for at most one second; whatever happens, the socket finishes.
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (socket_ && socket_->bytesToWrite() == 0)
            finish();
    });
    QTimer::singleShot(1000, this, [this] { finish(); });
}

void FrameSocket::allowLargeFrames()
{
    maxFrame_ = largeFrameLimit;
}

void FrameSocket::finish()
{
    if (finished_)
        return;
    finished_ = true;
    readTimer_->stop();
    if (socket_) {
        QTcpSocket *socket = socket_;
        socket_ = nullptr;
        socket->disconnect(this);
        socket->disconnectFromHost();
        socket->deleteLater();
    }
    const QPointer<FrameSocket> self(this);
    emit finished();
    if (!self)
        return;
    deliverToReader();
    if (!self)
        return;
    const auto waiters = std::move(closeWaiters_);
    closeWaiters_.clear();
    for (const auto &waiter : waiters)
        waiter();
}
