/*
 * Frames from the socket go through pump to process, which opens each with the next receive number
 * and then emits the message, answers a ping or ends the channel. Whatever goes out passes through
 * enqueue, which numbers and seals it. The endings meet in markClosed, where closed_ lets the
 * closed signal out once. A slot may delete the channel during a signal, so pump, process and
 * onFramesFinished hold a QPointer and check it before touching members again.
 */
#include "lan/secure_channel.h"

#include "domain/app_exception.h"
#include "lan/frame_socket.h"
#include "lan/lan_crypto.h"
#include "lan/message_codec.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

namespace {

QString lostText() { return QStringLiteral("Mất kết nối."); }
QString invalidText() { return QStringLiteral("Kênh mã hóa không hợp lệ, đã ngắt kết nối."); }
QString sendFailedText() { return QStringLiteral("Lỗi mã hóa khi gửi."); }

std::function<qint64()> steadyClock()
{
    // Shared, because a std::function must be copyable: copies of the clock read the same timer
    // and so agree on its zero.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

SecureChannel::SecureChannel(FrameSocket *frames, QByteArray sendKey, QByteArray receiveKey,
    Options options, QObject *parent)
    : QObject(parent)
    , frames_(frames)
    , sendKey_(std::make_unique<lancrypto::AesGcmKey>(sendKey))
    , recvKey_(std::make_unique<lancrypto::AesGcmKey>(receiveKey))
    , options_(std::move(options))
    , timer_(new QTimer(this))
    , sendCounter_(options_.firstCounter)
    , recvCounter_(options_.firstCounter)
{
    if (!options_.nowMs)
        options_.nowMs = steadyClock();
    lastActivity_ = options_.nowMs();
    frames_->setParent(this);
    connect(frames_, &FrameSocket::framesArrived, this, &SecureChannel::pump);
    connect(frames_, &FrameSocket::finished, this, &SecureChannel::onFramesFinished);
    connect(timer_, &QTimer::timeout, this, &SecureChannel::tick);
    timer_->start(options_.pingIntervalMs);
    // Frames that arrived with the end of the handshake are already waiting.
    QMetaObject::invokeMethod(this, [this] {
        // Runs from the event loop after the constructor has returned, so the creator can connect
        // its slots before the first message is emitted.
        pump();
        if (frames_->isFinished())
            onFramesFinished();
    }, Qt::QueuedConnection);
}

SecureChannel::~SecureChannel()
{
    // The socket is a child and is deleted only in ~QObject, when this class's members are already
    // gone; its signals must not reach them by then.
    frames_->disconnect(this);
}

QByteArray SecureChannel::nonceFor(quint64 counter)
{
    // Number 1 gives eleven zero bytes and 01; number 258 ends in 01 02.
    QByteArray nonce(12, '\0');
    qToBigEndian<quint64>(counter, nonce.data() + 4);
    return nonce;
}

void SecureChannel::send(const LanValue &message)
{
    if (closing_)
        return;
    enqueue(data, encodeMessage(message));
}

void SecureChannel::sendEncoded(const QByteArray &encoded)
{
    if (closing_)
        return;
    enqueue(data, encoded);
}

void SecureChannel::enqueue(RecordType type, const QByteArray &payload)
{
    // While closing, only the close record passes, so a pong for a late ping cannot follow it.
    if (closed_ || (closing_ && type != closeRecord))
        return;
    // The last number is never used, so a counter cannot wrap and repeat a nonce.
    if (sendCounter_ == std::numeric_limits<quint64>::max()) {
        markClosed(sendFailedText());
        return;
    }
    // Counted before sealing, so a number is spent even when seal or write throws and no nonce
    // serves twice.
    const quint64 number = sendCounter_++;
    try {
        frames_->write(sendKey_->seal(nonceFor(number), char(type), payload));
    } catch (const std::exception &) {
        markClosed(sendFailedText());
    }
}

void SecureChannel::close(const QString &reason)
{
    if (closed_ || closing_)
        return;
    // Set before the close record is queued, so that no data can slip in behind it. The stored
    // reason is what onFramesFinished reports if the socket ends before the callback below.
    closing_ = true;
    closeReason_ = reason;
    timer_->stop();
    enqueue(closeRecord, encodeMessage(LanValue(reason)));
    // A failed seal or write has already ended the channel with its own reason, and that one
    // stands.
    if (closed_)
        return;
    QPointer<SecureChannel> self(this);
    frames_->close([self, reason] {
        if (self)
            self->markClosed(reason);
    });
}

void SecureChannel::pump()
{
    // A slot that runs an event loop can bring control back here. The nested call leaves the
    // frames to the outer loop, which keeps messages in order and one at a time.
    if (pumping_)
        return;
    pumping_ = true;
    QPointer<SecureChannel> self(this);
    while (self && !closed_) {
        std::optional<QByteArray> frame = frames_->takeFrame();
        if (!frame)
            break;
        if (!process(*frame))
            break;
    }
    if (self)
        pumping_ = false;
}

// Handles one record; false once the channel has ended or was destroyed meanwhile.
bool SecureChannel::process(const QByteArray &frame)
{
    std::optional<QByteArray> plain;
    if (recvCounter_ != std::numeric_limits<quint64>::max())
        plain = recvKey_->open(nonceFor(recvCounter_), frame);
    // An exhausted counter leaves `plain` unset and ends here too, as does a record without even a
    // type byte.
    if (!plain || plain->isEmpty()) {
        markClosed(invalidText());
        return false;
    }
    // Only a record that opened moves the counter and counts as a sign of life, whatever its type.
    ++recvCounter_;
    lastActivity_ = options_.nowMs();
    const quint8 type = quint8(plain->at(0));
    // The message after the type byte, read in place while `plain` lives.
    const QByteArray payload = QByteArray::fromRawData(plain->constData() + 1, plain->size() - 1);
    switch (type) {
    case data: {
        LanValue message;
        try {
            message = decodeMessage(payload);
        } catch (const LanException &) {
            markClosed(invalidText());
            return false;
        }
        QPointer<SecureChannel> self(this);
        emit messageReceived(message);
        return self && !closed_;
    }
    case ping:
        enqueue(pong, {});
        return !closed_;
    case pong:
        return true;
    case closeRecord: {
        LanValue reason;
        try {
            reason = decodeMessage(payload);
        } catch (const LanException &) {
            markClosed(invalidText());
            return false;
        }
        const QString text
            = reason.isText() ? reason.toText() : QStringLiteral("Bên kia đã ngắt kết nối.");
        closeReason_ = text;
        markClosed(text);
        return false;
    }
    default:
        markClosed(invalidText());
        return false;
    }
}

void SecureChannel::onFramesFinished()
{
    // Records that arrived before the end, a close record with its reason among them, are
    // read before the end is reported.
    QPointer<SecureChannel> self(this);
    pump();
    // If this side had begun to close, its own reason is reported rather than a lost connection.
    if (self && !closed_)
        markClosed(closeReason_.value_or(lostText()));
}

void SecureChannel::tick()
{
    if (closed_ || closing_)
        return;
    // Checked only on ticks: with the defaults, a peer silent from the start gets pings at 4, 8
    // and 12 s and is dropped at 16 s, the first tick past 14 s.
    if (options_.nowMs() - lastActivity_ <= options_.silenceLimitMs)
        enqueue(ping, {});
    else
        close(QStringLiteral("Mất kết nối (không còn phản hồi)."));
}

void SecureChannel::markClosed(const QString &reason)
{
    if (closed_)
        return;
    // Set before the socket is closed and the signal sent, so a call that comes back in through
    // either returns at once. The signal is last because its slot may delete the channel.
    closed_ = true;
    finalReason_ = reason;
    timer_->stop();
    frames_->close();
    emit closed(reason);
}
