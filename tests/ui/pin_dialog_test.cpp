/*
 * Drives the PIN dialog through its on-screen keys and its text field, with the tests playing the
 * part of the PIN check. The fixture's check only records the PIN and keeps the completion
 * callback, so the dialog stays in its checking state until a test calls pending: a sentence or a
 * PinRefusal refuses the PIN, std::nullopt accepts it. The PinPadCheck tests build dialogs of
 * their own, for a check that throws or answers at once.
 */
#include "domain/app_exception.h"
#include "ui/pin_dialog.h"
#include "support/wait_for.h"
#include "widget_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class PinPad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        dialog = std::make_unique<PinDialog>(
            nullptr,
            [this](const QString &pin, PinCheckDone done) {
                checked << pin;
                // Kept instead of called, which holds the check open. There is no answer to give
                // until OK has been pressed on a PIN of valid length, so tests do that before
                // using pending.
                pending = std::move(done);
            },
            QStringLiteral("Nhập mã PIN của bạn."), QStringLiteral("Xin chào, Lan"));
        dialog->show();
        field = dialog->findChild<QLineEdit *>(QStringLiteral("pinField"));
    }

    void press(const QString &keys)
    {
        for (const QChar key : keys)
            findButton(dialog.get(), QString(key))->click();
    }
    void pressOk() { findButton(dialog.get(), QStringLiteral("OK"))->click(); }

    std::unique_ptr<PinDialog> dialog;
    QLineEdit *field = nullptr;
    QStringList checked;
    PinCheckDone pending;
};

TEST_F(PinPad, TakesAtMostSixDigitsFromKeysAndKeyboard)
{
    // One digit over the limit: the 7 is dropped and the first six stay.
    press(QStringLiteral("1234567"));
    EXPECT_EQ(dialog->pin(), QStringLiteral("123456"));

    field->clear();
    // Letters take up no place: 9, 8, 7, 6, 5 and 4 fill the field and the last 3 is dropped.
    QTest::keyClicks(field, QStringLiteral("98a7b6543"));
    EXPECT_EQ(dialog->pin(), QStringLiteral("987654"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
}

TEST_F(PinPad, FewerThanFourDigitsAreRefusedWithoutACheck)
{
    press(QStringLiteral("123"));
    pressOk();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Nhập PIN gồm 4–6 chữ số."));
    EXPECT_TRUE(checked.isEmpty());
    EXPECT_FALSE(dialog->isChecking());
    // The next digit alone clears the sentence, without another OK.
    press(QStringLiteral("4"));
    EXPECT_EQ(dialog->errorText(), QString());
}

TEST_F(PinPad, ADoubleOkRunsOneCheckAndNothingMovesWhileItRuns)
{
    press(QStringLiteral("2468"));
    // The second OK and the Return both arrive while the first check is still open, so a single
    // entry in checked shows that they started nothing.
    pressOk();
    pressOk();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(checked, QStringList {QStringLiteral("2468")});
    ASSERT_TRUE(dialog->isChecking());

    press(QStringLiteral("1"));
    findButton(dialog.get(), QStringLiteral("⌫"))->click();
    QTest::keyClicks(field, QStringLiteral("9"));
    EXPECT_EQ(dialog->pin(), QStringLiteral("2468"));
    EXPECT_FALSE(findButton(dialog.get(), QStringLiteral("Hủy"))->isEnabled());
    // Escape rejects a QDialog by default, so the dialog has to hold it back while a check runs.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PinPad, ARefusedPinEmptiesTheFieldAndShowsTheCheckSentence)
{
    press(QStringLiteral("1111"));
    pressOk();
    pending(QStringLiteral("Sai mã PIN. Còn 4 lần thử."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isChecking());
    EXPECT_EQ(dialog->pin(), QString());
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Sai mã PIN. Còn 4 lần thử."));
    EXPECT_TRUE(findButton(dialog.get(), QStringLiteral("Hủy"))->isEnabled());

    QTest::keyClicks(field, QStringLiteral("5"));
    EXPECT_EQ(dialog->errorText(), QString());
}

TEST_F(PinPad, AnAcceptedPinClosesTheDialogWithTrue)
{
    QTest::keyClicks(field, QStringLiteral("12345"));
    // 12345 loses its 5 and gains a 9, so the check must receive 12349, the text as edited.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("9"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(checked, QStringList {QStringLiteral("12349")});
    pending(std::nullopt);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(PinPad, BackspaceOnEmptyDoesNothingAndCancelClosesWithoutACheck)
{
    findButton(dialog.get(), QStringLiteral("⌫"))->click();
    EXPECT_EQ(dialog->pin(), QString());
    // The key's caption is a symbol, so assistive tools need a name in words.
    EXPECT_EQ(findButton(dialog.get(), QStringLiteral("⌫"))->accessibleName(),
        QStringLiteral("Xóa một số"));
    press(QStringLiteral("12"));
    findButton(dialog.get(), QStringLiteral("⌫"))->click();
    EXPECT_EQ(dialog->pin(), QStringLiteral("1"));
    findButton(dialog.get(), QStringLiteral("Hủy"))->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(checked.isEmpty());
}

TEST(PinPadCheck, ACheckThatThrowsLeavesThePadUsable)
{
    ensureThemed();
    PinDialog dialog(
        nullptr,
        [](const QString &, PinCheckDone) {
            // Thrown before the completion callback is used, so the dialog itself has to end the
            // checking state and show the exception's sentence.
            throw AppException(QStringLiteral("Không đọc được dữ liệu."));
        },
        QString(), QStringLiteral("Duyệt: Minh"));
    dialog.show();
    QTest::keyClicks(
        dialog.findChild<QLineEdit *>(QStringLiteral("pinField")), QStringLiteral("1234"));
    findButton(&dialog, QStringLiteral("OK"))->click();
    EXPECT_FALSE(dialog.isChecking());
    EXPECT_TRUE(findButton(&dialog, QStringLiteral("Hủy"))->isEnabled());
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Không đọc được dữ liệu."));
}

TEST(PinPadCheck, ShowPinDialogIsTrueOnceACheckAcceptsAndFalseWhenCancelled)
{
    ensureThemed();
    // Set up before showPinDialog, which returns only once the dialog has closed; key presses
    // placed after that call would come too late.
    whenModalOpens([](QDialog *dialog) {
        QTest::keyClicks(
            dialog->findChild<QLineEdit *>(QStringLiteral("pinField")), QStringLiteral("8642"));
        findButton(dialog, QStringLiteral("OK"))->click();
    });
    int checks = 0;
    const auto acceptAny = [&](const QString &, PinCheckDone done) {
        ++checks;
        // Answers from inside the check, so the dialog must cope with a result that arrives before
        // the check has returned.
        done(std::nullopt);
    };
    EXPECT_TRUE(showPinDialog(nullptr, acceptAny, QStringLiteral("Nhập mã PIN của bạn."),
        QStringLiteral("Xin chào, Lan")));

    whenModalOpens([](QDialog *dialog) { findButton(dialog, QStringLiteral("Hủy"))->click(); });
    EXPECT_FALSE(showPinDialog(nullptr, acceptAny, QString(), QStringLiteral("Xin chào, Lan")));
    // Still the one check from the first dialog: cancelling the second added none.
    EXPECT_EQ(checks, 1);
}

TEST_F(PinPad, APastedPinKeepsAllItsDigitsWhateverSeparatesThem)
{
    // The separators go before the six-digit limit applies, so no digit is lost to them.
    for (const QString &pasted : {QStringLiteral("58 3019"), QStringLiteral("583-019"),
             QStringLiteral("58a3019"), QStringLiteral("５８３０１９")}) {
        field->clear();
        // insert hands over the text in one piece, as a paste does, where keyClicks sends one
        // character at a time. The full-width digits must come out as plain ASCII ones.
        field->insert(pasted);
        EXPECT_EQ(dialog->pin(), QStringLiteral("583019")) << pasted.toStdString();
    }
    field->clear();
    // Eight digits are not cut to 123456, as typed ones would be: a shortened paste would be a
    // different PIN.
    field->insert(QStringLiteral("1234 5678"));
    EXPECT_EQ(dialog->pin(), QString()) << "more than six digits is refused whole";
}

TEST_F(PinPad, ALockCountsDownEverySecondAndOpensThePadWhenItEnds)
{
    press(QStringLiteral("1111"));
    pressOk();
    // The extra 300 ms keep the first reading stable: 2300 / 1000 is 2 in whole seconds, and it
    // stays 2 until less than 2000 ms are left.
    const QDeadlineTimer end(2300ms);
    // The first function tells the time left, the second turns it into the sentence. The copy of
    // end keeps the same deadline, so each call sees less time remaining.
    pending(PinRefusal([end] { return std::chrono::milliseconds(end.remainingTime()); },
        [](std::chrono::milliseconds left) {
        return QStringLiteral("Thử lại sau %1 giây.").arg(left.count() / 1000);
    }));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Thử lại sau 2 giây."));
    EXPECT_TRUE(dialog->isLocked());
    press(QStringLiteral("5"));
    QTest::keyClicks(field, QStringLiteral("6"));
    pressOk();
    EXPECT_EQ(dialog->pin(), QString());
    // Only the 1111 from before the lock; the OK pressed during it reached no check.
    EXPECT_EQ(checked.size(), 1);
    EXPECT_FALSE(findButton(dialog.get(), QStringLiteral("OK"))->isEnabled());
    EXPECT_TRUE(findButton(dialog.get(), QStringLiteral("Hủy"))->isEnabled());

    EXPECT_TRUE(waitFor([this] { return dialog->errorText() == u"Thử lại sau 1 giây."; }, 1500));
    ASSERT_TRUE(waitFor([this] { return !dialog->isLocked(); }));
    EXPECT_EQ(dialog->errorText(), QString());
    EXPECT_TRUE(findButton(dialog.get(), QStringLiteral("OK"))->isEnabled());
    press(QStringLiteral("2468"));
    pressOk();
    EXPECT_EQ(checked, (QStringList {QStringLiteral("1111"), QStringLiteral("2468")}));
}

TEST_F(PinPad, TheKeypadNeverMovesNorScrollsWhateverTheAnswer)
{
    dialog->resize(dialog->sizeHint());
    QCoreApplication::processEvents();
    QAbstractButton *ok = findButton(dialog.get(), QStringLiteral("OK"));
    // Measured after the resize and before any answer, as the reference for the comparison below.
    const QPoint before = ok->mapTo(dialog.get(), QPoint());
    press(QStringLiteral("1111"));
    pressOk();
    // Long enough to need several lines in a narrow dialog; if the error area grew with its text,
    // the keys would shift and OK would leave its earlier position.
    pending(QStringLiteral("PIN không đúng. Nhập sai nhiều lần. Thử lại sau 15 phút. Hãy hỏi "
                           "Chủ quán nếu bạn quên mã PIN của mình."));
    QCoreApplication::processEvents();
    EXPECT_EQ(ok->mapTo(dialog.get(), QPoint()), before);
    // The whole pad shows inside the dialog, which fits a 600-pixel-high screen.
    EXPECT_LE(dialog->sizeHint().height(), 600);
    for (const QString &key : {QStringLiteral("⌫"), QStringLiteral("0"), QStringLiteral("OK")}) {
        const QAbstractButton *button = findButton(dialog.get(), key);
        const QRect shown(button->mapTo(dialog.get(), QPoint()), button->size());
        EXPECT_TRUE(dialog->rect().contains(shown)) << key.toStdString();
        EXPECT_FALSE(button->visibleRegion().isEmpty()) << key.toStdString();
        // The visible region is clipped by the parents, so a key partly cut off by a scrolled area
        // fails here even though its rectangle lies inside the dialog.
        EXPECT_EQ(button->visibleRegion().boundingRect().size(), button->size())
            << key.toStdString();
    }
}
