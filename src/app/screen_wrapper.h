#pragma once

#include <QWidget>

#include <functional>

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

// Runs the last automatic backup once the program's close is decided: the window asks it
// after every question that may call the close off, so a close called off backs nothing up and
// the next close backs up everything changed since the last backup. The close is held until
// the exit run ends (at most 20 seconds), then goes whatever the run's outcome. Without a
// scheduler (the data is not ready, or this is a LAN client) nothing holds the close. The
// scheduler itself lives with the data in AppServices.
class AutoBackupHost : public ScreenWrapper
{
    Q_OBJECT

public:
    AutoBackupHost(AppServices &services, QWidget *child, QWidget *parent = nullptr);

    // Asked by a decided close. True while the close must wait: the exit run was started (or
    // is running), and `closeAgain` comes once it ended, when the next call answers false and
    // lets that close go. False when nothing is to wait for.
    bool holdCloseForExitRun(std::function<void()> closeAgain);

    // Whether a close is being held back for the exit run.
    bool isFlushing() const { return exit_ == Exit::running; }

private:
    enum class Exit { none, running, ended };

    void endExitRun(int run);

    AppServices &services_;
    Exit exit_ = Exit::none;
    // Counts the exit runs, so that the late time limit of one ends no later run.
    int exitRuns_ = 0;
    std::function<void()> closeAgain_;
};
