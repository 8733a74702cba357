#pragma once

#include "lan/frame_socket.h"
#include "lan/handshake.h"
#include "socket_pair.h"

#include <QSet>

#include <memory>
#include <optional>

// The host's side of a handshake test: an identity, a pairing window, a paired list and an
// owner whose answer the test chooses.
class TestHost : public HandshakeHost
{
public:
    enum class Owner { approve, refuse, silent };

    KeyIdentity id = KeyIdentity::generate();
    QString version = QStringLiteral("1.1.0");
    bool windowOpen = true;
    QSet<QByteArray> paired;
    Owner owner = Owner::approve;
    QList<PairRequest> requests;

    QString appVersion() const override { return version; }
    const KeyIdentity &identity() const override { return id; }
    bool pairingWindowOpen() const override { return windowOpen; }
    bool isPaired(const QByteArray &clientKey) const override { return paired.contains(clientKey); }
    void onPairRequest(const PairRequest &request, std::function<void(bool)> decide) override
    {
        requests.append(request);
        if (owner != Owner::silent)
            decide(owner == Owner::approve);
    }
    void onPairRequestEnded(const PairRequest &request) override { ended.append(request); }
    QString shopName() const override { return QStringLiteral("Quán Cà Phê Gió"); }

    QList<PairRequest> ended;
};

// The outcome of both sides of one handshake over loopback TCP.
struct HandshakeRun
{
    bool clientDone = false;
    bool serverDone = false;
    std::optional<ClientSession> client;
    QString clientError;
    QString clientCode;
    std::optional<ServerHandshakeOutcome> server;
    std::unique_ptr<FrameSocket> clientFrames;
    std::unique_ptr<FrameSocket> serverFrames;

    ~HandshakeRun()
    {
        if (client)
            delete client->channel;
        if (server && server->session)
            delete server->session->channel;
    }

    QString serverFailure() const
    {
        return server && server->failure ? server->failure->message() : QString();
    }
};

ClientHandshakeParams clientParams(const KeyIdentity &identity, bool pair,
    const QByteArray &pinned = {}, const QString &name = QStringLiteral("Quầy 2"));

// Starts both sides on a fresh socket pair (a side whose frames the test wants to drive by
// hand is left out with `withClient`/`withServer` false) and waits for them to end.
std::unique_ptr<HandshakeRun> runHandshake(TestHost &host, ClientHandshakeParams params,
    ServerHandshakeParams serverParams = {}, bool withClient = true, bool withServer = true);
