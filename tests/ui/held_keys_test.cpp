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
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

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


// The window system's own way of sending a key, with the times it gives the events: what the
// toolkit hands the program under X11, where the test's own keyboard cannot reach.
class WindowSystemKeys
{
public:
    explicit WindowSystemKeys(Qt::Key key)
        : key_(key)
        , text_(key == Qt::Key_Space ? QStringLiteral(" ")
                  : key == Qt::Key_Return ? QStringLiteral("\r")
                                          : QString())
    { }

    void send(QEvent::Type type, ulong at, bool markedAsRepeat = false) const
    {
        QWidget *active = QApplication::activeWindow();
        ASSERT_TRUE(active);
        QKeyEvent event(type, key_, Qt::NoModifier, text_, markedAsRepeat);
        event.setTimestamp(at);
        QCoreApplication::sendEvent(active->windowHandle(), &event);
    }

    // The key held past the repeat delay, as the X11 server sends it: a press, then a release
    // and a press of one and the same moment for each repeat, then the release. The toolkit
    // marks a pair as a repeat only when it sees the press as it reads the release.
    void hold(ulong from, int repeats, bool marked) const
    {
        send(QEvent::KeyPress, from);
        ulong at = from + 500;
        for (int repeat = 0; repeat < repeats; ++repeat, at += 40) {
            send(QEvent::KeyRelease, at, marked);
            send(QEvent::KeyPress, at, marked);
        }
        send(QEvent::KeyRelease, at);
    }

    // Two quick presses of the key, a person's double tap on it.
    void pressTwice(ulong from) const
    {
        for (ulong at : {from, from + 120}) {
            send(QEvent::KeyPress, at);
            send(QEvent::KeyRelease, at + 60);
        }
    }

private:
    Qt::Key key_;
    QString text_;
};

// The window system repeats a held key as a release and a press of one moment, marked as a
// repeat or not: either way the held key acts once, on a button as on a closed drop-down,
// while two quick presses of their own act twice.
TEST_F(HeldKeys, TheWindowSystemsRepeatActsOnceAndTwoQuickPressesActTwice)
{
    setRepeatsComeAsReleaseAndPress(true);
    auto *choice = new QComboBox(&window);
    for (int percent : {0, 5, 10, 15, 20, 25, 30, 50, 100})
        choice->addItem(QString::number(percent) + u'%');
    window.layout()->addWidget(choice);
    choice->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    struct Case
    {
        const char *what;
        QWidget *target;
        Qt::Key key;
    };
    const Case cases[] = {
        {"Enter on a button", button, Qt::Key_Return},
        {"Space on a button", button, Qt::Key_Space},
        {"Down on a closed drop-down", choice, Qt::Key_Down},
    };
    // How far each case moved: clicks on the button, steps on the drop-down.
    const auto acts = [&](QWidget *target) {
        return target == choice ? choice->currentIndex() : clicks;
    };
    ulong at = 1'000'000;
    for (const Case &c : cases) {
        for (const bool marked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (marked ? ", repeats marked" : ", repeats unmarked"));
            c.target->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitFor([&] { return c.target->hasFocus(); }));
            choice->setCurrentIndex(0);
            clicks = 0;
            WindowSystemKeys(c.key).hold(at, 20, marked);
            EXPECT_EQ(acts(c.target), 1) << "held";
            at += 10'000;
        }
        SCOPED_TRACE(c.what);
        choice->setCurrentIndex(0);
        clicks = 0;
        WindowSystemKeys(c.key).pressTwice(at);
        EXPECT_EQ(acts(c.target), 2) << "pressed twice";
        at += 10'000;
    }
    setRepeatsComeAsReleaseAndPress(false);
}

// A held arrow on a closed drop-down moves one step, as on a row of chips, whichever way the
// test's keyboard sends its repeats; an open one's list takes the keys to move its highlight.
TEST_F(HeldKeys, AHeldArrowOnAClosedDropDownMovesOneStep)
{
    auto *choice = new QComboBox(&window);
    for (const char *role : {"Thu ngân", "Quản lý", "Chủ"})
        choice->addItem(QString::fromUtf8(role));
    window.layout()->addWidget(choice);
    choice->show();
    int activated = 0;
    QObject::connect(choice, &QComboBox::activated, [&] { ++activated; });
    choice->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([choice] { return choice->hasFocus(); }));
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        choice->setCurrentIndex(0);
        activated = 0;
        holdKey(key, 20);
        EXPECT_EQ(choice->currentText(), key == Qt::Key_End ? QStringLiteral("Chủ")
                                                            : QStringLiteral("Quản lý"));
        EXPECT_EQ(activated, 1);
    }
}

} // namespace
