#pragma once

#include <QWidget>

class AppServices;
class LanConnectView;
class QPushButton;

// The outermost layer around every page. On a LAN client without a live connection to its
// host it covers the whole application with an opaque layer: the first-pairing form when the
// machine is not paired yet, else the reconnect card. The application underneath keeps
// running and is uncovered as soon as the connection is live; elsewhere the layer never shows.
class LanGate : public QWidget
{
    Q_OBJECT
public:
    LanGate(AppServices &services, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    // The covering layer, or null while the application shows alone.
    QWidget *cover() const;
    // What covers the application: none, the pairing form or the reconnect card.
    enum class Shown { application, firstPair, reconnect };
    Shown shown() const { return shown_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void showLayer(Shown what);

    AppServices &services_;
    QWidget *child_;
    QWidget *layer_ = nullptr;
    Shown shown_ = Shown::application;
};

// The card a paired client shows while its host is out of reach: what is happening, the
// manager's latest message, progress while it connects, "Thử nối ngay", and unpairing after a
// confirmation step.
class LanReconnectCard : public QWidget
{
    Q_OBJECT
public:
    explicit LanReconnectCard(AppServices &services, QWidget *parent = nullptr);

    bool isConfirming() const { return confirming_; }
    QString messageText() const;
    bool progressShown() const;

private:
    void rebuild();

    AppServices &services_;
    QWidget *content_ = nullptr;
    class QVBoxLayout *frameLayout_ = nullptr;
    bool confirming_ = false;
};
