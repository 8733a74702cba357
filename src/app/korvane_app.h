#pragma once

#include <QMainWindow>

class AppServices;
class AutoLockScope;
class StackRouter;

// The application window "Korvane". Every routed screen sits inside the layers that live once
// for the whole run, outermost first: LanGate, LanHost, AutoBackupHost; the auto-lock watches
// the input of every screen and dialog from an application-wide event filter. The router
// starts at "/splash" and follows the service graph's redirect inputs from then on.
class KorvaneApp : public QMainWindow
{
    Q_OBJECT

public:
    explicit KorvaneApp(AppServices &services, QWidget *parent = nullptr);
    ~KorvaneApp() override;

    StackRouter &router() const { return *router_; }

private:
    StackRouter *router_;
    AutoLockScope *autoLock_;
};
