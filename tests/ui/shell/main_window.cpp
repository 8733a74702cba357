/*
 * Brings a main window from first showing to the signed-in home screen for tests.
 */
#include "main_window.h"

#include "app/stack_router.h"
#include "services/paths.h"
#include "shell_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

std::unique_ptr<KorvaneApp> showMainWindow(ShellFixture &shell, QSize size, StaffRole role)
{
    auto window = std::make_unique<KorvaneApp>(shell.services());
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->resize(size);
    shell.startReady();
    shell.signedInAs(role);
    const bool home = waitFor([&window] { return window->router().location() == paths::home; });
    EXPECT_TRUE(home) << "the home screen never shows";
    // The lambda's reference to `window` is done with before the move, and on failure the unmoved
    // window is destroyed on return.
    return home ? std::move(window) : nullptr;
}
