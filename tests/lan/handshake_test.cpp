/*
 * Runs the LAN handshake over loopback sockets and checks what each side ends up with: a session,
 * a sentence explaining the refusal, or a plain close. Most tests drive both real sides through
 * runHandshake; others write the first message by hand or put a relay in between to change a
 * frame. Pairing comes first and gives the client the host's key to pin; a later session needs
 * that pin and the client's key in the host's paired list. The last tests check key derivation and
 * identities without a socket.
 */
#include "handshake_fixture.h"
#include "lan/lan_crypto.h"
#include "lan/message_codec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Pairs a client with `host` and returns the key it pinned.
QByteArray pair(TestHost &host, const KeyIdentity &client)
{
    auto run = runHandshake(host, clientParams(client, true));
    EXPECT_TRUE(run->client.has_value()) << run->clientError.toStdString();
    // TestHost does not record an approved client itself, so the key is added here; without it a
    // later session would be refused as not paired.
    host.paired.insert(client.publicKey());
    return run->client ? run->client->serverKey : QByteArray();
}

TEST(Handshake, PairingShowsTheSameCodeOnBothSidesThenSessionsUseThePinnedKey)
{
    TestHost host;
    const KeyIdentity client = KeyIdentity::generate();
    auto pairing = runHandshake(host, clientParams(client, true));
    ASSERT_TRUE(pairing->client.has_value()) << pairing->clientError.toStdString();
    ASSERT_TRUE(pairing->server && pairing->server->session);
    ASSERT_EQ(host.requests.size(), 1);
    // The two codes come by separate ways, the client's through onCode and the host's in the pair
    // request, so equality shows that both sides derived the same one.
    EXPECT_EQ(pairing->clientCode, host.requests.first().code);
    EXPECT_EQ(pairing->clientCode.size(), 6);
    EXPECT_EQ(host.requests.first().name, u"Quầy 2"_s);
    EXPECT_EQ(pairing->client->serverKey, host.id.publicKey());
    EXPECT_EQ(pairing->client->shopName, u"Quán Cà Phê Gió"_s);
    EXPECT_EQ(pairing->server->session->clientKey, client.publicKey());

    host.paired.insert(client.publicKey());
    // The third argument is the pinned key. In session mode the client compares the host's key
    // with it, and the host looks the client up in `paired`.
    auto session = runHandshake(host, clientParams(client, false, host.id.publicKey()));
    ASSERT_TRUE(session->client.has_value()) << session->clientError.toStdString();
    ASSERT_TRUE(session->server && session->server->session);
    EXPECT_EQ(host.requests.size(), 1); // no owner decision in session mode

    // The channels carry large messages both ways once the handshake is over.
    QList<LanValue> atHost, atClient;
    QObject::connect(session->server->session->channel, &SecureChannel::messageReceived,
        [&](const LanValue &m) { atHost.append(m); });
    QObject::connect(session->client->channel, &SecureChannel::messageReceived,
        [&](const LanValue &m) { atClient.append(m); });
    // 20000 bytes is well above the 4096 a frame socket takes before large frames are allowed, so
    // this arrives only if the host's side has raised its limit.
    session->client->channel->send(QByteArray(20000, 'c'));
    session->server->session->channel->send(u"đã nhận"_s);
    EXPECT_TRUE(waitFor([&] { return atHost.size() == 1 && atClient.size() == 1; }));
    EXPECT_EQ(atHost.first().toBytes().size(), 20000);
}

TEST(Handshake, SessionAgainstAnotherHostKeyFailsOnThePinBeforeTheSignature)
{
    TestHost host;
    const KeyIdentity client = KeyIdentity::generate();
    pair(host, client);
    host.id = KeyIdentity::generate(); // the host was reinstalled
    // The pin is a third key that the host held neither before nor after the change. The client is
    // still in the paired list, so the failure comes from the pin and not from a missing pairing.
    auto run = runHandshake(host, clientParams(client, false, KeyIdentity::generate().publicKey()));
    EXPECT_EQ(run->clientError,
        u"Khóa của máy chủ không khớp với lần ghép nối trước. Có thể đây không phải máy chủ của "
        u"quán: ghép nối lại nếu chắc chắn."_s);
}

struct RefusalCase
{
    const char *name;
    // Runs before the handshake starts and may change the host, the client's parameters or both.
    std::function<void(TestHost &, ClientHandshakeParams &)> setUp;
    QString clientError;
    bool withdrawn = false; // the request reached the owner and ended unanswered
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class HostRefusal : public ::testing::TestWithParam<RefusalCase>
{ };

TEST_P(HostRefusal, ClientReadsTheHostsSentence)
{
    TestHost host;
    ClientHandshakeParams params = clientParams(KeyIdentity::generate(), true);
    GetParam().setUp(host, params);
    ServerHandshakeParams serverParams;
    // The silent owner case has to run into this timeout, so it is short. The client waits much
    // longer, 10 s against 200 ms, so it reads the host's sentence instead of giving up first.
    serverParams.ownerTimeout = 200ms;
    params.pairReplyTimeout = 10s;
    auto run = runHandshake(host, params, serverParams);
    EXPECT_EQ(run->clientError, GetParam().clientError);
    ASSERT_TRUE(run->server.has_value());
    // A refusal that was told to the client is a third kind of outcome on the host: neither a
    // session nor a failure.
    EXPECT_FALSE(run->server->session.has_value());
    EXPECT_FALSE(run->server->failure.has_value());
    // onPairRequestEnded is for a request that closes without an answer. An owner who refuses has
    // answered, so `ended` stays empty in that case.
    EXPECT_EQ(host.ended.size(), GetParam().withdrawn ? 1 : 0);
    if (GetParam().withdrawn) {
        ASSERT_EQ(host.requests.size(), 1);
        EXPECT_EQ(host.ended.at(0).code, host.requests.at(0).code);
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, HostRefusal,
    ::testing::Values(
        RefusalCase {"appVersion",
            [](TestHost &, ClientHandshakeParams &p) { p.appVersion = u"1.0.9"_s; },
            u"Phiên bản Korvane không khớp (máy chủ 1.1.0, máy này 1.0.9). Cập nhật cùng một "
            u"phiên bản trên cả hai máy."_s},
        RefusalCase {"windowClosed", [](TestHost &h, ClientHandshakeParams &) { h.windowOpen = false; },
            u"Máy chủ chưa mở chế độ ghép nối. Trên máy chủ: Cài đặt → Máy chủ LAN → Ghép nối "
            u"máy mới."_s},
        RefusalCase {"notPaired",
            [](TestHost &h, ClientHandshakeParams &p) {
                p.pairMode = false;
                // The right key is pinned so that the client's own check passes and the host's
                // refusal is what it reports; `paired` is empty in a new TestHost.
                p.pinnedServerKey = h.id.publicKey();
            },
            u"Máy này chưa được ghép nối hoặc đã bị thu hồi. Ghép nối lại với máy chủ."_s},
        RefusalCase {"ownerRefuses",
            [](TestHost &h, ClientHandshakeParams &) { h.owner = TestHost::Owner::refuse; },
            u"Chủ quán đã từ chối hoặc hết thời gian ghép nối."_s},
        RefusalCase {"ownerNeverDecides",
            [](TestHost &h, ClientHandshakeParams &) { h.owner = TestHost::Owner::silent; },
            u"Chủ quán đã từ chối hoặc hết thời gian ghép nối."_s, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A hello written by hand, with one field changed, and the host's plain answer.
LanValue hostAnswerTo(TestHost &host, const QString &field, const LanValue &value)
{
    SocketPair sockets = SocketPair::open();
    FrameSocket client(sockets.client);
    FrameSocket server(sockets.server);
    std::optional<ServerHandshakeOutcome> outcome;
    serverHandshake(&server, host, {}, [&](ServerHandshakeOutcome o) {
        outcome = std::move(o);
        // Closing ends the client's read even when the host sent nothing; otherwise a silent
        // refusal would leave the wait below hanging until it gave up.
        server.close();
    });
    LanValue::Map hello {{u"t"_s, u"hello"_s}, {u"v"_s, 1}, {u"app"_s, u"1.1.0"_s},
        {u"schema"_s, 7}, {u"mode"_s, u"pair"_s}, {u"cid"_s, QByteArray(32, 'c')},
        {u"e"_s, lancrypto::x25519Generate().publicKey}};
    // The value is replaced in place and the other fields stay as they were, so the answer can be
    // put down to this one field.
    for (auto &[k, v] : hello) {
        if (k.toText() == field)
            v = value;
    }
    client.write(encodeMessage(hello));
    std::optional<QByteArray> reply;
    bool ended = false;
    client.read([&](std::optional<QByteArray> frame, std::exception_ptr) {
        reply = frame;
        ended = true;
    });
    EXPECT_TRUE(waitFor([&] { return ended && outcome.has_value(); }));
    // No frame means the host closed without a word. Its own failure then comes back as a text
    // value, which the caller can tell from a reply, since a reject is a map.
    if (!reply)
        return outcome && outcome->failure ? LanValue(outcome->failure->message()) : LanValue();
    return decodeMessage(*reply);
}

TEST(Handshake, HelloChecksInOrder)
{
    TestHost host;
    // Turns both kinds of answer into one string: a reject gives its msg, anything else is wrapped
    // in "<no reject: ...>", so a silent close can never pass for a sentence the client was sent.
    const auto rejectText = [&](const QString &field, const LanValue &value) {
        const LanValue answer = hostAnswerTo(host, field, value);
        return answer.isMap() && answer.find(u"t")->toText() == u"reject"
            ? answer.find(u"msg")->toText()
            : u"<no reject: "_s + (answer.isText() ? answer.toText() : QString()) + u">"_s;
    };
    EXPECT_EQ(rejectText(u"v"_s, 2),
        u"Phiên bản giao thức không khớp. Cập nhật Korvane trên cả hai máy."_s);
    // A different schema is reported with the app version sentence, so it names 1.1.0 twice here
    // although the two versions agree.
    EXPECT_EQ(rejectText(u"schema"_s, 6),
        u"Phiên bản Korvane không khớp (máy chủ 1.1.0, máy này 1.1.0). Cập nhật cùng một phiên "
        u"bản trên cả hai máy."_s);
    // Silent closes: the failure is the host's own, nothing reaches the client.
    EXPECT_EQ(rejectText(u"t"_s, u"hi"_s), u"<no reject: Gói đầu tiên không phải lời chào.>"_s);
    EXPECT_EQ(rejectText(u"mode"_s, u"admin"_s), u"<no reject: Chế độ kết nối không hợp lệ.>"_s);
    // 31 bytes is one short of the 32 that the hello normally carries.
    EXPECT_EQ(rejectText(u"cid"_s, QByteArray(31, 'c')), u"<no reject: Dữ liệu bắt tay không hợp lệ.>"_s);
    EXPECT_EQ(rejectText(u"e"_s, QByteArray(32, '\0')), u"<no reject: Dữ liệu bắt tay không hợp lệ.>"_s);
}

TEST(Handshake, ClientNameIsTrimmedDefaultedAndCut)
{
    const QString sixtyOne(61, u'N');
    // Outer spaces go, a name of spaces only becomes the default, and 61 characters are cut to 60.
    // The host gets the cleaned name in its pair request.
    for (const auto &[given, kept] : QList<std::pair<QString, QString>> {
             {u"  Quầy bar  "_s, u"Quầy bar"_s}, {u"   "_s, u"Máy khách"_s}, {sixtyOne, sixtyOne.left(60)}}) {
        TestHost host;
        auto run = runHandshake(host, clientParams(KeyIdentity::generate(), true, {}, given));
        ASSERT_EQ(host.requests.size(), 1);
        EXPECT_EQ(host.requests.first().name, kept);
    }
}

TEST(Handshake, OversizedHandshakeMessageClosesAtTheFrameLayer)
{
    TestHost host;
    // The 5000 character name makes the client's second message larger than the 4096 byte frame
    // limit. The hello has already passed, so the host reports the missing authentication step,
    // and the client just sees the connection end.
    auto run = runHandshake(host, clientParams(KeyIdentity::generate(), true, {}, QString(5000, u'x')));
    EXPECT_EQ(run->clientError, u"Máy chủ đóng kết nối trước khi xác nhận."_s);
    EXPECT_EQ(run->serverFailure(), u"Thiếu bước xác thực của máy khách."_s);
    EXPECT_TRUE(host.requests.isEmpty());
}

TEST(Handshake, ClientTimesOutWhenTheHostNeverAnswers)
{
    TestHost host;
    ClientHandshakeParams params = clientParams(KeyIdentity::generate(), true);
    params.replyTimeout = 100ms;
    // The last argument leaves the host's side out: its socket is open but nobody answers, so only
    // the client's 100 ms timeout can end the run.
    auto run = runHandshake(host, params, {}, true, false);
    EXPECT_EQ(run->clientError, u"Hết thời gian chờ phản hồi từ bên kia."_s);
}

// Forwards frames between a client and a host, letting a test change them on the way.
class Relay
{
public:
    // Called with each frame from the client, counted from 0; what it returns is sent on to the
    // host. The default passes frames through unchanged.
    std::function<QByteArray(int index, const QByteArray &)> toHost = [](int, auto f) { return f; };

    // The relay does not own the two sockets; they must outlive it.
    Relay(FrameSocket *fromClient, FrameSocket *toHostSide)
        : a_(fromClient), b_(toHostSide)
    {
        // The relay takes large frames from the start so that it never closes a connection by a
        // limit of its own.
        a_->allowLargeFrames();
        b_->allowLargeFrames();
        QObject::connect(a_, &FrameSocket::framesArrived, [this] {
            // Several frames can be waiting when the signal comes, so the queue is emptied each
            // time.
            while (auto f = a_->takeFrame())
                b_->write(toHost(sent_++, *f));
        });
        QObject::connect(b_, &FrameSocket::framesArrived, [this] {
            while (auto f = b_->takeFrame())
                a_->write(*f);
        });
        // An end on one side is passed to the other. Without this the client would not notice that
        // the host had closed.
        QObject::connect(a_, &FrameSocket::finished, [this] { b_->close(); });
        QObject::connect(b_, &FrameSocket::finished, [this] { a_->close(); });
    }

private:
    FrameSocket *a_;
    FrameSocket *b_;
    int sent_ = 0;
};

TEST(Handshake, TamperedAuthGetsNoReply)
{
    TestHost host;
    SocketPair clientSide = SocketPair::open();
    SocketPair hostSide = SocketPair::open();
    FrameSocket client(clientSide.client), relayA(clientSide.server), relayB(hostSide.client),
        server(hostSide.server);
    Relay relay(&relayA, &relayB);
    relay.toHost = [](int index, QByteArray frame) {
        // Frame 0 is the hello and frame 1 the client's authentication. One bit of one payload
        // byte is flipped; the length is untouched, so the frame still arrives whole and fails
        // only when it is decrypted.
        if (index == 1)
            frame[5] = char(frame[5] ^ 0x40);
        return frame;
    };
    std::optional<ServerHandshakeOutcome> hostOutcome;
    serverHandshake(&server, host, {}, [&](ServerHandshakeOutcome o) {
        hostOutcome = std::move(o);
        server.close();
    });
    QString clientError;
    clientHandshake(&client, clientParams(KeyIdentity::generate(), true), [](ClientSession s) { delete s.channel; },
        [&](const LanException &e) { clientError = e.message(); });
    ASSERT_TRUE(waitFor([&] { return hostOutcome && !clientError.isEmpty(); }));
    EXPECT_EQ(hostOutcome->failure->message(),
        u"Không giải mã được dữ liệu bắt tay (sai khóa hoặc bị can thiệp)."_s);
    EXPECT_EQ(clientError, u"Máy chủ đóng kết nối trước khi xác nhận."_s);
    EXPECT_TRUE(host.requests.isEmpty());
}

// An attacker in the middle must run a handshake of its own with each side; the owner then
// sees a code that differs from the one on the client's screen.
TEST(Handshake, ManInTheMiddleGetsDifferentCodesOnTheTwoSides)
{
    TestHost realHost;
    TestHost attacker; // poses as the host to the client
    const KeyIdentity client = KeyIdentity::generate();
    // These are two separate handshakes, and the second uses attacker.id as its client identity.
    // Each has its own key exchange and transcript, so the codes are derived from different
    // inputs.
    auto towardClient = runHandshake(attacker, clientParams(client, true));
    auto towardHost = runHandshake(realHost, clientParams(attacker.id, true));
    ASSERT_TRUE(towardClient->client && towardHost->client);
    ASSERT_EQ(realHost.requests.size(), 1);
    EXPECT_NE(towardClient->clientCode, realHost.requests.first().code);
    // And a session client that pinned the real host refuses the attacker.
    realHost.paired.insert(client.publicKey());
    // Listing the client here too rules out a refusal for not being paired, so only the pin can
    // stop the session.
    attacker.paired.insert(client.publicKey());
    auto session = runHandshake(attacker, clientParams(client, false, realHost.id.publicKey()));
    EXPECT_TRUE(session->clientError.startsWith(u"Khóa của máy chủ không khớp"_s));
}

TEST(Handshake, CodeKeepsLeadingZerosAndKeysDependOnEveryInput)
{
    int shortCodes = 0;
    for (int i = 0; i < 200; ++i) {
        // The inputs depend only on i, so each run of the test derives the same 200 codes.
        const handshake::Keys keys
            = handshake::deriveKeys(QByteArray(32, char(i)), lancrypto::sha256(QByteArray::number(i)));
        EXPECT_EQ(keys.code.size(), 6);
        shortCodes += keys.code.startsWith(u'0');
        EXPECT_NE(keys.clientToHost, keys.hostToClient);
    }
    // With evenly spread digits about 20 of 200 codes would start with 0. At least one must, and
    // each code above still has six characters, so the zero was not dropped.
    EXPECT_GT(shortCodes, 0);
    const QByteArray k(32, 'k');
    const QByteArray pairT = handshake::transcript(true, k, k, k, k);
    // The four byte strings are the same in both calls and only the mode differs, so a pairing and
    // a session can never share a transcript.
    EXPECT_NE(pairT, handshake::transcript(false, k, k, k, k));
    EXPECT_EQ(pairT.size(), 32);
}

TEST(KeyIdentityTest, SeedRoundTripAndFingerprint)
{
    const KeyIdentity id = KeyIdentity::generate();
    // The seed alone is enough to restore the identity; one of 31 bytes is refused with an
    // exception.
    EXPECT_EQ(KeyIdentity::fromSeed(id.seed()).publicKey(), id.publicKey());
    EXPECT_THROW(KeyIdentity::fromSeed(QByteArray(31, 's')), LanException);
    const QString fp = fingerprintOf(id.publicKey());
    // The fingerprint is the first 16 hex digits, which is 8 bytes, of the SHA-256 of the public
    // key. Paired devices use it as their id, so changing its form would change those ids.
    EXPECT_EQ(fp, QString::fromLatin1(lancrypto::sha256(id.publicKey()).toHex().left(16)));
    EXPECT_EQ(fp, fp.toLower());
    EXPECT_EQ(fp.size(), 16);
}

} // namespace
