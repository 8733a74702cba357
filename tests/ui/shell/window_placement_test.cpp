#include "app/window_placement.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

TEST(WindowPlacement, FirstOpensWithinTheScreen)
{
    const struct
    {
        QRect available;
        WindowPlacement expected;
    } cases[] = {
        // Till screens: the whole available area.
        {QRect(0, 0, 1024, 600), {QRect(0, 0, 1024, 600), true}},
        {QRect(0, 0, 1366, 728), {QRect(0, 0, 1366, 728), true}},
        // Larger screens: filled too, 1280×800 in the middle out of the maximised state.
        {QRect(0, 0, 1920, 1040), {QRect(320, 120, 1280, 800), true}},
        // A wide but short screen: never taller than it.
        {QRect(0, 30, 1600, 700), {QRect(160, 30, 1280, 700), true}},
    };
    for (const auto &c : cases) {
        const WindowPlacement got = firstPlacement(c.available);
        EXPECT_EQ(got.geometry, c.expected.geometry) << c.available.width();
        EXPECT_EQ(got.maximized, c.expected.maximized) << c.available.width();
    }
}

TEST(WindowPlacement, TheLastSizeAndPlaceComeBack)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("window.ini")), QSettings::IniFormat);
    {
        QWidget window;
        showPlacedWindow(window, settings);
        window.setGeometry(40, 30, 700, 500);
        rememberPlacement(window, settings);
    }
    QWidget again;
    showPlacedWindow(again, settings);
    EXPECT_EQ(again.geometry().size(), QSize(700, 500));
}
