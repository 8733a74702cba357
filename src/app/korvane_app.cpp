#include "app/korvane_app.h"

#include "app/app_services.h"
#include "app/router.h"
#include "app/routes.h"
#include "app/screen_catalogue.h"
#include "app/screen_wrapper.h"
#include "features/auth/auth_screens.h"
#include "features/lan/lan_gate.h"

KorvaneApp::KorvaneApp(AppServices &services, QWidget *parent)
    : QMainWindow(parent)
    , router_(new Router([&services] { return services.redirectState(); }))
    , autoLock_(installAutoLock(services, this))
{
    setWindowTitle(QStringLiteral("Korvane"));
    setMinimumSize(800, 560);
    registerScreens(*router_, services);
    setCentralWidget(new LanGate(services, new LanHost(new AutoBackupHost(router_))));
    connect(&services, &AppServices::redirectInputsChanged, router_, &Router::refresh);
    router_->go(paths::splash);
}

KorvaneApp::~KorvaneApp() = default;
