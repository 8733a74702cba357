// The mouse wheel over a page of drop-downs: scrolling the page passes the pointer over them,
// and only a drop-down that has the keyboard takes the wheel, one step a notch.

#include "keyboard_support.h"
#include "support/wait_for.h"
#include "ui/keyboard_behaviour.h"
#include "widget_test_support.h"
#include "window_input.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct WheelCase
{
    const char *name;
    // Tab has put the keyboard on the drop-down before the wheel turns.
    bool focused;
    // The wheel's reports while the pointer stays over the drop-down, each in eighths of a
    // degree (a mouse's notch is 120; a fine wheel or a touchpad reports a notch in parts).
    int reports;
    int eighths;
    int steps;
    bool pageScrolls;
};

void PrintTo(const WheelCase &c, std::ostream *out)
{
    *out << c.name;
}

class DropDownWheel : public testing::TestWithParam<WheelCase>
{
protected:
    void SetUp() override
    {
        ensureThemed();
        installKeyboardBehaviour(*qApp);
        auto *outer = new QVBoxLayout(&window);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        outer->addWidget(scroll);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        field = new QLineEdit;
        column->addWidget(field);
        choice = new QComboBox;
        for (const char *percent : {"0%", "5%", "10%", "20%", "25%", "30%", "50%", "100%"})
            choice->addItem(QString::fromLatin1(percent));
        choice->setCurrentIndex(3);
        column->addWidget(choice);
        // A page far taller than its window, as a settings page at 1024×600.
        column->addSpacing(2000);
        scroll->setWidget(page);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor([this] { return field->hasFocus(); }));
    }

    QWidget window;
    QScrollArea *scroll = nullptr;
    QLineEdit *field = nullptr;
    QComboBox *choice = nullptr;
};

TEST_P(DropDownWheel, StepsOnlyTheDropDownThatHasTheKeyboard)
{
    const WheelCase c = GetParam();
    int activated = 0;
    QObject::connect(choice, &QComboBox::activated, [&] { ++activated; });
    if (c.focused) {
        pressKey(Qt::Key_Tab);
        ASSERT_TRUE(waitFor([this] { return choice->hasFocus(); }));
    }
    for (int report = 0; report < c.reports; ++report) {
        // The pointer stays where it is while the page moves under it.
        const QPoint pointer = window.mapFromGlobal(choice->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(window.rect().contains(pointer)) << "the page scrolled it away";
        wheelAt(&window, pointer, true, c.eighths);
    }
    EXPECT_EQ(choice->currentIndex(), 3 + c.steps);
    EXPECT_EQ(activated, c.steps);
    EXPECT_EQ(choice->hasFocus(), c.focused);
    EXPECT_EQ(scroll->verticalScrollBar()->value() > 0, c.pageScrolls);
}

INSTANTIATE_TEST_SUITE_P(Wheel, DropDownWheel,
    testing::Values(WheelCase {"passingOverScrollsThePage", false, 1, 120, 0, true},
        WheelCase {"aFineWheelPassingOverScrollsThePage", false, 4, 30, 0, true},
        WheelCase {"withTheKeyboardEachNotchIsOneStep", true, 3, 120, 3, false},
        WheelCase {"aFineWheelStepsOncePerWholeNotch", true, 10, 30, 2, false},
        WheelCase {"aNotchPastTheEndStaysThere", true, 6, 120, 4, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
