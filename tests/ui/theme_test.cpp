#include "ui/theme.h"
#include "ui/style_roles.h"
#include "widget_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

class Theme : public ::testing::Test
{
protected:
    void SetUp() override { ensureThemed(); }
};

TEST_F(Theme, UsesTheFixedLightSchemeAndTheProgramFont)
{
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), QColor(scheme::surface));
    EXPECT_EQ(palette.color(QPalette::WindowText), QColor(scheme::onSurface));
    EXPECT_EQ(palette.color(QPalette::Highlight), QColor(scheme::primary));
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Be Vietnam Pro"));
    EXPECT_EQ(QApplication::font().pixelSize(), kBodyPixelSize);
}

TEST_F(Theme, StyleSheetNamesOnlyKnownColours)
{
    const QString sheet = applicationStyleSheet();
    EXPECT_FALSE(sheet.contains(u'@')) << "an unresolved colour name is left";
    // A name missing from the colour table would come out as opaque black.
    EXPECT_FALSE(sheet.contains(QStringLiteral("rgba(0, 0, 0, 255)")));
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

TEST_F(Theme, TouchTargetsAreAtLeast44PixelsHigh)
{
    QWidget window;
    auto *filled = new QPushButton(QStringLiteral("Thanh toán"), &window);
    setButtonVariant(filled, ButtonVariant::filled);
    auto *plain = new QPushButton(QStringLiteral("Hủy"), &window);
    auto *chip = new QPushButton(QStringLiteral("Hôm nay"), &window);
    setButtonVariant(chip, ButtonVariant::chip);
    auto *field = new QLineEdit(&window);
    auto *box = new QCheckBox(QStringLiteral("Đồng ý"), &window);
    window.ensurePolished();
    for (QWidget *widget : std::initializer_list<QWidget *> {filled, plain, chip, field, box}) {
        widget->ensurePolished();
        EXPECT_GE(widget->sizeHint().height(), 44) << widget->metaObject()->className();
    }
}
