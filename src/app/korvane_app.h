#pragma once

#include <QMainWindow>

class AppServices;
class AutoBackupHost;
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

protected:
    // Closing while a file is being saved asks first, opening on waiting for it; closing while a
    // screen holds typed input not saved, or while the kitchen has not been told of something,
    // asks first, opening on "Hủy"; once the close is decided it waits for the last automatic
    // backup.
    void closeEvent(QCloseEvent *event) override;

private:
    // Whether the program may close now: no file is being saved, no screen keeps typed input
    // the person chose to keep, and nothing is left for the kitchen, or the person chose to
    // close anyway. While what is left is still being read it answers no and closes the window
    // again once it is known.
    bool mayClose();
    // Whether no file is being saved. Else it asks whether to wait, and a close that waits
    // comes again once the last save ended.
    bool savesLetClose();

    AppServices &services_;
    bool closingAnyway_ = false;
    QMetaObject::Connection closeAfterSaves_;
    bool waitingForPending_ = false;
    // The close asked for was decided and only waits for the exit backup.
    bool closeDecided_ = false;
    StackRouter *router_;
    AutoLockScope *autoLock_;
    AutoBackupHost *autoBackup_ = nullptr;
};
