#include "app/korvane_app.h"

#include "services/app_services.h"
#include "app/stack_router.h"
#include "app/routes.h"
#include "app/screen_catalogue.h"
#include "app/screen_wrapper.h"
#include "features/auth/auth_screens.h"
#include "features/lan/lan_gate.h"
#include "ui/press_guard.h"

#include <QApplication>

#include <QShortcut>

KorvaneApp::KorvaneApp(AppServices &services, QWidget *parent)
    : QMainWindow(parent)
    , router_(new StackRouter([&services] { return services.redirectState(); }))
    , autoLock_(installAutoLock(services, this))
{
    setWindowTitle(QStringLiteral("Korvane"));
    setMinimumSize(800, 560);
    // Every dialog, picker and menu the program opens over this window.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        PressGuard::install(*app);
    registerScreens(*router_, services);
    setCentralWidget(new LanGate(services, new LanHost(new AutoBackupHost(services, router_))));
    connect(&services, &AppServices::redirectInputsChanged, router_, &StackRouter::refresh);
    router_->go(paths::splash);
    // Escape leaves every pushed screen as its back arrow does (a screen holding unsaved input
    // asks first); dialogs answer it themselves. A held Escape, or one whose press closed a
    // dialog, goes no further back: the program's key policy drops its repeats.
    auto *back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(back, &QShortcut::activated, router_, [this] {
        if (router_->canGoBack())
            router_->back();
    });
}

KorvaneApp::~KorvaneApp() = default;
