// Where Tab stops on each screen, as a person working by keyboard goes round it.
#include "app/routes.h"
#include "app/screen_catalogue.h"
#include "app/stack_router.h"
#include "shell_fixture.h"
#include "ui/tab_order.h"
#include "widget_test_support.h"

#include <QScrollArea>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The Tab stops of `screen` that are a scrolling area holding other controls: the area itself
// draws no ring, so Tab there seems to go nowhere.
QStringList blindStops(QWidget *screen)
{
    QStringList blind;
    QSet<QWidget *> seen;
    for (QWidget *widget = nextTabStopIn(screen, screen); widget && !seen.contains(widget);
         widget = nextTabStopIn(screen, widget)) {
        seen.insert(widget);
        if (qobject_cast<QScrollArea *>(widget))
            blind << widget->objectName();
    }
    return blind;
}

} // namespace

TEST(TabStops, NoScreenOfTheRouteTableStopsTabOnAScrollingArea)
{
    ensureThemed();
    ShellFixture shell;
    shell.startReady();
    AppServices &services = shell.services();
    StackRouter router([&services] { return services.redirectState(); });
    registerScreens(router, services);
    shell.signedInAs(StaffRole::owner);
    router.resize(1366, 768);
    router.show();
    for (const Route &route : routeTable()) {
        if (isStartPage(route.path))
            continue;
        SCOPED_TRACE(route.path.toStdString());
        router.go(paths::home);
        if (route.path != paths::home)
            router.push(route.path);
        ASSERT_EQ(router.location(), route.path);
        // The screen's first reads arrive, so it shows its content rather than a spinner.
        waitFor([] { return false; }, 150);
        QWidget *screen = router.currentScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(blindStops(screen), QStringList());
    }
}
