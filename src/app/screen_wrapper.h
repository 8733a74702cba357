#pragma once

#include <QWidget>

// A layer around every routed screen that lives once for the whole run, outside the router,
// so it survives every navigation. The base shows its one child unchanged.
class ScreenWrapper : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenWrapper(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }

private:
    QWidget *child_;
};

// The LAN host's server lives with the service graph for the whole run (built once the
// data is open, started at launch when sharing is on); this layer shows its child unchanged.
// The outermost layer, LanGate, is one of the LAN screens.
class LanHost : public ScreenWrapper
{
    Q_OBJECT

public:
    using ScreenWrapper::ScreenWrapper;
};

class AppServices;

// Runs the last automatic backup when the program is asked to close: the window's close is
// held back until the exit run ends (at most 20 seconds), then the window closes whatever the
// run's outcome. Without a scheduler (the data is not ready, or this is a LAN client) the
// window closes at once. The scheduler itself lives with the data in AppServices.
class AutoBackupHost : public ScreenWrapper
{
    Q_OBJECT

public:
    AutoBackupHost(AppServices &services, QWidget *child, QWidget *parent = nullptr);

    // Whether a close is being held back for the exit run.
    bool isFlushing() const { return flushing_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AppServices &services_;
    QWidget *watchedWindow_ = nullptr;
    bool flushing_ = false;
    bool mayClose_ = false;
};
