/*
 * Checks the dialog that shows a recovery code once and insists that it is written down. The
 * fixture opens it without blocking and gives it a print hook that records the code and can be
 * told to fail; the backup kind is run through the modal helper instead, with its steps queued
 * beforehand. The last test calls the line-breaking function directly with measured widths.
 */
#include "ui/notice_host.h"
#include "ui/recovery_code_dialog.h"
#include "widget_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Six groups of four characters, all different, so a lost, repeated or moved group shows in a
// comparison.
const QString kCode = QStringLiteral("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ");

} // namespace

class RecoveryDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        dialog = std::make_unique<RecoveryCodeDialog>(
            nullptr, kCode, RecoveryKind::owner, [this](const QString &code, RecoveryKind kind) {
                // Recorded before the hook may throw, so a failed print is listed as well.
                printed << code;
                EXPECT_EQ(kind, RecoveryKind::owner);
                if (printFails)
                    throw std::runtime_error("no printer");
            });
        dialog->show();
        tick = dialog->findChild<QCheckBox *>();
        proceed = findButton(dialog.get(), QStringLiteral("Tiếp tục"));
    }

    std::unique_ptr<RecoveryCodeDialog> dialog;
    // Both this and proceed belong to the dialog and are valid only as long as it lives.
    QCheckBox *tick = nullptr;
    QAbstractButton *proceed = nullptr;
    QStringList printed;
    // Read each time the hook runs, so a test can make a later print fail in a dialog that is
    // already open.
    bool printFails = false;
};

TEST_F(RecoveryDialog, OnlyTiepTucClosesItAndOnlyOnceTheBoxIsTicked)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mã khôi phục của Chủ"));
    // The code breaks only between its groups, each line ending on the group's hyphen.
    const QString shown = dialog->findChild<QLabel *>(QStringLiteral("recoveryCode"))->text();
    // Taking out the line breaks gives the code back, so wrapping has added and lost nothing else.
    EXPECT_EQ(QString(shown).remove(u'\n'), kCode);
    // A line of whole groups has a multiple of four characters once its hyphens are gone, for
    // example 12 for three groups; a split group would break this.
    for (const QString &line : shown.split(u'\n'))
        EXPECT_EQ(QString(line).remove(u'-').size() % 4, 0) << line.toStdString();
    EXPECT_EQ(tick->text(), QStringLiteral("Tôi đã ghi lại mã này ra giấy"));
    EXPECT_FALSE(proceed->isEnabled());

    // Escape and closing the window are two ways out, and both are refused while the box is not
    // ticked.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());

    tick->click();
    EXPECT_TRUE(proceed->isEnabled());
    tick->click();
    EXPECT_FALSE(proceed->isEnabled());
    // Ticked again, so the Escape below shows that the tick opens only the button and not the
    // other ways out.
    tick->click();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());

    proceed->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(RecoveryDialog, PrintsThroughItsHookAndReportsAFailureInPlace)
{
    findButton(dialog.get(), QStringLiteral("In ra giấy"))->click();
    EXPECT_EQ(printed, QStringList {kCode});
    // No notice host has been made for this window, so a successful print stays silent.
    EXPECT_EQ(NoticeHost::findForWindow(dialog.get()), nullptr);

    printFails = true;
    findButton(dialog.get(), QStringLiteral("In ra giấy"))->click();
    // The exception from the hook stops inside the dialog, which stays open so the code can still
    // be read and written down.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(NoticeHost::findForWindow(dialog.get())->currentText(),
        QStringLiteral("Không mở được hộp thoại in. Hãy viết mã ra giấy."));
}

TEST_F(RecoveryDialog, CopiesTheCodeToTheClipboard)
{
    // Emptied first, so that a code left on the clipboard earlier cannot make the test pass.
    QGuiApplication::clipboard()->clear();
    findButton(dialog.get(), QStringLiteral("Sao chép"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kCode);
}

TEST(RecoveryDialogKinds, BackupCodeHasItsOwnTitleAndNoPrinterMeansAFailedPrint)
{
    ensureThemed();
    QWidget screen;
    screen.show();
    whenModalOpens([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mã khôi phục sao lưu"));
        findButton(dialog, QStringLiteral("In ra giấy"))->click();
        EXPECT_EQ(
            NoticeHost::findForWindow(dialog)->currentText(), RecoveryCodeDialog::kPrintFailedText);
        // The tick has to come before the button, which is disabled until then; without both steps
        // the dialog would stay open and the call below would not return.
        dialog->findChild<QCheckBox *>()->click();
        findButton(dialog, QStringLiteral("Tiếp tục"))->click();
    });
    showRecoveryCodeDialog(&screen, kCode, RecoveryKind::backup);
}

TEST(RecoveryCodeLines, BreakOnlyBetweenGroupsAndShareThemOutEvenly)
{
    ensureThemed();
    // The widths below are measured with the same font that is passed in, so the cases hold
    // whatever font the machine uses.
    const QFontMetrics metrics(QApplication::font());
    const auto widthOf = [&metrics](const char *text) {
        return double(metrics.horizontalAdvance(QString::fromLatin1(text)));
    };
    struct Case
    {
        const char *name;
        double width;
        QString expected;
    };
    // The width settles how many rows are needed, and the groups are then shared out evenly. Six
    // groups at five to a row need two rows, so three and three, not five and one; at two to a row
    // they need three. A group is not split even when the width is less than one, so that case
    // gives six rows.
    const Case cases[] = {
        {"room for the whole code", widthOf("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ"), kCode},
        // Five groups would fit on the first line, yet three and three read as a pair of rows.
        {"room for five groups", widthOf("ABCD-EFGH-JKLM-NPQR-STUV-"),
            QStringLiteral("ABCD-EFGH-JKLM-\nNPQR-STUV-WXYZ")},
        {"room for two groups but not three",
            std::max({widthOf("ABCD-EFGH-"), widthOf("JKLM-NPQR-"), widthOf("STUV-WXYZ")}),
            QStringLiteral("ABCD-EFGH-\nJKLM-NPQR-\nSTUV-WXYZ")},
        {"room for less than a group", widthOf("AB"),
            QStringLiteral("ABCD-\nEFGH-\nJKLM-\nNPQR-\nSTUV-\nWXYZ")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recoveryCodeLines(kCode, metrics, c.width), c.expected) << c.name;
}
