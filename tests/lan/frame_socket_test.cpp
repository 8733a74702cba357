#include "domain/app_exception.h"
#include "lan/frame_socket.h"
#include "socket_pair.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray framed(const QByteArray &payload)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

// A frame socket under test on one end, a raw socket on the other that writes bytes as the
// test chooses.
class FrameSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SocketPair pair = SocketPair::open();
        raw.reset(pair.client);
        frames = std::make_unique<FrameSocket>(pair.server);
    }

    void sendRaw(const QByteArray &bytes)
    {
        raw->write(bytes);
        raw->flush();
    }

    // Reads one frame with the event loop running; `outcome` tells what read() gave.
    struct Outcome
    {
        bool done = false;
        std::optional<QByteArray> frame;
        QString error;
    };
    Outcome readOne(std::optional<std::chrono::milliseconds> timeout = {})
    {
        auto outcome = std::make_shared<Outcome>();
        frames->read(
            [outcome](std::optional<QByteArray> frame, std::exception_ptr error) {
                outcome->done = true;
                outcome->frame = std::move(frame);
                if (error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const LanException &e) {
                        outcome->error = e.message();
                    }
                }
            },
            timeout);
        EXPECT_TRUE(waitFor([&] { return outcome->done; }));
        return *outcome;
    }

    std::unique_ptr<QTcpSocket> raw;
    std::unique_ptr<FrameSocket> frames;
};

TEST_F(FrameSocketTest, CutsFramesHoweverTheBytesArrive)
{
    const QList<QByteArray> payloads {QByteArray("first"), QByteArray(), QByteArray(3000, 'x'),
        QByteArray("last")};
    QByteArray stream;
    for (const QByteArray &p : payloads)
        stream += framed(p);
    // Several frames in one write, then the same stream one byte at a time.
    sendRaw(stream);
    for (char byte : stream) {
        sendRaw(QByteArray(1, byte));
        QCoreApplication::processEvents();
    }
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray &p : payloads) {
            const Outcome got = readOne(5s);
            ASSERT_TRUE(got.frame.has_value()) << got.error.toStdString();
            EXPECT_EQ(*got.frame, p);
        }
    }
}

TEST_F(FrameSocketTest, SmallLimitUntilLargeFramesAreAllowed)
{
    sendRaw(framed(QByteArray(4096, 'a')));
    EXPECT_EQ(readOne().frame->size(), 4096);

    frames->allowLargeFrames();
    sendRaw(framed(QByteArray(5000, 'b')));
    EXPECT_EQ(readOne().frame->size(), 5000);
}

TEST_F(FrameSocketTest, LengthAboveTheLimitClosesWithoutAWord)
{
    sendRaw(framed(QByteArray(4097, 'a')));
    ASSERT_TRUE(waitFor([&] { return frames->isFinished(); }));
    EXPECT_FALSE(readOne().frame.has_value());
    // The peer only sees the connection end; nothing was written to it.
    ASSERT_TRUE(waitFor([&] { return raw->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(raw->readAll(), QByteArray());
}

TEST_F(FrameSocketTest, UnreadSmallFramesCannotPileUpBeforeTheHandshakeEnds)
{
    const QByteArray frame = framed(QByteArray(1000, 'q'));
    for (int i = 0; i < 80 && !frames->isFinished(); ++i) {
        sendRaw(frame);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(waitFor([&] { return frames->isFinished(); }));
}

// The last handshake frame and a large record can arrive in one chunk: the record is cut
// under the limit in force when it is taken, not the one in force when it arrived.
TEST_F(FrameSocketTest, FrameAfterTheHandshakeInTheSameChunkUsesTheRaisedLimit)
{
    auto first = std::make_shared<std::optional<QByteArray>>();
    frames->read([&](std::optional<QByteArray> frame, std::exception_ptr) {
        *first = frame;
        frames->allowLargeFrames();
    });
    sendRaw(framed("ok") + framed(QByteArray(6000, 'r')));
    ASSERT_TRUE(waitFor([&] { return first->has_value(); }));
    EXPECT_EQ(**first, QByteArray("ok"));
    EXPECT_EQ(readOne(5s).frame->size(), 6000);
    EXPECT_FALSE(frames->isFinished());
}

TEST_F(FrameSocketTest, ReadTimeOutLeavesTheSocketOpen)
{
    const Outcome timedOut = readOne(50ms);
    EXPECT_EQ(timedOut.error, u"Hết thời gian chờ phản hồi từ bên kia."_s);
    EXPECT_FALSE(timedOut.frame.has_value());
    EXPECT_FALSE(frames->isFinished());

    sendRaw(framed("later"));
    EXPECT_EQ(*readOne(5s).frame, QByteArray("later"));
}

TEST_F(FrameSocketTest, QueuedFramesOutliveThePeerClosing)
{
    sendRaw(framed("one") + framed("two"));
    raw->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return frames->isFinished(); }));
    EXPECT_EQ(*readOne().frame, QByteArray("one"));
    EXPECT_EQ(*readOne().frame, QByteArray("two"));
    EXPECT_FALSE(readOne().frame.has_value());
    // Closing after the peer did, and twice, completes at once and does nothing more.
    int closes = 0;
    frames->close([&] { ++closes; });
    frames->close([&] { ++closes; });
    EXPECT_EQ(closes, 2);
}

TEST_F(FrameSocketTest, CloseFlushesWhatWasWrittenAndLaterWritesAreDropped)
{
    frames->write("bye");
    bool closed = false;
    frames->close([&] { closed = true; });
    frames->write("never");
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_TRUE(waitFor([&] { return raw->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(raw->readAll(), framed("bye"));
}

// A record larger than the kernel takes at once leaves in parts, and a record written
// meanwhile waits behind it.
TEST_F(FrameSocketTest, RecordsTheKernelTakesInPartsArriveWholeAndInOrder)
{
    QByteArray large(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 4099);
    frames->write(large);
    frames->write("after");
    const QByteArray expected = framed(large) + framed("after");
    QByteArray received;
    ASSERT_TRUE(waitFor([&] {
        received += raw->readAll();
        return received.size() >= expected.size();
    }));
    received += raw->readAll();
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    EXPECT_FALSE(frames->isFinished());
}

// Random frames, large and empty ones included, cut into random chunks: every frame arrives
// whole and in order, and nothing else does.
TEST_F(FrameSocketTest, RandomChunkingDeliversEveryFrameInOrder)
{
    frames->allowLargeFrames();
    QRandomGenerator rng(7);
    QList<QByteArray> payloads;
    QByteArray stream;
    for (int i = 0; i < 200; ++i) {
        QByteArray p(int(rng.bounded(i % 10 == 0 ? 70000 : 300)), Qt::Uninitialized);
        for (char &c : p)
            c = char(rng.bounded(256));
        payloads.append(p);
        stream += framed(p);
    }
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype n = qMin<qsizetype>(1 + rng.bounded(9000), stream.size() - at);
        sendRaw(stream.mid(at, n));
        at += n;
        if (rng.bounded(3) == 0)
            QCoreApplication::processEvents();
    }
    for (const QByteArray &p : payloads) {
        const Outcome got = readOne(10s);
        ASSERT_TRUE(got.frame.has_value());
        ASSERT_EQ(*got.frame, p);
    }
    EXPECT_FALSE(frames->takeFrame().has_value());
}

} // namespace
