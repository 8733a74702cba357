#pragma once

#include "lan/lan_value.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class FrameSocket;
namespace lancrypto {
class AesGcmKey;
}
class QTimer;

// How a channel keeps time.
struct SecureChannelOptions
{
    // Milliseconds on a monotonic clock; tests pass a clock they move by hand.
    std::function<qint64()> nowMs;
    int pingIntervalMs = 4000;
    qint64 silenceLimitMs = 14000;
    // The number of the first record in each direction; only tests start elsewhere, to
    // reach the end of the counter.
    quint64 firstCounter = 1;
};

// The encrypted, ordered link both machines use after the handshake. Each message travels as
// one record: AES-256-GCM under the direction's key, the nonce being four zero bytes and the
// record's number as a 64-bit big-endian counter, starting at 1 in each direction. The
// receiver accepts exactly the next number, so a lost, replayed, reordered or altered record
// ends the channel. A ping goes out every 4 s; a peer silent for more than 14 s is dropped.
//
// The channel ends once, with one reason (the first one known): the text of the peer's close
// record, or "Mất kết nối.", "Mất kết nối (không còn phản hồi).", "Kênh mã hóa không hợp
// lệ, đã ngắt kết nối.", "Lỗi mã hóa khi gửi.". Failures never throw to its users.
class SecureChannel : public QObject
{
    Q_OBJECT
public:
    using Options = SecureChannelOptions;

    // Takes ownership of `frames` and starts at once: reading, the keep-alive, and the watch
    // on the socket's end.
    SecureChannel(FrameSocket *frames, QByteArray sendKey, QByteArray receiveKey,
        Options options = {}, QObject *parent = nullptr);
    ~SecureChannel() override;

    // Sends `message` as a data record. Ignored once the channel is closing or closed.
    void send(const LanValue &message);
    // The same for a message already encoded with encodeMessage.
    void sendEncoded(const QByteArray &encoded);

    // Sends a close record with `reason` after every record queued before it, then ends the
    // channel with that reason. Does nothing once closing or closed.
    void close(const QString &reason);

    bool isClosed() const { return closed_; }
    // The reason the channel ended with; empty while open.
    QString closeReason() const { return finalReason_; }

    // The nonce of record number `counter`.
    static QByteArray nonceFor(quint64 counter);

signals:
    // Each received data message, decoded, in order.
    void messageReceived(const LanValue &message);
    // Once, when the channel has ended, with the reason.
    void closed(const QString &reason);

private:
    enum RecordType : quint8 { data = 0, ping = 1, pong = 2, closeRecord = 3 };

    void enqueue(RecordType type, const QByteArray &payload);
    void pump();
    bool process(const QByteArray &frame);
    void onFramesFinished();
    void tick();
    void markClosed(const QString &reason);

    FrameSocket *frames_;
    std::unique_ptr<lancrypto::AesGcmKey> sendKey_;
    std::unique_ptr<lancrypto::AesGcmKey> recvKey_;
    Options options_;
    QTimer *timer_;
    quint64 sendCounter_;
    quint64 recvCounter_;
    qint64 lastActivity_;
    bool closing_ = false;
    bool closed_ = false;
    bool pumping_ = false;
    std::optional<QString> closeReason_;
    QString finalReason_;
};
