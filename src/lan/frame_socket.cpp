#include "lan/frame_socket.h"

#include "domain/app_exception.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// How much one read asks the kernel for; a fuller buffer is read again at once.
constexpr qsizetype readChunk = 65536;

} // namespace

FrameSocket::FrameSocket(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , readTimer_(new QTimer(this))
{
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
    // The descriptor is kept in a copy of its own, so the socket object can go; what the
    // socket had already read comes first.
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        buffer_ = socket->readAll();
        fd_ = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    }
    socket->disconnect();
    socket->setParent(nullptr);
    socket->abort();
    socket->deleteLater();
    if (fd_ < 0) {
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
        return;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    readNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &FrameSocket::onReadable);
    writeNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &FrameSocket::onWritable);
    if (!buffer_.isEmpty())
        QMetaObject::invokeMethod(this, [this] { arrived(); }, Qt::QueuedConnection);
}

FrameSocket::~FrameSocket()
{
    delete readNotifier_;
    delete writeNotifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

// Reads what is waiting; the end of the stream finishes the socket once the frames that came
// before it are buffered.
void FrameSocket::onReadable()
{
    if (finished_ || fd_ < 0)
        return;
    // Drop what was already read before the buffer grows, so it never holds more than the
    // unread bytes and one chunk.
    if (readPos_ > 0) {
        buffer_.remove(0, readPos_);
        readPos_ = 0;
    }
    bool ended = false;
    qsizetype got = 0;
    for (;;) {
        const qsizetype start = buffer_.size();
        buffer_.resize(start + readChunk);
        const ssize_t n = ::recv(fd_, buffer_.data() + start, size_t(readChunk), 0);
        // Kept before the resize, which may allocate and so change errno.
        const int error = errno;
        buffer_.resize(start + qMax<ssize_t>(n, 0));
        if (n > 0) {
            got += n;
            if (n == readChunk && !(maxFrame_ == smallFrameLimit && buffer_.size() > smallBufferLimit))
                continue;
        } else if (n == 0 || (error != EAGAIN && error != EWOULDBLOCK && error != EINTR)) {
            ended = true;
        }
        break;
    }
    const QPointer<FrameSocket> self(this);
    if (got > 0)
        arrived();
    if (self && ended)
        finish();
}

// Checks the buffer against the limits, then hands frames to the reader and announces them.
void FrameSocket::arrived()
{
    if (finished_)
        return;
    if (maxFrame_ == smallFrameLimit && buffer_.size() - readPos_ > smallBufferLimit) {
        buffer_.clear();
        readPos_ = 0;
        finish();
        return;
    }
    if (nextFrameLength() > maxFrame_) {
        buffer_.clear();
        readPos_ = 0;
        finish();
        return;
    }
    const QPointer<FrameSocket> self(this);
    deliverToReader();
    if (self && !finished_)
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
        // The usual case, everything read: the room is kept for the next arrival unless a
        // large frame made it big.
        if (buffer_.capacity() > 4 * readChunk)
            buffer_.clear();
        else
            buffer_.resize(0);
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
    if (finished_ || closing_ || failed_ || fd_ < 0)
        return;
    char header[4];
    qToBigEndian<quint32>(quint32(payload.size()), header);
    if (outPos_ < outgoing_.size()) {
        // Behind what waits already, in order.
        outgoing_.append(header, 4);
        outgoing_.append(payload);
        return;
    }
    // Out now, length and payload in one call, rather than at the next pass of the event
    // loop: a request and its answer are small records that someone waits for.
    iovec parts[2] = {{header, 4}, {const_cast<char *>(payload.constData()), size_t(payload.size())}};
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t n;
    do
        n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        failLater();
        return;
    }
    const qsizetype sent = qMax<qsizetype>(n, 0);
    if (sent == 4 + payload.size())
        return;
    // The kernel's buffer is full: the rest goes when it has room.
    outgoing_.clear();
    outPos_ = 0;
    if (sent < 4)
        outgoing_.append(header + sent, 4 - sent);
    outgoing_.append(payload.constData() + qMax<qsizetype>(sent - 4, 0),
        payload.size() - qMax<qsizetype>(sent - 4, 0));
    writeNotifier_->setEnabled(true);
}

// The caller of write() may be walking a list that the end of this socket changes (its
// channel closing, its connection leaving a server's list): the socket stops sending now and
// finishes from the event loop, as it does when it never had a descriptor.
void FrameSocket::failLater()
{
    failed_ = true;
    outgoing_.clear();
    outPos_ = 0;
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    QMetaObject::invokeMethod(
        this, [this] { finish(); }, Qt::QueuedConnection);
}

void FrameSocket::onWritable()
{
    if (finished_ || fd_ < 0)
        return;
    sendPending();
}

// Sends what waits in outgoing_ as far as the kernel takes it; finishes a closing socket once
// everything went.
void FrameSocket::sendPending()
{
    while (outPos_ < outgoing_.size()) {
        const ssize_t n = ::send(fd_, outgoing_.constData() + outPos_,
            size_t(outgoing_.size() - outPos_), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            finish();
            return;
        }
        outPos_ += n;
    }
    outgoing_.clear();
    outPos_ = 0;
    writeNotifier_->setEnabled(false);
    if (closing_)
        finish();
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
    if (outPos_ >= outgoing_.size()) {
        finish();
        return;
    }
    // Flush for at most one second; whatever happens, the socket finishes.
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
    if (fd_ >= 0) {
        // Possibly inside one of their own signals: off now, gone later.
        for (QSocketNotifier *notifier : {readNotifier_, writeNotifier_}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        readNotifier_ = writeNotifier_ = nullptr;
        outgoing_.clear();
        outPos_ = 0;
        ::close(std::exchange(fd_, -1));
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
