#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QSocketNotifier;
class QTcpSocket;
class QTimer;

// One connected TCP socket seen as a sequence of frames: a 32-bit big-endian payload length
// followed by the payload, nothing else. Everything runs on the event loop of the thread
// that owns it; one reader at a time.
//
// Before allowLargeFrames() a frame may carry at most 4,096 bytes and at most 64 KiB may wait
// unread, so an unauthenticated peer cannot make this side hold much; afterwards a frame may
// carry 32 MiB. The limit is applied to each frame as it is taken from the buffer, so frames
// that arrived together with the last handshake frame are read under the raised limit. A
// frame over the limit ends the connection without a word to the peer.
//
// Once connected, the socket's descriptor is read and written here directly: each arrival
// costs one read of everything waiting, and each frame one write of its length and payload
// together; the write notifier only runs while the kernel has not taken everything.
class FrameSocket : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 smallFrameLimit = 4096;
    static constexpr qint64 largeFrameLimit = 33554432;
    static constexpr qint64 smallBufferLimit = 65536;

    // Takes over a connected socket (the socket object itself goes) and turns on TCP no-delay.
    explicit FrameSocket(QTcpSocket *socket, QObject *parent = nullptr);
    ~FrameSocket() override;

    // Called with the next frame; with no frame once the socket has finished and every frame
    // that arrived before has been read; or with a LanException "Hết thời gian chờ phản hồi
    // từ bên kia." when `timeout` passes first (the socket then stays open). Called at once
    // when a frame is already waiting. One read may be pending at a time.
    using ReadHandler
        = std::function<void(std::optional<QByteArray> frame, std::exception_ptr error)>;
    void read(ReadHandler handler, std::optional<std::chrono::milliseconds> timeout = {});

    // The next complete frame, or nothing when none has fully arrived (or it is over the
    // limit, which finishes the socket).
    std::optional<QByteArray> takeFrame();

    // Sends one frame. Ignored once finished. A write the kernel refuses finishes the socket
    // from the event loop, never inside this call: later writes are dropped until then.
    void write(const QByteArray &payload);

    // Sends what is still pending for at most one second, then finishes. `done` runs once
    // the socket has finished (at once when it already has).
    void close(std::function<void()> done = {});

    // Raises the frame limit to 32 MiB, for good.
    void allowLargeFrames();

    bool isFinished() const { return finished_; }
    qint64 frameLimit() const { return maxFrame_; }

signals:
    // Bytes arrived; takeFrame() may give frames now.
    void framesArrived();
    // The socket ended (closed here, by the peer, by an error or by an oversize frame).
    void finished();

private:
    void onReadable();
    void onWritable();
    void sendPending();
    void arrived();
    void deliverToReader();
    void finish();
    void failLater();
    qint64 nextFrameLength() const;

    int fd_ = -1;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    QByteArray outgoing_; // what the kernel did not take yet, from outPos_ on
    qsizetype outPos_ = 0;
    qint64 maxFrame_ = smallFrameLimit;
    QByteArray buffer_;
    qsizetype readPos_ = 0;
    ReadHandler reader_;
    QTimer *readTimer_ = nullptr;
    bool finished_ = false;
    bool closing_ = false;
    bool failed_ = false; // a write was refused; finishing from the event loop
    QList<std::function<void()>> closeWaiters_;
};
