/*
 * Runs StackRouter with plain labels as screens and a redirect state the tests change by hand. The
 * fixture registers a screen for each route and signs in a cashier; the router reads the state
 * through a callback. After changing the state a test calls refresh() and then looks at the stack,
 * the location or the screen shown.
 */
#include "app/stack_router.h"
#include "app/routes.h"
#include "support/qt_printers.h"
#include "widget_test_support.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// A screen that says which path it was built for.
QWidget *screenFor(const QString &path)
{
    auto *screen = new QLabel(path);
    // The object name is what shown() reads back to tell the screens apart.
    screen->setObjectName(path);
    return screen;
}

class RouterTest : public testing::Test
{
protected:
    RouterTest()
        : router([this] { return state; })
    {
        state.disclaimerAccepted = true;
        state.needsOwnerSetup = false;
        state.role = StaffRole::cashier;
        for (const Route &route : routeTable())
            router.registerScreen(route.path, [path = route.path] { return screenFor(path); });
    }

    QString shown() const { return router.currentScreen()->objectName(); }

    // Declared before `router`, so it exists before the router's callback can read it and is
    // destroyed after the router.
    RedirectState state;
    StackRouter router;
};

TEST_F(RouterTest, GoReplacesPushStacksBackPops)
{
    router.go(paths::home);
    router.push(paths::sales);
    router.push(paths::history);
    EXPECT_EQ(router.stackPaths(), (QStringList {paths::home, paths::sales, paths::history}));
    EXPECT_EQ(shown(), paths::history);

    router.back();
    EXPECT_EQ(router.stackPaths(), (QStringList {paths::home, paths::sales}));
    EXPECT_EQ(shown(), paths::sales);

    router.go(paths::shift);
    EXPECT_EQ(router.stackPaths(), QStringList {paths::shift});
    router.back();
    // Going back from the only screen leaves it in place, so the stack never empties here.
    EXPECT_EQ(router.stackPaths(), QStringList {paths::shift});
}

TEST_F(RouterTest, AnUnknownPathLeadsHome)
{
    router.go(QStringLiteral("/nowhere"));
    EXPECT_EQ(router.location(), paths::home);
}

TEST_F(RouterTest, APushTheRedirectRefusesReplacesTheStack)
{
    router.go(paths::home);
    router.push(paths::sales);
    router.push(paths::reports); // a cashier may not
    // The refused path resolves to home, and that replaces the whole stack, so sales is gone too.
    EXPECT_EQ(router.stackPaths(), QStringList {paths::home});
}

TEST_F(RouterTest, AChangeOfStateMovesTheScreenShown)
{
    router.go(paths::home);
    router.push(paths::sales);
    state.role.reset();
    router.refresh();
    EXPECT_EQ(router.stackPaths(), QStringList {paths::login});

    state.role = StaffRole::manager;
    router.refresh();
    EXPECT_EQ(router.stackPaths(), QStringList {paths::home});

    // Reopening the data passes through the start screen and ends at home.
    router.push(paths::sales);
    state.disclaimerAccepted.reset();
    router.refresh();
    EXPECT_EQ(router.location(), paths::splash);
    state.disclaimerAccepted = true;
    router.refresh();
    // Sales, pushed before the reload, does not come back: the passage through splash dropped it.
    EXPECT_EQ(router.stackPaths(), QStringList {paths::home});
}

TEST_F(RouterTest, APageWithoutPathStandsAtTheLocationBelowIt)
{
    router.go(paths::home);
    router.push(paths::settings);
    auto *page = new QLabel(QStringLiteral("notices"));
    router.pushScreen(page);
    EXPECT_EQ(router.currentScreen(), page);
    EXPECT_EQ(router.location(), paths::settings);
    router.back();
    EXPECT_EQ(shown(), paths::settings);
}

TEST_F(RouterTest, AScreenThatLeavesTakesItsDialogsAndMenusAlong)
{
    router.go(paths::home);
    router.push(paths::sales);
    QWidget *sales = router.currentScreen();
    auto *dialog = new QDialog(sales);
    auto *inner = new QDialog(dialog);
    auto *menu = new QMenu(sales);
    dialog->show();
    inner->show();
    menu->popup(QPoint(10, 10));
    bool rejected = false;
    QObject::connect(dialog, &QDialog::rejected, [&] { rejected = true; });
    // Turns null when the screen is deleted, which the raw `sales` pointer could not show.
    QPointer<QWidget> screen(sales);

    state.role.reset(); // locked
    router.refresh();

    // The dialog has to end through a rejection, so code waiting on its result hears of it; merely
    // hiding it would not emit the signal.
    EXPECT_TRUE(rejected);
    EXPECT_FALSE(inner->isVisible());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(screen->isVisible());
    // Deferred deletes wait for an event loop, and none runs here, so they are delivered by hand.
    // The checks on `inner` and `menu` must come first, as both are deleted along with the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
}

TEST_F(RouterTest, ARouteWithoutScreenStillShowsItsPath)
{
    StackRouter bare([this] { return state; });
    bare.go(paths::home);
    auto *label = qobject_cast<QLabel *>(bare.currentScreen());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), paths::home);
}

} // namespace
