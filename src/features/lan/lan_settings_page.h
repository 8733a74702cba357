#pragma once

#include "lan/lan_server.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class AppServices;
class LanServer;
class PageScaffold;
class QCheckBox;
class QVBoxLayout;
class Router;

// "Máy chủ LAN". On a machine that is not a LAN client: the sharing switch, the addresses
// clients type, the two-minute pairing window with the code to compare, the paired devices
// with their state and "Thu hồi", and the way to become a client. On a client: the
// connection to the host and unpairing (or the pairing form while it is not paired).
// Every part follows the server's and the client's published states.
class LanSettingsPage : public QWidget
{
    Q_OBJECT
public:
    LanSettingsPage(AppServices &services, Router &router, QWidget *parent = nullptr);

    QCheckBox *sharingSwitch() const { return switch_; }
    // The addresses read when the screen opened; none while they are being read.
    const std::optional<QStringList> &addresses() const { return addresses_; }

    // Switches sharing, showing a refusal as a floating notice.
    void toggleSharing(bool on);
    // Asks, then revokes the device.
    void confirmRevoke(const PairedDevice &device);

private:
    void rebuild();
    void rebuildServer();
    void watchServer();
    QWidget *serverSection();
    QWidget *pairingBox(const LanServerState &state, LanServer &server);
    QWidget *deviceRow(const PairedDevice &device, bool connected);
    QWidget *becomeClientSection();
    QWidget *clientSection();
    QWidget *pairedClientCard();

    AppServices &services_;
    PageScaffold *scaffold_;
    QVBoxLayout *column_ = nullptr;
    QWidget *sections_ = nullptr;
    QWidget *server_ = nullptr;       // the server card, rebuilt on each snapshot
    QCheckBox *switch_ = nullptr;
    QPointer<LanServer> watched_;
    std::optional<QStringList> addresses_;
    bool busy_ = false;
    bool client_ = false;
    bool paired_ = false;
};
