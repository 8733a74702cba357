/*
 * Saves the shell's screens as 1280 by 800 pictures and checks that each can be made and read
 * back. Each test first brings a page to the state worth showing, waiting on something the page
 * itself reports, and then calls capture(). Several pictures are followed by expectPersonSees()
 * with the words that must be there.
 */
#include "app/stack_router.h"
#include "app/splash_page.h"
#include "features/about/about_page.h"
#include "features/disclaimer/disclaimer_page.h"
#include "features/home/home_page.h"
#include "features/settings/open_source_notices_page.h"
#include "shell_fixture.h"
#include "ui/screenshot.h"
#include "widget_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Renders the shell's main screens to PNG files. Set KORVANE_SCREENSHOT_DIR to keep them for a
// look; otherwise they go to a temporary folder and only their making is checked.
class ShellScreenshots : public testing::Test
{
protected:
    QString fileFor(const QString &name) const
    {
        const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
            ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
            : folder.path();
        return QDir(dir).filePath(name + QStringLiteral(".png"));
    }

    // The file is loaded again after saving, so a picture that was written but cannot be decoded
    // fails too.
    void capture(QWidget &screen, const QString &name)
    {
        screen.resize(1280, 800);
        const QString file = fileFor(name);
        ASSERT_TRUE(saveScreenshot(&screen, file));
        EXPECT_FALSE(QImage(file).isNull());
    }

    QTemporaryDir folder;
};

TEST_F(ShellScreenshots, StartScreens)
{
    ShellFixture failing(QStringLiteral("data"));
    {
        // An ordinary file takes the path where the data folder should be, so the folder cannot be
        // made and the start fails. The inner scope closes the file but leaves it on disk.
        QFile blocker(failing.folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Pictured before start() for the waiting look, and again once the page shows the failure.
    SplashPage splash(failing.services());
    capture(splash, QStringLiteral("splash"));
    failing.services().start();
    ASSERT_TRUE(waitFor([&] { return splash.showsFailure(); }));
    capture(splash, QStringLiteral("splash-failed"));

    ShellFixture shell;
    shell.startReady();
    DisclaimerPage disclaimer(shell.services());
    capture(disclaimer, QStringLiteral("disclaimer"));
    expectPersonSees(disclaimer, QStringLiteral("disclaimer"),
        {QStringLiteral("Thông báo quan trọng – vui lòng đọc"), QStringLiteral("Tiếp tục")});
}

TEST_F(ShellScreenshots, HomeOfEachRole)
{
    for (const auto &[role, name] :
        {std::pair(StaffRole::owner, "home-owner"), std::pair(StaffRole::manager, "home-manager"),
            std::pair(StaffRole::cashier, "home-cashier")}) {
        ShellFixture shell;
        shell.startReady();
        shell.signedInAs(role);
        StackRouter router([&] { return shell.services().redirectState(); });
        HomePage home(shell.services(), router);
        // The title is the program's name at first; a different one shows that the page has read
        // its data.
        ASSERT_TRUE(waitFor([&] { return home.title() != QStringLiteral("Korvane"); }));
        // Only the owner's picture gets an order, dated 2026-01-01, and waits for the warning that
        // follows, so that it includes one.
        if (role == StaffRole::owner) {
            AppDatabase &db = *shell.services().database();
            shell.onWorker([&db] {
                db.customInsert(QStringLiteral("INSERT INTO orders (business_date, code, "
                                               "created_at) VALUES ('2026-01-01', 1, 0)"),
                    {}, {QStringLiteral("orders")});
            });
            ASSERT_TRUE(waitFor([&] { return !home.warnings().isEmpty(); }));
        }
        capture(home, QString::fromLatin1(name));
        expectPersonSees(home, QString::fromLatin1(name), {QStringLiteral("Bán hàng"), QStringLiteral("Cài đặt")});
    }
}

TEST_F(ShellScreenshots, AboutAndNotices)
{
    // Neither page takes the services; the fixture is made first because its constructor calls
    // ensureThemed().
    ShellFixture shell;
    AboutPage about;
    capture(about, QStringLiteral("about"));
    expectPersonSees(about, QStringLiteral("about"), {QStringLiteral("Giới thiệu"), QStringLiteral("Korvane")});
    OpenSourceNoticesPage notices;
    capture(notices, QStringLiteral("notices"));
}

} // namespace
