/*
 * Authenticates a client and a host to each other over a FrameSocket and gives each side a
 * SecureChannel on success. The client sends hello with a fresh X25519 key, the host answers
 * hello2 with its own fresh key and a signature, the client returns a sealed auth message, and the
 * host ends with a sealed ok or reject. Both sides hash the same transcript and derive from it,
 * together with the shared secret, one key per direction and a six-digit pairing code. ClientRun
 * and ServerRun hold one attempt each as a chain of single reads, and a step that throws ends the
 * attempt through its callback.
 */
#include "lan/handshake.h"

#include "domain/app_exception.h"
#include "lan/frame_socket.h"
#include "lan/lan_crypto.h"
#include "lan/message_codec.h"

#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace handshake {
namespace {

// Fixed texts that both sides mix into the handshake. Changing any of them makes this
// program unable to talk to an older one.
const QByteArray protocolLabel = QByteArrayLiteral("KORVANE-LAN-V01");
// Separate labels make HKDF yield independent outputs from one secret: the displayed code says
// nothing about the traffic keys, and a frame sealed for one direction does not open as one of the
// other.
const QByteArray codeLabel = QByteArrayLiteral("pcd");
const QByteArray clientToHostLabel = QByteArrayLiteral("c2h");
const QByteArray hostToClientLabel = QByteArrayLiteral("h2c");
const QByteArray authSuffix = QByteArrayLiteral("client");

// sizeof counts the terminating zero, hence the 1. The text is repeated here, so it has to be
// changed together with protocolLabel.
static_assert(sizeof("KORVANE-LAN-V01") - 1 == 15);

} // namespace

// Both sides must pass the keys in this order, client first, or their hashes differ and the
// signatures fail. The parts need no separators because their lengths are fixed; the callers check
// the received keys for 32 bytes beforehand.
QByteArray transcript(bool pairMode, const QByteArray &clientKey, const QByteArray &clientEphemeral,
    const QByteArray &hostEphemeral, const QByteArray &hostKey)
{
    QByteArray input;
    // 15 bytes of label, 1 of mode and 4 x 32 of keys make 144.
    input.reserve(144);
    input.append(protocolLabel);
    // The mode is part of the hash, so two sides that disagree about pairing cannot finish the
    // handshake.
    input.append(char(pairMode ? 1 : 0));
    input.append(clientKey);
    input.append(clientEphemeral);
    input.append(hostEphemeral);
    input.append(hostKey);
    return lancrypto::sha256(input);
}

Keys deriveKeys(const QByteArray &sharedSecret, const QByteArray &transcript)
{
    const QByteArray codeKey = lancrypto::hkdfSha256(sharedSecret, transcript, codeLabel, 32);
    const quint32 number = qFromBigEndian<quint32>(codeKey.constData());
    Keys keys;
    keys.clientToHost = lancrypto::hkdfSha256(sharedSecret, transcript, clientToHostLabel, 32);
    keys.hostToClient = lancrypto::hkdfSha256(sharedSecret, transcript, hostToClientLabel, 32);
    // The first four bytes, read big-endian, are reduced to six digits and padded on the left: 00
    // 0F 42 47 is 1000007, which leaves 7 and gives "000007".
    keys.code = QStringLiteral("%1").arg(number % 1000000u, 6, 10, QLatin1Char('0'));
    return keys;
}

// The host signs the bare transcript and the client this longer message, so a signature made by
// one side cannot be passed off as the other's.
QByteArray clientAuthMessage(const QByteArray &transcript)
{
    return transcript + authSuffix;
}

// The nonce is constant, and AES-GCM must not repeat one under the same key. That holds here
// because each direction's key seals a single handshake message: auth from the client, and either
// ok or reject from the host. One byte goes in front of the encoded map, and openMessage() drops
// it again.
QByteArray sealMessage(const QByteArray &key, const LanValue &map)
{
    return lancrypto::aesGcmSeal(key, QByteArray(12, '\0'), QByteArray(1, '\0') + encodeMessage(map));
}

// A frame sealed with another key or altered on the way gives no plaintext and throws; so does an
// empty plaintext, which lacks the leading byte.
LanValue openMessage(const QByteArray &key, const QByteArray &frame)
{
    const std::optional<QByteArray> plain = lancrypto::aesGcmOpen(key, QByteArray(12, '\0'), frame);
    if (!plain || plain->isEmpty())
        throw LanException(
            QStringLiteral("Không giải mã được dữ liệu bắt tay (sai khóa hoặc bị can thiệp)."));
    LanValue value = decodeMessage(plain->mid(1));
    // The callers look up fields at once, so a value that is not a map must not get past this
    // point.
    if (!value.isMap())
        throw LanException(
            QStringLiteral("Không giải mã được dữ liệu bắt tay (sai khóa hoặc bị can thiệp)."));
    return value;
}

} // namespace handshake

namespace {

using namespace handshake;

LanException invalidData()
{
    return LanException(QStringLiteral("Dữ liệu bắt tay không hợp lệ."));
}

// A missing field and one of another type both read as empty text, so a check of the message type
// fails for them as it does for a wrong name.
QString textOf(const LanValue *value)
{
    return value && value->isText() ? value->toText() : QString();
}

// Accepts null, so the result of find() can be passed directly. Keys and signatures go through
// this check before the crypto functions see them.
bool isBytesOf(const LanValue *value, qsizetype size)
{
    return value && value->isBytes() && value->toBytes().size() == size;
}

LanValue rejectMessage(const QString &text)
{
    return LanValue::Map {{u"t"_s, u"reject"_s}, {u"msg"_s, text}};
}

// The client's name as the host keeps it: trimmed, a default when empty, at most 60 UTF-16
// units without splitting a surrogate pair.
QString clientNameFrom(const LanValue *value)
{
    QString name = textOf(value).trimmed();
    if (name.isEmpty())
        return QStringLiteral("Máy khách");
    // Index 59 holds the last unit that would be kept. If it opens a surrogate pair, its other
    // half at index 60 would be cut off, so the name then ends after 59 units.
    if (name.size() > 60)
        name.truncate(name.at(59).isHighSurrogate() ? 59 : 60);
    return name;
}

void rethrow(const std::exception_ptr &error)
{
    std::rethrow_exception(error);
}

// One client attempt; lives on the frame socket until it ends.
class ClientRun : public QObject
{
public:
    // The run is a child of the socket: if the socket is deleted first, the run goes with it and
    // neither callback is called.
    ClientRun(FrameSocket *frames, ClientHandshakeParams params,
        std::function<void(ClientSession)> onSuccess,
        std::function<void(const LanException &)> onFailure)
        : QObject(frames)
        , frames_(frames)
        , params_(std::move(params))
        , onSuccess_(std::move(onSuccess))
        , onFailure_(std::move(onFailure))
    { }

    void start()
    {
        try {
            ephemeral_ = lancrypto::x25519Generate();
            const LanValue hello = LanValue::Map {
                {u"t"_s, u"hello"_s},
                {u"v"_s, protocolVersion},
                {u"app"_s, params_.appVersion},
                {u"schema"_s, handshake::schemaVersion},
                {u"mode"_s, params_.pairMode ? u"pair"_s : u"session"_s},
                {u"cid"_s, params_.identity.publicKey()},
                {u"e"_s, ephemeral_.publicKey},
            };
            frames_->write(encodeMessage(hello));
            // On a socket that has already finished, the write is dropped and this read reports no
            // frame at once, so the failure arrives before start() returns.
            frames_->read([this](auto frame, auto error) { guarded([&] { onHello2(frame, error); }); },
                params_.replyTimeout);
        } catch (const std::exception &) {
            fail(invalidData());
        }
    }

private:
    // Keeps exceptions out of the event loop, which calls these steps. A LanException keeps its
    // own message for the user; other standard exceptions become the general text about invalid
    // data.
    template<class F> void guarded(F &&step)
    {
        try {
            step();
        } catch (const LanException &e) {
            fail(e);
        } catch (const std::exception &) {
            fail(invalidData());
        }
    }

    void onHello2(const std::optional<QByteArray> &frame, const std::exception_ptr &error)
    {
        if (error)
            rethrow(error);
        if (!frame)
            throw LanException(QStringLiteral("Máy chủ đóng kết nối ngay khi bắt đầu."));
        const LanValue message = decodeMessage(*frame);
        if (!message.isMap())
            throw invalidData();
        // Checked before the message type, because a host that refuses hello answers with a plain
        // reject in place of hello2; no keys exist yet to seal it.
        checkReject(message);
        if (textOf(message.find(u"t")) != u"hello2")
            throw LanException(QStringLiteral("Máy chủ trả lời sai định dạng."));
        const LanValue *e = message.find(u"e");
        const LanValue *sid = message.find(u"sid");
        const LanValue *sig = message.find(u"sig");
        if (!isBytesOf(e, 32) || !isBytesOf(sid, 32) || !isBytesOf(sig, 64))
            throw invalidData();
        serverKey_ = sid->toBytes();
        // A session accepts only the key pinned at pairing. Pairing has no such key yet, so a new
        // host key passes here, and the code given to onCode can be compared with the one in the
        // host's PairRequest.
        if (!params_.pairMode && !lancrypto::constantTimeEquals(serverKey_, params_.pinnedServerKey))
            throw LanException(QStringLiteral(
                "Khóa của máy chủ không khớp với lần ghép nối trước. Có thể đây không phải máy chủ "
                "của quán: ghép nối lại nếu chắc chắn."));
        const QByteArray hash = transcript(params_.pairMode, params_.identity.publicKey(),
            ephemeral_.publicKey, e->toBytes(), serverKey_);
        // The signed hash contains the client's fresh key, so a hello2 recorded from an earlier
        // attempt does not verify.
        if (!lancrypto::ed25519Verify(serverKey_, hash, sig->toBytes()))
            throw LanException(QStringLiteral("Chữ ký của máy chủ không hợp lệ."));
        const std::optional<QByteArray> shared
            = lancrypto::x25519Shared(ephemeral_.privateKey, e->toBytes());
        if (!shared)
            throw invalidData();
        keys_ = deriveKeys(*shared, hash);
        // Reported before auth is sent, so the code is available on this side by the time the host
        // asks its owner.
        if (params_.pairMode && params_.onCode)
            params_.onCode(keys_.code);
        const LanValue auth = LanValue::Map {
            {u"t"_s, u"auth"_s},
            {u"sig"_s, params_.identity.sign(clientAuthMessage(hash))},
            {u"name"_s, params_.deviceName},
        };
        frames_->write(sealMessage(keys_.clientToHost, auth));
        // When pairing, the answer waits for a person's decision, hence a timeout of its own.
        frames_->read([this](auto f, auto err) { guarded([&] { onAnswer(f, err); }); },
            params_.pairMode ? params_.pairReplyTimeout : params_.replyTimeout);
    }

    // An answer that opens shows that the host derived the same keys. A refusal at this stage is
    // sealed too and passes through the same checkReject().
    void onAnswer(const std::optional<QByteArray> &frame, const std::exception_ptr &error)
    {
        if (error)
            rethrow(error);
        if (!frame)
            throw LanException(QStringLiteral("Máy chủ đóng kết nối trước khi xác nhận."));
        const LanValue message = openMessage(keys_.hostToClient, *frame);
        checkReject(message);
        if (textOf(message.find(u"t")) != u"ok")
            throw LanException(QStringLiteral("Máy chủ trả lời sai định dạng."));
        // Raised only after the sealed ok has been accepted and before the channel takes over, so
        // its first frames may already be large.
        frames_->allowLargeFrames();
        ClientSession session;
        session.channel = new SecureChannel(
            frames_, keys_.clientToHost, keys_.hostToClient, params_.channelOptions);
        session.serverKey = serverKey_;
        session.shopName = textOf(message.find(u"shop"));
        // The callback is moved out and the deletion scheduled before the call, since the receiver
        // may delete the socket and this run with it; no member is touched afterwards.
        auto onSuccess = std::move(onSuccess_);
        deleteLater();
        onSuccess(session);
    }

    // Serves both the plain reply and the sealed one. The host's own wording is shown when it sent
    // any, otherwise a general refusal.
    static void checkReject(const LanValue &message)
    {
        if (textOf(message.find(u"t")) != u"reject")
            return;
        const LanValue *msg = message.find(u"msg");
        throw LanException(
            msg && msg->isText() ? msg->toText() : QStringLiteral("Máy chủ từ chối kết nối."));
    }

    // Takes the callback out before using it, so that a further failure finds none and reports
    // nothing.
    void fail(const LanException &e)
    {
        auto onFailure = std::move(onFailure_);
        if (!onFailure)
            return;
        deleteLater();
        onFailure(e);
    }

    FrameSocket *frames_;
    ClientHandshakeParams params_;
    std::function<void(ClientSession)> onSuccess_;
    std::function<void(const LanException &)> onFailure_;
    lancrypto::X25519KeyPair ephemeral_;
    QByteArray serverKey_;
    Keys keys_;
};

// One host attempt; lives on the frame socket until it ends.
class ServerRun : public QObject
{
public:
    // The host is held by reference and has to outlive the attempt.
    ServerRun(FrameSocket *frames, HandshakeHost &host, ServerHandshakeParams params,
        std::function<void(ServerHandshakeOutcome)> done)
        : QObject(frames)
        , frames_(frames)
        , host_(host)
        , params_(std::move(params))
        , done_(std::move(done))
    { }

    void start()
    {
        frames_->read([this](auto f, auto err) { guarded([&] { onHello(f, err); }); },
            params_.readTimeout);
    }

private:
    template<class F> void guarded(F &&step)
    {
        try {
            step();
        } catch (const LanException &e) {
            finish(ServerHandshakeOutcome {std::nullopt, e});
        } catch (const std::exception &) {
            finish(ServerHandshakeOutcome {std::nullopt, invalidData()});
        }
    }

    // Used before any keys exist, so the reason travels unsealed. The outcome then carries neither
    // a session nor an error, which sets a refusal apart from a failure.
    void refusePlain(const QString &text)
    {
        frames_->write(encodeMessage(rejectMessage(text)));
        finish({});
    }

    // The checks run from version to mode to permission, and a key is generated only after all of
    // them pass. Malformed input throws and gets no answer, while a well-formed hello that is not
    // acceptable gets a reject with the reason.
    void onHello(const std::optional<QByteArray> &frame, const std::exception_ptr &error)
    {
        if (error)
            rethrow(error);
        if (!frame) {
            finish({});
            return;
        }
        const LanValue hello = decodeMessage(*frame);
        if (!hello.isMap())
            throw invalidData();
        if (textOf(hello.find(u"t")) != u"hello")
            throw LanException(QStringLiteral("Gói đầu tiên không phải lời chào."));
        const LanValue *v = hello.find(u"v");
        if (!v || !v->isInt() || v->toInt() != protocolVersion) {
            refusePlain(QStringLiteral(
                "Phiên bản giao thức không khớp. Cập nhật Korvane trên cả hai máy."));
            return;
        }
        const LanValue *schema = hello.find(u"schema");
        const QString clientApp = textOf(hello.find(u"app"));
        // Versions are compared as text and must be identical: "1.2" and "1.2.0" would not match.
        if (clientApp != host_.appVersion() || !schema || !schema->isInt()
            || schema->toInt() != handshake::schemaVersion) {
            refusePlain(QStringLiteral("Phiên bản Korvane không khớp (máy chủ %1, máy này %2). "
                                       "Cập nhật cùng một phiên bản trên cả hai máy.")
                    .arg(host_.appVersion(), clientApp));
            return;
        }
        const QString mode = textOf(hello.find(u"mode"));
        if (mode != u"pair" && mode != u"session")
            throw LanException(QStringLiteral("Chế độ kết nối không hợp lệ."));
        pairMode_ = mode == u"pair";
        const LanValue *cid = hello.find(u"cid");
        const LanValue *e = hello.find(u"e");
        if (!isBytesOf(cid, 32) || !isBytesOf(e, 32))
            throw invalidData();
        clientKey_ = cid->toBytes();
        if (pairMode_ && !host_.pairingWindowOpen()) {
            refusePlain(QStringLiteral("Máy chủ chưa mở chế độ ghép nối. Trên máy chủ: Cài đặt → "
                                       "Máy chủ LAN → Ghép nối máy mới."));
            return;
        }
        // Up to here the client has merely claimed this key. onAuth() checks that it also holds
        // the private half.
        if (!pairMode_ && !host_.isPaired(clientKey_)) {
            refusePlain(QStringLiteral(
                "Máy này chưa được ghép nối hoặc đã bị thu hồi. Ghép nối lại với máy chủ."));
            return;
        }
        // Fresh for each attempt; the private half is local to this function and only the derived
        // keys are kept.
        const lancrypto::X25519KeyPair ephemeral = lancrypto::x25519Generate();
        transcript_ = transcript(
            pairMode_, clientKey_, e->toBytes(), ephemeral.publicKey, host_.identity().publicKey());
        const LanValue hello2 = LanValue::Map {
            {u"t"_s, u"hello2"_s},
            {u"e"_s, ephemeral.publicKey},
            {u"sid"_s, host_.identity().publicKey()},
            {u"sig"_s, host_.identity().sign(transcript_)},
        };
        // Derived before hello2 goes out, so a client key that gives no shared secret gets no
        // answer at all.
        const std::optional<QByteArray> shared
            = lancrypto::x25519Shared(ephemeral.privateKey, e->toBytes());
        if (!shared)
            throw invalidData();
        keys_ = deriveKeys(*shared, transcript_);
        frames_->write(encodeMessage(hello2));
        frames_->read([this](auto f, auto err) { guarded([&] { onAuth(f, err); }); },
            params_.readTimeout);
    }

    void onAuth(const std::optional<QByteArray> &frame, const std::exception_ptr &error)
    {
        if (error)
            rethrow(error);
        const LanException missing(QStringLiteral("Thiếu bước xác thực của máy khách."));
        if (!frame)
            throw missing;
        const LanValue auth = openMessage(keys_.clientToHost, *frame);
        if (textOf(auth.find(u"t")) != u"auth")
            throw missing;
        const LanValue *sig = auth.find(u"sig");
        if (!isBytesOf(sig, 64))
            throw invalidData();
        // The transcript includes the key this host generated for the attempt, so an auth
        // signature from an earlier connection does not verify.
        if (!lancrypto::ed25519Verify(clientKey_, clientAuthMessage(transcript_), sig->toBytes()))
            throw LanException(QStringLiteral("Chữ ký của máy khách không hợp lệ."));
        clientName_ = clientNameFrom(auth.find(u"name"));
        // A session client was found among the paired ones in onHello(), so the owner is not asked
        // again.
        if (!pairMode_) {
            accept();
            return;
        }
        // The owner's answer may come after this attempt has ended; it is then ignored.
        QPointer<ServerRun> self(this);
        // The owner's answer, the timeout and the end of the socket compete, and the first one
        // sets decided_. It is set before acting, because accepting or refusing runs callbacks
        // that could lead back here.
        auto decide = [self](bool approved) {
            if (self && !self->decided_) {
                self->decided_ = true;
                self->guarded([&] { approved ? self->accept() : self->refuseByOwner(); });
            }
        };
        const PairRequest request {keys_.code, clientName_, clientKey_};
        // Without its machine, or past its time, the request is withdrawn from the owner.
        auto abandon = [self, request, decide] {
            if (!self || self->decided_)
                return;
            decide(false);
            self->host_.onPairRequestEnded(request);
        };
        // Both are armed before the host hears of the request, since it may answer from inside
        // onPairRequest(). They are bound to this run and end with it.
        QTimer::singleShot(params_.ownerTimeout, this, abandon);
        connect(frames_, &FrameSocket::finished, this, abandon);
        host_.onPairRequest(request, decide);
    }

    // Also reached through the timeout and the end of the socket; in the latter case the write is
    // ignored because the socket has finished.
    void refuseByOwner()
    {
        frames_->write(sealMessage(keys_.hostToClient,
            rejectMessage(QStringLiteral("Chủ quán đã từ chối hoặc hết thời gian ghép nối."))));
        finish({});
    }

    void accept()
    {
        // The client may have gone while the owner was deciding; no channel is built on a finished
        // socket.
        if (frames_->isFinished()) {
            finish({});
            return;
        }
        const LanValue ok = LanValue::Map {{u"t"_s, u"ok"_s}, {u"shop"_s, host_.shopName()}};
        frames_->write(sealMessage(keys_.hostToClient, ok));
        frames_->allowLargeFrames();
        ServerSession session;
        // Each side passes first the key it seals with and then the one it opens with, so the
        // order here mirrors the client's.
        session.channel = new SecureChannel(
            frames_, keys_.hostToClient, keys_.clientToHost, params_.channelOptions);
        session.clientKey = clientKey_;
        session.clientName = clientName_;
        finish(ServerHandshakeOutcome {session, std::nullopt});
    }

    // Every ending of a host attempt comes through here, and the callback is taken out so that it
    // runs once. Setting decided_ makes a late owner's answer harmless. The socket is not closed
    // here; that is left to the receiver of the outcome.
    void finish(ServerHandshakeOutcome outcome)
    {
        auto done = std::move(done_);
        if (!done)
            return;
        decided_ = true;
        deleteLater();
        done(std::move(outcome));
    }

    FrameSocket *frames_;
    HandshakeHost &host_;
    ServerHandshakeParams params_;
    std::function<void(ServerHandshakeOutcome)> done_;
    bool pairMode_ = false;
    bool decided_ = false;
    QByteArray clientKey_;
    // Kept from onHello() to onAuth(), because the client's signature is checked against the same
    // hash the host signed.
    QByteArray transcript_;
    QString clientName_;
    Keys keys_;
};

} // namespace

// onFailure may run before this returns, for example on a finished socket, so the caller must be
// ready for it beforehand.
void clientHandshake(FrameSocket *frames, ClientHandshakeParams params,
    std::function<void(ClientSession)> onSuccess,
    std::function<void(const LanException &)> onFailure)
{
    auto *run = new ClientRun(frames, std::move(params), std::move(onSuccess), std::move(onFailure));
    run->start();
}

// The run owns itself through its parent, the socket, and schedules its own deletion when it
// reports; the caller keeps no handle to it.
void serverHandshake(FrameSocket *frames, HandshakeHost &host, ServerHandshakeParams params,
    std::function<void(ServerHandshakeOutcome)> done)
{
    auto *run = new ServerRun(frames, host, std::move(params), std::move(done));
    run->start();
}
