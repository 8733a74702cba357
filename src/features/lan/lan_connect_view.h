#pragma once

#include "lan/lan_client.h"

#include <QWidget>

#include <functional>
#include <optional>

class BusyIndicator;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The client's pairing form: the host's address, this machine's name and the port; while the
// host's owner compares, the pairing code in place of the form. The main button pairs through
// the client connection manager; the secondary one runs the caller's action (both users pass
// "Dùng máy này độc lập") and stays usable while the code is shown. The manager's work never
// blocks the screen.
class LanConnectView : public QWidget
{
    Q_OBJECT
public:
    LanConnectView(LanClientManager &manager, std::function<void()> secondaryAction,
        const QString &secondaryLabel, QWidget *parent = nullptr);

    QLineEdit *hostField() const { return host_; }
    QLineEdit *nameField() const { return name_; }
    QLineEdit *portField() const { return port_; }
    QPushButton *mainButton() const { return main_; }
    QPushButton *secondaryButton() const { return secondary_; }
    QString errorText() const;
    bool isBusy() const { return busy_; }
    // The code on screen, as shown ("123 456"); empty when the form shows.
    QString shownCode() const;

    // Starts pairing with what the fields hold; nothing while busy.
    void connectToHost();

private:
    void refresh();

    LanClientManager &manager_;
    std::function<void()> secondaryAction_;
    QWidget *form_;
    QWidget *codeCard_;
    QLabel *code_;
    QLineEdit *host_;
    QLineEdit *name_;
    QLineEdit *port_;
    QLabel *error_;
    QPushButton *main_;
    BusyIndicator *spinner_;
    QPushButton *secondary_;
    bool busy_ = false;
    QString ownError_;
    // The state's sentence the person has answered by changing a field: not shown again.
    std::optional<QString> dismissedMessage_;
};
