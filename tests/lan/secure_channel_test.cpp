/*
 * Drives one SecureChannel against a bare frame socket on the other end of a connected pair, so
 * each test can write hand-sealed records, valid or damaged, and open what the channel sends. The
 * fixture keeps the close reasons and received values that the channel's signals report, and the
 * tests wait on those lists. Both directions number their records separately, and the number is
 * never passed along with a frame: it selects the nonce, so writer and reader must count in step.
 * Every test calls start() before it touches the channel or the peer.
 */
#include "lan/frame_socket.h"
#include "lan/lan_crypto.h"
#include "lan/message_codec.h"
#include "lan/secure_channel.h"
#include "socket_pair.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray keyAB(32, 'A');
const QByteArray keyBA(32, 'B');

// The sealed plaintext is one type byte followed by the payload. The tests use type 0 for data, 1
// for a ping, 2 for a pong and 3 for a close with its reason.
QByteArray record(const QByteArray &key, quint64 counter, quint8 type, const QByteArray &payload)
{
    return lancrypto::aesGcmSeal(
        key, SecureChannel::nonceFor(counter), QByteArray(1, char(type)) + payload);
}

// A channel under test on one end (sending with keyAB), a bare frame socket on the other
// that reads and writes records by hand.
class ChannelTest : public ::testing::Test
{
protected:
    // May be called again within a test to get a fresh pair, but reasons, received and
    // peerRecvCounter carry over, so the caller must reset those it still relies on.
    void start(SecureChannel::Options options = {})
    {
        SocketPair pair = SocketPair::open();
        channel = std::make_unique<SecureChannel>(
            new FrameSocket(pair.client), keyAB, keyBA, std::move(options));
        peer = std::make_unique<FrameSocket>(pair.server);
        peer->allowLargeFrames();
        connect();
    }
    void connect()
    {
        QObject::connect(channel.get(), &SecureChannel::closed,
            [this](const QString &reason) { reasons.append(reason); });
        QObject::connect(channel.get(), &SecureChannel::messageReceived,
            [this](const LanValue &m) { received.append(m); });
    }

    // The next record the channel sent, opened with its counter.
    QByteArray nextPlain()
    {
        std::optional<QByteArray> frame;
        waitFor([&] { return (frame = peer->takeFrame()).has_value() || peer->isFinished(); });
        if (!frame)
            return QByteArray("<none>");
        auto plain = lancrypto::aesGcmOpen(keyAB, SecureChannel::nonceFor(peerRecvCounter++), *frame);
        return plain ? *plain : QByteArray("<undecryptable>");
    }

    // Comparing the whole list also fails the test if closed was emitted twice or with another
    // reason first.
    bool closedWith(const QString &reason)
    {
        return waitFor([&] { return !reasons.isEmpty(); }) && reasons == QStringList {reason};
    }

    std::unique_ptr<SecureChannel> channel;
    std::unique_ptr<FrameSocket> peer;
    quint64 peerRecvCounter = 1;
    QStringList reasons;
    QList<LanValue> received;
};

TEST_F(ChannelTest, RecordsAreNumberedFromOneUnderTheSendersKey)
{
    start();
    channel->send(LanValue::List {1, u"một"_s});
    channel->send(QByteArray(10000, 'z')); // more than a handshake frame may carry
    EXPECT_EQ(nextPlain(), QByteArray(1, '\0') + encodeMessage(LanValue::List {1, u"một"_s}));
    EXPECT_EQ(nextPlain(), QByteArray(1, '\0') + encodeMessage(QByteArray(10000, 'z')));

    peer->write(record(keyBA, 1, 0, encodeMessage(u"xin chào"_s)));
    peer->write(record(keyBA, 2, 1, {})); // a ping is answered with a pong
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received.first(), LanValue(u"xin chào"_s));
    EXPECT_EQ(nextPlain(), QByteArray(1, '\2'));
    EXPECT_FALSE(channel->isClosed());
}

struct BadRecord
{
    const char *name;
    QList<QByteArray> frames;
};

// GoogleTest finds this by argument lookup and prints the short name rather than the raw bytes of
// the parameter.
void PrintTo(const BadRecord &c, std::ostream *out)
{
    *out << c.name;
}

class ChannelRejects : public ChannelTest, public ::testing::WithParamInterface<BadRecord>
{ };

TEST_P(ChannelRejects, ClosesWithTheInvalidChannelReason)
{
    start();
    for (const QByteArray &frame : GetParam().frames)
        peer->write(frame);
    EXPECT_TRUE(closedWith(u"Kênh mã hóa không hợp lệ, đã ngắt kết nối."_s));
    EXPECT_TRUE(waitFor([&] { return peer->isFinished(); }));
}

// Namespace-scope objects are initialised in order within a file, so these must stay below the
// keys they are sealed with.
const QByteArray data1 = record(keyBA, 1, 0, encodeMessage(1));
const QByteArray data2 = record(keyBA, 2, 0, encodeMessage(2));

INSTANTIATE_TEST_SUITE_P(Records, ChannelRejects,
    ::testing::Values(BadRecord {"replayed", {data1, data1}},
        BadRecord {"swapped", {data2, data1}},
        BadRecord {"shorterThanTag", {QByteArray(15, 'x')}},
        BadRecord {"emptyFrame", {QByteArray()}},
        BadRecord {"emptyPlaintext", {lancrypto::aesGcmSeal(keyBA, SecureChannel::nonceFor(1), {})}},
        BadRecord {"unknownType", {record(keyBA, 1, 9, {})}},
        BadRecord {"undecodableData", {record(keyBA, 1, 0, QByteArray("\xFF", 1))}},
        BadRecord {"wrongKey", {record(keyAB, 1, 0, encodeMessage(1))}},
        BadRecord {"changedByte", {[] {
                       QByteArray r = data1;
                       r[0] = char(r[0] ^ 1);
                       return r;
                   }()}}),
    [](const auto &info) { return std::string(info.param.name); });

// The channel has to work through records already delivered before it reacts to the end of the
// socket, or the user would see the generic lost-connection reason.
TEST_F(ChannelTest, PeersCloseReasonIsReadEvenWhenTheSocketEndsRightAfterIt)
{
    start();
    peer->write(record(keyBA, 1, 0, encodeMessage(u"cuối"_s)));
    peer->write(record(keyBA, 2, 3, encodeMessage(u"Máy chủ đã dừng chia sẻ."_s)));
    peer->close();
    EXPECT_TRUE(closedWith(u"Máy chủ đã dừng chia sẻ."_s));
    EXPECT_EQ(received, QList<LanValue> {LanValue(u"cuối"_s)});
}

TEST_F(ChannelTest, CloseRecordWithoutTextAndASocketThatJustEnds)
{
    start();
    // The payload decodes, but to a number instead of text, so a default reason is reported.
    peer->write(record(keyBA, 1, 3, encodeMessage(42)));
    EXPECT_TRUE(closedWith(u"Bên kia đã ngắt kết nối."_s));

    // closedWith expects exactly one reason, so the one from the first half must go.
    reasons.clear();
    start();
    peer->close();
    EXPECT_TRUE(closedWith(u"Mất kết nối."_s));
}

TEST_F(ChannelTest, CloseSendsEarlierMessagesFirstAndOnlyOnce)
{
    start();
    channel->send(1);
    channel->send(2);
    channel->close(u"Máy khách đã đóng."_s);
    channel->close(u"lần hai"_s);
    channel->send(3);
    EXPECT_EQ(nextPlain(), QByteArray(1, '\0') + encodeMessage(1));
    EXPECT_EQ(nextPlain(), QByteArray(1, '\0') + encodeMessage(2));
    EXPECT_EQ(nextPlain(), QByteArray(1, '\3') + encodeMessage(u"Máy khách đã đóng."_s));
    EXPECT_TRUE(closedWith(u"Máy khách đã đóng."_s));
    EXPECT_TRUE(waitFor([&] { return peer->isFinished(); }));
    // With the socket finished, a leftover frame here would mean that send(3) or the second close
    // still produced a record.
    EXPECT_FALSE(peer->takeFrame().has_value());
    EXPECT_EQ(reasons.size(), 1);
}

TEST_F(ChannelTest, SilentPeerIsDroppedAfterFourteenSecondsOfItsClock)
{
    // The channel outlives this function's locals because the fixture owns it, so the clock shares
    // ownership of the value it reads.
    auto now = std::make_shared<qint64>(0);
    start(SecureChannel::Options {[now] { return *now; }, 20, 14000, 1});
    // Pings go out while the peer is within the limit; a record from it counts as activity.
    EXPECT_EQ(nextPlain(), QByteArray(1, '\1'));
    *now = 10000;
    peer->write(record(keyBA, 1, 0, encodeMessage(0)));
    // The record must be handled while the clock still shows 10000. Silence is then 24000 - 10000
    // = 14000, exactly the limit and still accepted, while 24001 makes it 14001 and closes the
    // channel.
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    *now = 24000;
    EXPECT_EQ(nextPlain(), QByteArray(1, '\1'));
    EXPECT_FALSE(channel->isClosed());
    *now = 24001;
    EXPECT_TRUE(closedWith(u"Mất kết nối (không còn phản hồi)."_s));
    // The peer is told why, after any pings still queued.
    QByteArray plain;
    do {
        plain = nextPlain();
    } while (plain == QByteArray(1, '\1'));
    EXPECT_EQ(plain, QByteArray(1, '\3') + encodeMessage(u"Mất kết nối (không còn phản hồi)."_s));
}

TEST_F(ChannelTest, ClosesBeforeTheSendCounterWraps)
{
    const quint64 last = std::numeric_limits<quint64>::max();
    // The long ping interval keeps pings from using up counters. Sends 1 and 2 take last - 2 and
    // last - 1; the third would need last itself, which is refused, so the counter never wraps to
    // a nonce already used with this key.
    start(SecureChannel::Options {{}, 60000, 14000, last - 2});
    peerRecvCounter = last - 2;
    channel->send(1);
    channel->send(2);
    channel->send(3);
    EXPECT_EQ(nextPlain(), QByteArray(1, '\0') + encodeMessage(1));
    EXPECT_EQ(nextPlain(), QByteArray(1, '\0') + encodeMessage(2));
    EXPECT_TRUE(closedWith(u"Lỗi mã hóa khi gửi."_s));
}

TEST_F(ChannelTest, RefusesARecordPastTheLastCounter)
{
    const quint64 last = std::numeric_limits<quint64>::max();
    // The starting counter applies to receiving too: last - 1 is accepted, and the next record is
    // refused although it is correctly sealed.
    start(SecureChannel::Options {{}, 60000, 14000, last - 1});
    peer->write(record(keyBA, last - 1, 0, encodeMessage(1)));
    peer->write(record(keyBA, last, 0, encodeMessage(2)));
    EXPECT_TRUE(closedWith(u"Kênh mã hóa không hợp lệ, đã ngắt kết nối."_s));
    EXPECT_EQ(received, QList<LanValue> {LanValue(1)});
}

} // namespace
