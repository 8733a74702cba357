/*
 * Loads the application font through loadAppFonts() and checks that Qt's font database then knows
 * the returned family with a Bold style; separately, reads the font's licence text from the Qt
 * resources.
 */
#include "ui/app_fonts.h"

#include <QFile>
#include <QFontDatabase>

#include <gtest/gtest.h>

TEST(AppFonts, CompiledInFamilyLoads)
{
    const QString family = loadAppFonts();
    EXPECT_EQ(family, QStringLiteral("Be Vietnam Pro"));
    EXPECT_TRUE(QFontDatabase::families().contains(family));
    EXPECT_TRUE(QFontDatabase::styles(family).contains(QStringLiteral("Bold")));
}

TEST(AppFonts, LicenceTextIsShipped)
{
    QFile licence(QStringLiteral(":/assets/licenses/OFL-BeVietnamPro.txt"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licence.readAll().contains("SIL OPEN FONT LICENSE"));
}
