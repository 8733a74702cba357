// A key held down a little long: the window system repeats it about 25 times a second after
// half a second, and each repeat comes as a key press of its own. One press is one act: the
// repeats never press, add or confirm anything, and none reaches a dialog the press opened.

#include "keyboard_support.h"
#include "support/wait_for.h"
#include "ui/app_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/keyboard_behaviour.h"
#include "widget_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class HeldKeys : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        installKeyboardBehaviour(*qApp);
        auto *layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Thêm"), &window);
        layout->addWidget(button);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
    }

    void TearDown() override
    {
        while (QWidget *modal = QApplication::activeModalWidget()) {
            modal->close();
            QCoreApplication::processEvents();
        }
    }

    QWidget window;
    QPushButton *button = nullptr;
};

TEST_F(HeldKeys, AHeldKeyOnAButtonPressesItOnce)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        int clicks = 0;
        const auto counting = QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        holdKey(key, 5);
        EXPECT_EQ(clicks, 1);
        QObject::disconnect(counting);
    }
}

// Enter held on a button that opens a dialog: the press opens it, and the repeats that then
// reach its field neither press its main action nor close it.
TEST_F(HeldKeys, AHeldEnterOpensTheDialogAndLeavesItsMainActionAlone)
{
    int confirmed = 0;
    bool stillOpen = false;
    QString typed = QStringLiteral("unset");
    QObject::connect(button, &QPushButton::clicked, &window, [&] {
        AppDialog dialog(&window, QStringLiteral("Thanh toán"));
        auto *cash = new QLineEdit;
        dialog.body()->addWidget(cash);
        dialog.setInitialFocus(cash);
        dialog.addButton(QStringLiteral("Hủy"), ButtonVariant::text);
        QObject::connect(dialog.addButton(QStringLiteral("Xác nhận"), ButtonVariant::filled),
            &QPushButton::clicked, &dialog, [&] {
                ++confirmed;
                dialog.accept();
            });
        dialog.exec();
        typed = cash->text();
    });
    holdKey(Qt::Key_Return, 5, [&] {
        auto *dialog = qobject_cast<AppDialog *>(QApplication::activeModalWidget());
        stillOpen = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(typed, QString());
}

// Enter held on a delete button: the press asks the question, and the repeats that then reach
// it neither answer it nor close it; nothing is deleted.
TEST_F(HeldKeys, AHeldEnterOnADeleteButtonOpensTheQuestionAndDeletesNothing)
{
    button->setText(QStringLiteral("Xóa"));
    int asked = 0;
    bool deleted = false;
    QObject::connect(button, &QPushButton::clicked, &window, [&] {
        ++asked;
        deleted = confirmDialog(
            &window, Yes::actsOnTheWarning, QStringLiteral("Xóa món \"Trà gừng\"?"), QStringLiteral("Xóa"));
    });
    bool stillOpen = false;
    holdKey(Qt::Key_Return, 5, [&] {
        auto *question = qobject_cast<AppDialog *>(QApplication::activeModalWidget());
        stillOpen = question != nullptr;
        if (question)
            question->reject();
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stillOpen) << "the repeats answered the question";
    EXPECT_FALSE(deleted);
}

// A key that types keeps typing while held: the repeats of a letter, a space or Backspace in a
// field are text, not acts.
TEST_F(HeldKeys, AHeldKeyInAFieldKeepsTyping)
{
    auto *field = new QLineEdit(&window);
    window.layout()->addWidget(field);
    field->show();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([field] { return field->hasFocus(); }));
    holdKey(Qt::Key_Space, 4);
    EXPECT_EQ(field->text(), QStringLiteral("     "));
    holdKey(Qt::Key_Backspace, 2);
    EXPECT_EQ(field->text(), QStringLiteral("  "));
}

} // namespace
