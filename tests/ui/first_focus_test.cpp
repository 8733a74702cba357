// Where the keyboard focus lands when the window comes back after a dialog over a screen closed.
// The window hands the focus back to the control that last held it, if that control is shown;
// a screen's content made anew while the dialog was open (as home is when the person signs in)
// must hold the focus it was given, never leave it to the app bar's controls, where a blind
// Enter opens the session menu or leaves the screen.

#include "ui/page_scaffold.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

QWidget *bodyWith(const QStringList &buttons)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    for (const QString &text : buttons)
        column->addWidget(new QPushButton(text));
    return body;
}

QPushButton *button(QWidget *body, int index)
{
    return body->findChildren<QPushButton *>().value(index);
}

class FirstFocusOnReturnTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        screen = new PageScaffold(QStringLiteral("Trang chủ"));
        menu = new QToolButton;
        menu->setText(QStringLiteral("Phiên"));
        menu->setFocusPolicy(Qt::StrongFocus);
        screen->addAction(menu);
        screen->setBody(bodyWith({QStringLiteral("Bán hàng"), QStringLiteral("Kho")}));
        layout->addWidget(screen);
        window->resize(1024, 600);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_EQ(QApplication::focusWidget(), button(screen->body(), 0));
    }

    // The window loses its activation to a dialog, as when the recovery code shows.
    void openDialog()
    {
        dialog = std::make_unique<QDialog>();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    // The dialog has closed and the window manager gives the window its activation back: an
    // event of its own, which on a desktop may come before anything queued meanwhile runs.
    void closeDialog()
    {
        QApplication::setActiveWindow(window.get());
        dialog->hide();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<QDialog> dialog;
    PageScaffold *screen = nullptr;
    QToolButton *menu = nullptr;
};

TEST_F(FirstFocusOnReturnTest, ContentMadeAnewWhileADialogWasOpenTakesTheFocusBack)
{
    openDialog();
    // As home after a sign-in: the body made anew, its first control named and given the
    // focus at once, and the window back before anything queued ran.
    QWidget *body = bodyWith({QStringLiteral("Bán hàng"), QStringLiteral("Kho")});
    screen->setBody(body);
    button(body, 0)->setFocus(Qt::OtherFocusReason);
    screen->setFirstFocus(button(body, 0));
    closeDialog();

    EXPECT_EQ(QApplication::focusWidget(), button(body, 0));
    EXPECT_NE(QApplication::focusWidget(), menu);
}

TEST_F(FirstFocusOnReturnTest, TheControlThatOpenedTheDialogGetsTheFocusBack)
{
    button(screen->body(), 1)->setFocus(Qt::TabFocusReason);
    openDialog();
    closeDialog();

    EXPECT_EQ(QApplication::focusWidget(), button(screen->body(), 1));

    // Also when the person had gone to the app bar themselves.
    menu->setFocus(Qt::TabFocusReason);
    openDialog();
    closeDialog();
    EXPECT_EQ(QApplication::focusWidget(), menu);
}

} // namespace

// A screen names its first control before that control shows (its rows come with the next
// read). Until the person moves, the focus follows it there once it appears.
TEST_F(FirstFocusOnReturnTest, AFirstControlNamedBeforeItShowsTakesTheFocusWhenItAppears)
{
    auto *later = new QPushButton(QStringLiteral("Nguyên liệu mới"));
    later->hide();
    screen->body()->layout()->addWidget(later);
    screen->setFirstFocus(later);
    EXPECT_EQ(QApplication::focusWidget(), button(screen->body(), 0));
    later->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), later) << "the focus stayed on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}
