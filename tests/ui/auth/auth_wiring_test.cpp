/*
 * Runs the auto-lock and the sign-in screens against the service graph that the shell fixture
 * starts. One test changes the stored minutes on the worker and watches the installed scope follow
 * them and the session. The other lets a router move from screen to screen as the redirect state
 * changes. Effects can arrive after the call that caused them, so the tests wait for a state
 * before checking what rests on it.
 */
#include "services/auto_lock_scope.h"
#include "services/store_graph.h"
#include "app/stack_router.h"
#include "services/paths.h"
#include "data/repositories/settings_repository.h"
#include "features/auth/auth_screens.h"
#include "features/auth/login_page.h"
#include "features/auth/owner_setup_page.h"
#include "shell/shell_fixture.h"
#include "widget_test_support.h"

#include <memory>

// The sign-in side wired to the real service graph, as the program starts it.
class AuthWiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        shell.startReady();
    }

    ShellFixture shell;
};

TEST_F(AuthWiring, TheAutoLockFollowsTheSessionAndTheStoredMinutes)
{
    AppServices &services = shell.services();
    std::unique_ptr<AutoLockScope> scope(installAutoLock(services, nullptr));
    EXPECT_FALSE(scope->isTimerRunning()) << "nobody signed in";

    shell.signedInAs(StaffRole::owner);
    auto settings = services.stores()->settings();
    shell.onWorker([settings] { settings->setAutoLockMinutes(5); });
    // The timer checks below rest on this wait: until the scope has picked up the stored value,
    // its interval says nothing about the 5 minutes.
    ASSERT_TRUE(waitFor([&scope] { return scope->minutes() == 5; }));
    EXPECT_TRUE(scope->isTimerRunning());
    EXPECT_EQ(scope->timerIntervalMs(), 5 * 60 * 1000);

    shell.onWorker([settings] { settings->setAutoLockMinutes(0); });
    ASSERT_TRUE(waitFor([&scope] { return scope->minutes() == 0; }));
    EXPECT_FALSE(scope->isTimerRunning()) << "0 minutes stops it at once";

    shell.onWorker([settings] { settings->setAutoLockMinutes(2); });
    ASSERT_TRUE(waitFor([&scope] { return scope->isTimerRunning(); }));
    // Expiry is called by hand, so the test does not have to sit through the 2 minutes.
    scope->expire();
    ASSERT_TRUE(waitFor([&services] { return !services.session().user(); }));
    EXPECT_FALSE(scope->isTimerRunning()) << "the lock stops it";
}

TEST_F(AuthWiring, TheRegisteredScreensShowTheSharedValues)
{
    AppServices &services = shell.services();
    shell.acceptDisclaimer();
    StackRouter router([&services] { return services.redirectState(); });
    registerAuthScreens(router, services);
    // Lets the router follow the services by itself: the step from owner setup to login below
    // comes without a second go().
    QObject::connect(&services, &AppServices::redirectInputsChanged, &router, &StackRouter::refresh);
    router.go(paths::home);
    ASSERT_TRUE(waitFor([&router] { return router.location() == paths::setupOwner; }));
    EXPECT_NE(qobject_cast<OwnerSetupPage *>(router.currentScreen()), nullptr);

    const StaffUser owner = shell.addStaff(QStringLiteral("Chị Lan"), StaffRole::owner);
    ASSERT_TRUE(waitFor([&router] { return router.location() == paths::login; }));
    auto *login = qobject_cast<LoginPage *>(router.currentScreen());
    ASSERT_NE(login, nullptr);
    // The page can be on screen before its cards are, so an empty list is waited out before the
    // exact comparison.
    ASSERT_TRUE(waitFor([login] { return !login->cardIds().isEmpty(); }));
    EXPECT_EQ(login->cardIds(), QList<qint64> {owner.id});
    EXPECT_EQ(login->title(), QStringLiteral("Quán cà phê")) << "the shop's default name";
}
