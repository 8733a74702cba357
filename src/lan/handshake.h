#pragma once

#include "domain/app_exception.h"
#include "lan/key_identity.h"
#include "lan/secure_channel.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class FrameSocket;

// The four-message handshake that opens every LAN connection. Both machines prove their
// Ed25519 identity, agree on two AES-256-GCM keys through an ephemeral X25519 exchange, and,
// when a new machine pairs, derive a 6-digit code that the owner compares on both screens.
// In session mode the client requires the host's key to be the one it pinned when pairing,
// and the host requires the client's key to be paired.
namespace handshake {

inline constexpr int protocolVersion = 1;
inline constexpr int schemaVersion = 7;

// The 144 hashed bytes: label, mode byte, client identity, client ephemeral, host
// ephemeral, host identity.
QByteArray transcript(bool pairMode, const QByteArray &clientKey, const QByteArray &clientEphemeral,
    const QByteArray &hostEphemeral, const QByteArray &hostKey);

// The keys both sides derive from the shared secret and the transcript.
struct Keys
{
    QByteArray clientToHost;
    QByteArray hostToClient;
    QString code; // six digits
};
Keys deriveKeys(const QByteArray &sharedSecret, const QByteArray &transcript);

// The bytes the client signs: the transcript and the client's suffix.
QByteArray clientAuthMessage(const QByteArray &transcript);

// An encrypted handshake message (zero nonce, a 0x00 byte before the map) and its reading.
// openMessage throws LanException: the decoder's own for bytes that do not decode, and
// "Không giải mã được dữ liệu bắt tay (sai khóa hoặc bị can thiệp)." for anything else.
QByteArray sealMessage(const QByteArray &key, const LanValue &map);
LanValue openMessage(const QByteArray &key, const QByteArray &frame);

} // namespace handshake

struct ClientHandshakeParams
{
    QString appVersion;
    QString deviceName;
    KeyIdentity identity;
    bool pairMode = false;
    // Required in session mode: the host key pinned when this machine paired.
    QByteArray pinnedServerKey;
    // Receives the pairing code in pair mode.
    std::function<void(const QString &code)> onCode;
    std::chrono::milliseconds replyTimeout = std::chrono::seconds(10);
    // The owner has 120 s to decide; the margin lets the host's refusal arrive first.
    std::chrono::milliseconds pairReplyTimeout = std::chrono::seconds(130);
    SecureChannel::Options channelOptions;
};

struct ClientSession
{
    SecureChannel *channel = nullptr; // owns the frame socket; the caller owns the channel
    QByteArray serverKey;
    QString shopName;
};

// Runs the client's side over a fresh frame socket. Exactly one of the callbacks runs, from
// the event loop; every failure is a LanException with a sentence for the user. After a
// failure the caller closes the frame socket; after success the channel owns it.
void clientHandshake(FrameSocket *frames, ClientHandshakeParams params,
    std::function<void(ClientSession)> onSuccess,
    std::function<void(const LanException &)> onFailure);

struct PairRequest
{
    QString code;
    QString name;
    QByteArray clientKey;
};

// What the host's side of the handshake reads of the host.
class HandshakeHost
{
public:
    virtual ~HandshakeHost() = default;
    virtual QString appVersion() const = 0;
    virtual const KeyIdentity &identity() const = 0;
    virtual bool pairingWindowOpen() const = 0;
    virtual bool isPaired(const QByteArray &clientKey) const = 0;
    // Shows the request to the owner; `decide` is called once with the decision, or not at
    // all (the handshake then gives up after its own time limit). Refuses at once while
    // another request is pending or the window is closed.
    virtual void onPairRequest(const PairRequest &request, std::function<void(bool)> decide) = 0;
    // A request still waiting for the owner has lost its handshake (the machine closed its
    // socket, or the handshake's own time ran out): nothing is left to approve, so it must
    // be taken off the owner's screen. Its `decide` may still be called; it does nothing.
    virtual void onPairRequestEnded(const PairRequest &request) = 0;
    virtual QString shopName() const = 0;
};

struct ServerHandshakeParams
{
    std::chrono::milliseconds readTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds ownerTimeout = std::chrono::seconds(120);
    SecureChannel::Options channelOptions;
};

struct ServerSession
{
    SecureChannel *channel = nullptr;
    QByteArray clientKey;
    QString clientName;
};

// The end of the host's side: a session, or none when the attempt was refused (a reject was
// written) or the peer left; `failure` holds the reason of a silent close. In every case but
// success the caller closes the frame socket, which still sends a written reject.
struct ServerHandshakeOutcome
{
    std::optional<ServerSession> session;
    std::optional<LanException> failure;
};

// Runs the host's side over a freshly accepted frame socket; `done` runs once, from the
// event loop. `host` must outlive the handshake.
void serverHandshake(FrameSocket *frames, HandshakeHost &host, ServerHandshakeParams params,
    std::function<void(ServerHandshakeOutcome)> done);
