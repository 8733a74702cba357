/*
 * Runs the client and host sides of a handshake against each other in one process and gathers what
 * each reports into a HandshakeRun. Each side ends through its callbacks, which set its done flag;
 * the wait at the end returns once the sides that were started have ended.
 */
#include "handshake_fixture.h"

ClientHandshakeParams clientParams(
    const KeyIdentity &identity, bool pair, const QByteArray &pinned, const QString &name)
{
    ClientHandshakeParams params;
    params.appVersion = QStringLiteral("1.1.0");
    params.deviceName = name;
    params.identity = identity;
    params.pairMode = pair;
    params.pinnedServerKey = pinned;
    return params;
}

std::unique_ptr<HandshakeRun> runHandshake(TestHost &host, ClientHandshakeParams params,
    ServerHandshakeParams serverParams, bool withClient, bool withServer)
{
    auto run = std::make_unique<HandshakeRun>();
    SocketPair pair = SocketPair::open();
    run->clientFrames = std::make_unique<FrameSocket>(pair.client);
    run->serverFrames = std::make_unique<FrameSocket>(pair.server);
    // The callbacks keep this plain pointer, which stays valid when `run` is moved out to the
    // caller.
    HandshakeRun *r = run.get();
    if (withServer) {
        serverHandshake(r->serverFrames.get(), host, serverParams, [r](ServerHandshakeOutcome o) {
            r->serverDone = true;
            if (o.session)
                r->serverFrames.release(); // the channel owns them now
            else
                r->serverFrames->close();
            r->server = std::move(o);
        });
    }
    if (withClient) {
        params.onCode = [r](const QString &code) { r->clientCode = code; };
        clientHandshake(
            r->clientFrames.get(), params,
            [r](ClientSession s) {
                r->clientDone = true;
                // The channel owns the frames from here on, and ~HandshakeRun deletes the channel;
                // without the release they would be deleted twice.
                r->clientFrames.release();
                r->client = s;
            },
            [r](const LanException &e) {
                r->clientDone = true;
                r->clientError = e.message();
                r->clientFrames->close();
            });
    }
    waitFor([&] { return (!withClient || r->clientDone) && (!withServer || r->serverDone); }, 20000);
    return run;
}
