/*
 * Checks the account control that shows who is signed in and offers the PIN change and the screen
 * lock. It is tried alone, with a callback that counts, then inside the home screen with a real
 * router, and last as a picture whose pixels are searched for the menu arrow. The shell fixture
 * supplies the services and the session that the control follows.
 */
#include "app/stack_router.h"
#include "services/paths.h"
#include "app/screen_catalogue.h"
#include "features/auth/session_actions.h"
#include "shell/shell_fixture.h"
#include "widget_test_support.h"

#include <QImage>
#include <QMenu>

#include "ui/theme.h"

class SessionActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        shell.startReady();
        shell.acceptDisclaimer();
    }

    // Finds a menu entry by its exact text and gives null when there is none.
    QAction *menuItem(SessionActions &actions, const QString &text)
    {
        for (QAction *action : actions.menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    ShellFixture shell;
};

TEST_F(SessionActionsTest, ShowsThePersonAndLocks)
{
    AppServices &services = shell.services();
    int changePinOpened = 0;
    // Made before anyone signs in, and not told about the sign-in below: the control has to follow
    // the session by itself.
    SessionActions actions(services.session(), [&changePinOpened] { ++changePinOpened; });
    EXPECT_TRUE(actions.isHidden()) << "nobody signed in: no account control";

    const StaffUser owner = shell.signedInAs(StaffRole::owner);
    EXPECT_FALSE(actions.isHidden());
    EXPECT_EQ(actions.accessibleName(), owner.displayName + QStringLiteral(" · Chủ"));
    EXPECT_EQ(actions.toolTip(), QStringLiteral("Tài khoản"));

    ASSERT_NE(menuItem(actions, QStringLiteral("Đổi mã PIN")), nullptr);
    // trigger() runs the action without opening the menu, so no popup has to be dealt with.
    menuItem(actions, QStringLiteral("Đổi mã PIN"))->trigger();
    EXPECT_EQ(changePinOpened, 1);

    menuItem(actions, QStringLiteral("Khóa màn hình"))->trigger();
    // Locking leaves the session without a user, and the control hides again as before the
    // sign-in.
    EXPECT_FALSE(services.session().user());
    EXPECT_TRUE(actions.isHidden());
}

TEST_F(SessionActionsTest, ChangePinOpensOnTopOfHome)
{
    AppServices &services = shell.services();
    // The router asks for the redirect state through this function. The connection below makes it
    // look again whenever the inputs change, such as at the sign-in.
    StackRouter router([&services] { return services.redirectState(); });
    registerScreens(router, services);
    QObject::connect(&services, &AppServices::redirectInputsChanged, &router, &StackRouter::refresh);
    shell.signedInAs(StaffRole::cashier);
    router.go(paths::home);
    // Navigation is waited for, because the home screen has to be the current one before its
    // control is looked up.
    ASSERT_TRUE(waitFor([&router] { return router.location() == paths::home; }));

    auto *actions = router.currentScreen()->findChild<SessionActions *>();
    ASSERT_NE(actions, nullptr);
    menuItem(*actions, QStringLiteral("Đổi mã PIN"))->trigger();
    ASSERT_TRUE(waitFor([&router] { return router.location() == paths::changePin; }));
    EXPECT_TRUE(router.canGoBack()) << "back returns to home";
}

TEST_F(SessionActionsTest, TheMenuArrowSitsInsideTheChipBesideTheName)
{
    SessionActions actions(shell.services().session(), [] {});
    shell.signedInAs(StaffRole::owner);
    // Takes the size the control asks for, so the picture's right edge is the chip's right end.
    actions.adjustSize();
    actions.show();
    settleLayout(actions);
    const QImage image = actions.grab().toImage();
    // The arrow has the room at the chip's right end, after the name.
    const QColor arrowColour(scheme::onSurfaceVariant);
    // Starts as a null rectangle; uniting it with each matching pixel makes it the arrow's
    // bounding box.
    QRect arrow;
    for (int y = 0; y < image.height(); ++y) {
        // Just the last 28 columns are searched, so that the name's letters do not count as the
        // arrow.
        for (int x = image.width() - 28; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Adds up the differences of the three channels, so softened edge pixels still match:
            // 10 off in each makes 30 and counts, 15 off in each makes 45 and does not.
            if (std::abs(pixel.red() - arrowColour.red()) + std::abs(pixel.green() - arrowColour.green())
                    + std::abs(pixel.blue() - arrowColour.blue())
                < 40)
                arrow |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(arrow.isEmpty()) << "no menu arrow is drawn";
    // Centred on the chip's height, and whole inside it.
    EXPECT_LE(std::abs(arrow.center().y() - image.height() / 2), 3)
        << arrow.top() << ".." << arrow.bottom() << " of " << image.height();
    // At least four rows stay free on either side: in a picture 40 high the arrow must lie within
    // rows 4 to 35.
    EXPECT_GE(arrow.top(), 4);
    EXPECT_LE(arrow.bottom(), image.height() - 5);
}
