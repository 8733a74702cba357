#pragma once

#include "lan/lan_client.h"
#include "lan/lan_server.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppDatabase;
class DeviceStore;

// The version every handshake sends and the host requires unchanged: the program's own,
// read once by primeLanAppVersion() ("1.1.0" until then, or when it cannot be read, so two
// machines that could not read it still match).
QString lanAppVersion();
void primeLanAppVersion();

// "lan_server_port" when it is a whole number from 1024 to 65535, else 47600.
int lanServerPort(const DeviceStore &store);

// This machine's identity: the seed under "lan_identity_seed"; a missing or unusable seed is
// replaced by a new identity, stored at once (pairings made with the old one are lost).
KeyIdentity lanIdentity(DeviceStore &store);

// The LAN role of this machine and the objects that serve it, for the whole run: the device
// store, the epoch that announces a change of role or of host, the client connection
// manager and, on a machine that is not a client, the host's server once its database is
// open. Everything here belongs to the UI thread.
class LanProviders : public QObject
{
    Q_OBJECT
public:
    explicit LanProviders(std::shared_ptr<DeviceStore> store, QObject *parent = nullptr);
    ~LanProviders() override;

    DeviceStore &deviceStore() const { return *store_; }
    const std::shared_ptr<DeviceStore> &sharedDeviceStore() const { return store_; }
    LanEpoch &epoch() { return epoch_; }
    // "lan_mode" is "client".
    bool isClient() const;
    LanClientManager &clientManager() { return *client_; }

    // The host's server; null on a client and while no database is open.
    LanServer *server() const { return server_; }
    // Builds the server over the open database of a machine that is not a client and starts
    // sharing when "lan_server_enabled" is "1" (a failed start only shows in its state).
    // `audit` writes an audit row for the server's actions.
    void buildServer(AppDatabase &database, LanServer::AuditFn audit,
        std::function<QString()> shopName);
    // Stops and drops the server (its clients are disconnected): the database is going.
    void disposeServer();

    // Switches sharing: on starts the server on lanServerPort() and only then stores
    // "lan_server_enabled" = "1" and audits it; a port that cannot be bound throws that
    // LanException and nothing is stored. Off stops it. Nothing happens on a client.
    void setLanServerEnabled(bool on);

    // Switches the role: stores "lan_mode" and, once the file is written, forgets the
    // pairing (when leaving client mode) and bumps the epoch. `done` follows on the UI thread
    // while `context` lives.
    void setLanClientMode(bool client, QObject *context = nullptr, std::function<void()> done = {});

signals:
    // The server was built or dropped.
    void serverChanged();

private:
    std::shared_ptr<DeviceStore> store_;
    LanEpoch epoch_;
    LanClientManager *client_;
    QPointer<LanServer> server_;
    LanServer::AuditFn audit_;
};
