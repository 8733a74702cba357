#include "ui/theme.h"
#include "ui/style_roles.h"
#include "support/wait_for.h"
#include "widget_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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

namespace {

// Whether `pixel` is within a small distance of `colour`.
bool near(QColor pixel, QRgb colour, int tolerance = 48)
{
    const QColor want(colour);
    return std::abs(pixel.red() - want.red()) + std::abs(pixel.green() - want.green())
        + std::abs(pixel.blue() - want.blue()) <= tolerance;
}

} // namespace

TEST_F(Theme, AComboBoxShowsItsArrowInsideItsOwnOutline)
{
    QWidget window;
    window.resize(300, 80);
    auto *combo = new QComboBox(&window);
    combo->addItem(QStringLiteral("Tiền mặt"));
    combo->setGeometry(10, 10, 240, 44);
    window.show();
    settleLayout(window);
    const QImage image = combo->grab().toImage();
    const int w = image.width();
    const int h = image.height();

    // The arrow: drawn in the scheme's colour in the room kept at the right.
    int arrow = 0;
    for (int x = w - 36; x < w - 2; ++x) {
        for (int y = 2; y < h - 2; ++y)
            arrow += near(image.pixelColor(x, y), scheme::onSurfaceVariant) ? 1 : 0;
    }
    EXPECT_GT(arrow, 8) << "no drop-down arrow is drawn";

    // Right and bottom edges: the field's outline and, inside it, the field's own white; no
    // darker frame of the style's own button.
    for (int y = 6; y < h - 6; ++y) {
        EXPECT_TRUE(near(image.pixelColor(w - 3, y), scheme::surfaceContainerLowest, 24))
            << "right edge at " << y << ": " << image.pixelColor(w - 3, y).name().toStdString();
    }
    for (int x = 6; x < w - 6; ++x) {
        EXPECT_TRUE(near(image.pixelColor(x, h - 3), scheme::surfaceContainerLowest, 24))
            << "bottom edge at " << x << ": " << image.pixelColor(x, h - 3).name().toStdString();
    }
}

TEST_F(Theme, AFieldsClearButtonLiesInsideTheField)
{
    QWidget window;
    window.resize(400, 100);
    auto *field = new QLineEdit(&window);
    field->setClearButtonEnabled(true);
    field->setGeometry(10, 10, 300, field->sizeHint().height());
    window.show();
    field->setText(QStringLiteral("Cà phê"));
    settleLayout(window);
    QToolButton *clear = nullptr;
    for (QToolButton *button : field->findChildren<QToolButton *>())
        if (button->isVisible())
            clear = button;
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(field->rect().contains(clear->geometry()))
        << "the clear button lies at " << clear->x() << "," << clear->y() << " "
        << clear->width() << "×" << clear->height() << " in a field of " << field->width()
        << "×" << field->height();
}

namespace {

// A drop-down of `items` in a window of its own, its list opened.
class OpenDropDown
{
public:
    explicit OpenDropDown(const QStringList &items)
        : combo(new QComboBox(&window))
    {
        window.resize(400, 400);
        combo->addItems(items);
        combo->setGeometry(20, 20, 240, 48);
        window.show();
        shown = QTest::qWaitForWindowExposed(&window);
        combo->showPopup();
        shown = shown && waitFor([this] { return combo->view()->isVisible(); });
        QCoreApplication::processEvents();
    }
    ~OpenDropDown() { combo->hidePopup(); }

    QRect rowRect(int row) const { return combo->view()->visualRect(combo->model()->index(row, 0)); }

    QWidget window;
    QComboBox *combo;
    bool shown = false;
};

// The colour most pixels of `rect` in `picture` have: a row's own, beside its text.
QColor mostOf(const QImage &picture, const QRect &rect)
{
    QHash<QRgb, int> counts;
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), picture.height() - 1); ++y)
        for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), picture.width() - 1); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(most))
            most = it.key();
    return QColor::fromRgb(most);
}

} // namespace

TEST_F(Theme, DropDownRowsAreTallEnoughForAFinger)
{
    OpenDropDown open({QStringLiteral("Tiền mặt"), QStringLiteral("Chuyển khoản"), QStringLiteral("Thẻ")});
    ASSERT_TRUE(open.shown);
    for (int row = 0; row < open.combo->count(); ++row)
        EXPECT_GE(open.rowRect(row).height(), 44) << open.combo->itemText(row).toStdString();
}

// In an open drop-down the entry the keyboard is on is drawn in the colours chosen text has in a
// field, on the list's own surface: it stands out as the place of the keyboard, also after the
// arrows move it.
TEST_F(Theme, TheEntryTheKeyboardIsOnInAnOpenDropDownStandsOut)
{
    OpenDropDown open({QStringLiteral("Thu ngân"), QStringLiteral("Quản lý"), QStringLiteral("Chủ")});
    ASSERT_TRUE(open.shown);
    for (int chosen : {0, 1}) {
        if (chosen == 1)
            QTest::keyClick(open.combo->view(), Qt::Key_Down);
        QCoreApplication::processEvents();
        const QImage shown = open.combo->view()->viewport()->grab().toImage();
        for (int row = 0; row < open.combo->count(); ++row) {
            const QColor at = mostOf(shown, open.rowRect(row));
            // The style shades the chosen row a little; it keeps to the colour it is given.
            const QColor wanted(row == chosen ? scheme::primaryContainer : scheme::surfaceContainer);
            const int off = std::max({std::abs(at.red() - wanted.red()),
                std::abs(at.green() - wanted.green()), std::abs(at.blue() - wanted.blue())});
            EXPECT_LE(off, 10) << "row " << row << " with row " << chosen << " chosen is "
                               << at.name().toStdString() << ", not " << wanted.name().toStdString();
        }
    }
}
