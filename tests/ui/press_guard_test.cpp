// Quick taps across a window that opens or closes: the second tap of a double tap lands on
// whatever the first left under the finger, and must act on nothing there; with nothing opened
// or closed in between it is a second tap.

#include "ui/press_guard.h"
#include "widget_test_support.h"
#include "window_input.h"
#include "support/wait_for.h"

#include <QMenu>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class PressGuardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        PressGuard::install(*qApp);
        window.resize(600, 400);
        // One button filling the window: whatever lies over its middle, the finger is there.
        auto *layout = new QVBoxLayout(&window);
        counter = new QPushButton(QStringLiteral("Thêm"), &window);
        counter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(counter);
        QObject::connect(counter, &QPushButton::clicked, [this] { ++counted; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        delete dialog;
    }

    // A dialog over the middle of the window with one button filling it.
    QPushButton *makeDialog()
    {
        dialog = new QDialog(&window);
        dialog->setModal(true);
        auto *layout = new QVBoxLayout(dialog);
        auto *choice = new QPushButton(QStringLiteral("Chọn"), dialog);
        choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(choice);
        dialog->resize(300, 200);
        QObject::connect(choice, &QPushButton::clicked, [this] { ++chosen; });
        return choice;
    }

    void place(QDialog *over)
    {
        over->move(window.geometry().center() - QPoint(over->width() / 2, over->height() / 2));
    }

    // A double tap on the middle of the window; waits for its second tap.
    void doubleTapMiddle(QWidget *on)
    {
        bool second = false;
        doubleTapAt(on, on->mapFromGlobal(window.geometry().center()), [&] { second = true; });
        ASSERT_TRUE(waitFor([&] { return second; }));
        QCoreApplication::processEvents();
    }

    QWidget window;
    QPushButton *counter = nullptr;
    QPointer<QDialog> dialog;
    int counted = 0;
    int chosen = 0;
};

TEST_F(PressGuardTest, AQuickSecondTapWithNothingOpenedIsASecondTap)
{
    doubleTapMiddle(counter);
    EXPECT_EQ(counted, 2);
}

TEST_F(PressGuardTest, TheSecondTapDoesNothingOnTheDialogTheFirstOpened)
{
    QPushButton *choice = makeDialog();
    QObject::disconnect(counter, nullptr, nullptr, nullptr);
    QObject::connect(counter, &QPushButton::clicked, [this] {
        ++counted;
        place(dialog);
        dialog->open();
    });
    doubleTapMiddle(counter);
    EXPECT_EQ(counted, 1);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(chosen, 0) << "the second tap chose in the dialog it did not see";
    // A tap of its own, later, chooses.
    clickAt(choice);
    EXPECT_EQ(chosen, 1);
}

TEST_F(PressGuardTest, TheSecondTapDoesNothingBehindTheDialogTheFirstClosed)
{
    QPushButton *choice = makeDialog();
    QObject::connect(choice, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    place(dialog);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    doubleTapMiddle(choice);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(counted, 0) << "the second tap went through the closing dialog";
    // The window answers the next tap of its own.
    clickAt(counter);
    EXPECT_EQ(counted, 1);
}

TEST_F(PressGuardTest, TheSecondTapChoosesNothingInTheMenuTheFirstOpened)
{
    // A menu that opens where it was asked for, its first row under the finger.
    QMenu menu(&window);
    int triggered = 0;
    QObject::connect(menu.addAction(QStringLiteral("Sửa")), &QAction::triggered, [&] { ++triggered; });
    menu.addAction(QStringLiteral("Xóa"));
    QObject::disconnect(counter, nullptr, nullptr, nullptr);
    QObject::connect(counter, &QPushButton::clicked, [&] {
        ++counted;
        menu.popup(window.geometry().center() - QPoint(20, 10));
    });
    doubleTapMiddle(counter);
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(menu.isVisible()) << "the second tap closed the menu";
    EXPECT_EQ(triggered, 0) << "the second tap chose the menu's first row";
    menu.close();
}

} // namespace
