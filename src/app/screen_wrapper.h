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

// Keeps the automatic-backup scheduler alive and runs the last automatic backup when the
// program is asked to close; until automatic backups exist, it shows its child unchanged.
class AutoBackupHost : public ScreenWrapper
{
    Q_OBJECT

public:
    using ScreenWrapper::ScreenWrapper;
};
