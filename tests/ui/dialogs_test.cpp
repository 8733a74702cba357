/*
 * Opens confirmDialog and promptText as modal dialogs and checks what they show, where the focus
 * starts and what each way of closing them returns. Both calls block until the dialog closes, so a
 * test first hands whenModalOpens a callback that inspects and answers the dialog, then makes the
 * call and compares its result. Values the callback notes in local variables are compared after
 * the call returns. Three of the tests walk a table of cases and open a new dialog for each row.
 */
#include "ui/confirm_dialog.h"
#include "ui/prompt_text.h"
#include "support/wait_for.h"
#include "widget_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Gives each test its own shown window to use as the dialogs' parent. The window is a member,
// built before SetUp runs, so a QApplication has to exist by then.
class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        screen.show();
    }

    QWidget screen;
};

TEST_F(Dialogs, ConfirmIsTrueOnlyForTheYesButton)
{
    // The yes label starts with the cancel label, "Hủy đơn" against "Hủy", so the first two rows
    // also need findButton to tell them apart. Escape and closing the window have to count as a
    // no.
    const struct
    {
        const char *name;
        std::function<void(QDialog *)> act;
        bool expected;
    } cases[] = {
        {"yes", [](QDialog *d) { findButton(d, QStringLiteral("Hủy đơn"))->click(); }, true},
        {"cancel", [](QDialog *d) { findButton(d, QStringLiteral("Hủy"))->click(); }, false},
        {"escape", [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"window closed", [](QDialog *d) { d->close(); }, false},
    };
    for (const auto &c : cases) {
        QString shownText;
        whenModalOpens([&](QDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), QString());
            shownText = dialog->findChild<QLabel *>()->text();
            c.act(dialog);
        });
        EXPECT_EQ(
            confirmDialog(
                &screen, Yes::goesOn, QStringLiteral("Hủy đơn số 12?"), QStringLiteral("Hủy đơn")),
            c.expected)
            << c.name;
        EXPECT_EQ(shownText, QStringLiteral("Hủy đơn số 12?"));
    }
}

// A question has no field: the focus ring it opens with sits on the button Enter presses, never
// on "Hủy" while Enter answers yes.
TEST_F(Dialogs, AQuestionOpensWithItsRingOnWhatEnterDoes)
{
    QString focused;
    whenModalOpens([&](QDialog *dialog) {
        // focusWidget() is null while no widget has the focus, and activation is asynchronous, so
        // the button is read and the key sent only after this wait.
        waitFor([dialog] { return QApplication::focusWidget() && dialog->isActiveWindow(); });
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        focused = button ? button->text() : QStringLiteral("(none)");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(confirmDialog(
        &screen, Yes::goesOn, QStringLiteral("Rời trang?"), QStringLiteral("Bỏ thay đổi")));
    EXPECT_EQ(focused, QStringLiteral("Bỏ thay đổi"));
}

TEST_F(Dialogs, ConfirmYesDefaultsToDongY)
{
    // The call below leaves out the yes label, so the button has to be found under the default
    // one, and clicking it has to answer true.
    whenModalOpens([](QDialog *dialog) { findButton(dialog, QStringLiteral("Đồng ý"))->click(); });
    EXPECT_TRUE(confirmDialog(&screen, Yes::goesOn, QStringLiteral("Tiếp tục?")));
}

TEST_F(Dialogs, PromptReturnsTheTextExactlyAsTypedOrNone)
{
    const struct
    {
        const char *name;
        QString initial;
        std::function<void(QDialog *, QLineEdit *)> act;
        // Keeps two empty outcomes apart: saving an empty field gives an optional that holds an
        // empty string, while cancel and Escape give nullopt.
        std::optional<QString> expected;
    } cases[] = {
        {"save keeps spaces", {},
            [](QDialog *d, QLineEdit *f) {
                QTest::keyClicks(f, QStringLiteral("  khach doi y  "));
                findButton(d, QStringLiteral("Lưu"))->click();
            },
            QStringLiteral("  khach doi y  ")},
        {"save on empty", {},
            [](QDialog *d, QLineEdit *) { findButton(d, QStringLiteral("Lưu"))->click(); },
            QString()},
        {"enter submits", QStringLiteral("Bàn 1"),
            [](QDialog *, QLineEdit *f) {
                // The typed 0 must land after the initial text, turning "Bàn 1" into "Bàn 10". Had
                // the field opened with its text selected, typing would have replaced it and left
                // "0".
                QTest::keyClicks(f, QStringLiteral("0"));
                QTest::keyClick(f, Qt::Key_Return);
            },
            QStringLiteral("Bàn 10")},
        {"cancel", QStringLiteral("Bàn 1"),
            [](QDialog *d, QLineEdit *) { findButton(d, QStringLiteral("Hủy"))->click(); },
            std::nullopt},
        {"escape", {}, [](QDialog *d, QLineEdit *) { QTest::keyClick(d, Qt::Key_Escape); },
            std::nullopt},
    };
    for (const auto &c : cases) {
        whenModalOpens([&](QDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Lý do"));
            auto *field = dialog->findChild<QLineEdit *>();
            EXPECT_EQ(field->text(), c.initial);
            // The focus widget, not hasFocus(): window activation is asynchronous off screen.
            EXPECT_EQ(dialog->focusWidget(), field);
            EXPECT_EQ(field->selectedText(), QString());
            c.act(dialog, field);
        });
        EXPECT_EQ(
            promptText(&screen, QStringLiteral("Lý do hủy"), QStringLiteral("Lý do"), c.initial),
            c.expected)
            << c.name;
    }
}

// A question whose yes acts on what it warns about opens on "Hủy": Enter there keeps everything
// as it is, and the yes takes a deliberate Tab (then Enter) or a click. One whose yes is the
// safe way on opens on it.
TEST_F(Dialogs, EnterOnAQuestionDoesWhatItsKindSays)
{
    const struct
    {
        const char *name;
        Yes kind;
        QList<Qt::Key> keys;
        // The button focused on opening, noted before a key is sent, which is why the Tab row
        // still expects "Hủy" although its Enter answers yes.
        QString focused;
        bool expected;
    } cases[] = {
        {"warned, Enter", Yes::actsOnTheWarning, {Qt::Key_Return}, QStringLiteral("Hủy"), false},
        {"warned, keypad Enter", Yes::actsOnTheWarning, {Qt::Key_Enter}, QStringLiteral("Hủy"),
            false},
        {"warned, Tab then Enter", Yes::actsOnTheWarning, {Qt::Key_Tab, Qt::Key_Return},
            QStringLiteral("Hủy"), true},
        {"safe way on, Enter", Yes::goesOn, {Qt::Key_Return}, QStringLiteral("Xóa"), true},
    };
    for (const auto &c : cases) {
        QString focused;
        whenModalOpens([&](QDialog *dialog) {
            waitFor([dialog] { return QApplication::focusWidget() && dialog->isActiveWindow(); });
            auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            focused = button ? button->text() : QStringLiteral("(none)");
            // Keys go to the window, not to a fixed button, so each reaches the widget focused at
            // that moment. In the Tab row the first key moves the focus from "Hủy" to "Xóa", and
            // Return then presses "Xóa", giving true.
            for (Qt::Key key : c.keys)
                QTest::keyClick(dialog->windowHandle(), key);
        });
        EXPECT_EQ(confirmDialog(&screen, c.kind, QStringLiteral("Xóa món \"Trà gừng\"?"),
                      QStringLiteral("Xóa")),
            c.expected)
            << c.name;
        EXPECT_EQ(focused, c.focused) << c.name;
    }
}
