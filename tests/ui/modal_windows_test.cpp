/*
 * Checks what happens to dialogs and menus when the screen that opened them goes away, either
 * because it is deleted or through closeDialogsAndMenus. A table of helper calls feeds one
 * parameterized test, which deletes the screen from inside the dialog's own event loop and expects
 * a cancelled result. A second test does the same with one dialog opened from another, and a
 * fixture with two screens checks which windows closeDialogsAndMenus closes and in what order. A
 * whenModalOpens callback has to be registered before the call that opens the dialog, because that
 * call returns only when the dialog is over.
 */
#include "features/auth/approval.h"
#include "features/auth/recovery_print.h"
#include "features/settings/disclaimer_dialog.h"
#include "features/staff/staff_dialogs.h"
#include "ui/confirm_dialog.h"
#include "ui/date_range_picker.h"
#include "ui/file_dialogs.h"
#include "ui/modal_windows.h"
#include "ui/pin_dialog.h"
#include "ui/prompt_text.h"
#include "ui/recovery_code_dialog.h"
#include "widget_test_support.h"

#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

StaffUser staffNamed(qint64 id, const QString &name, StaffRole role)
{
    StaffUser user {};
    user.id = id;
    user.displayName = name;
    user.role = role;
    user.isActive = true;
    return user;
}

RecoverySheet ownerSheet()
{
    // The date is fixed, 5 March 2026 at 9:00, so the sheet does not depend on the day the test
    // runs.
    return {QStringLiteral("ABCD-EFGH-JKMN-PQRS"), RecoveryKind::owner, QStringLiteral("Korvane"),
        QDateTime(QDate(2026, 3, 5), QTime(9, 0))};
}

// A helper that opens a dialog over `screen` and waits for it; true when it went on as if the
// person had answered. Helpers that return nothing give false.
struct HelperCase
{
    // Becomes the last part of the generated test name, so it has to be unique in the table and
    // hold only letters, digits and underscores.
    const char *name;
    // Returns only after the dialog has ended. Optional results are reduced to has_value(), so an
    // empty optional counts as cancelled.
    std::function<bool(QWidget *screen)> open;
};

const HelperCase kHelpers[] = {
    {"showPinDialog",
        [](QWidget *s) {
            // No PIN is typed before the screen is deleted, so this check only fills the
            // parameter.
            return showPinDialog(
                s, [](const QString &, PinCheckDone done) { done(std::nullopt); },
                QStringLiteral("Nhập mã PIN của bạn."), QStringLiteral("Xin chào, Minh"));
        }},
    {"showRecoveryCodeDialog",
        [](QWidget *s) { return showRecoveryCodeDialog(s, QStringLiteral("ABCD-EFGH")); }},
    {"confirmDialog",
        [](QWidget *s) { return confirmDialog(s, Yes::goesOn, QStringLiteral("Tiếp tục?")); }},
    {"promptText",
        [](QWidget *s) {
            return promptText(s, QStringLiteral("Lý do hủy"), QStringLiteral("Lý do")).has_value();
        }},
    {"pickDateRange",
        [](QWidget *s) {
            // The third argument comes out as 5 March 2025 and the others as 5 March 2026,
            // whatever the current date is.
            const QDate day(2026, 3, 5);
            return pickDateRange(s, day, day, day.addYears(-1), day).has_value();
        }},
    {"saveFile",
        [](QWidget *s) {
            return FileDialogs::system()
                .saveFile(s, "data", {QStringLiteral("csv")}, QStringLiteral("don_hang.csv"),
                    QStringLiteral("Tệp CSV"))
                .has_value();
        }},
    {"pickFile",
        [](QWidget *s) {
            return FileDialogs::system()
                .pickFile(s, {QStringLiteral("xlsx")}, QStringLiteral("Sổ Excel"))
                .has_value();
        }},
    {"pickDirectory",
        [](QWidget *s) { return FileDialogs::system().pickDirectory(s).has_value(); }},
    {"chooseApprover",
        [](QWidget *s) {
            return chooseApprover(s, QStringLiteral("Giảm giá 30%"),
                {staffNamed(1, QStringLiteral("Lan"), StaffRole::owner),
                    staffNamed(2, QStringLiteral("Huy"), StaffRole::manager)})
                .has_value();
        }},
    {"printRecoveryCode",
        [](QWidget *s) {
            printRecoveryCode(s, ownerSheet()); // painting without an answer would throw
            return false;
        }},
    {"showDisclaimerDialog",
        [](QWidget *s) {
            showDisclaimerDialog(s);
            return false;
        }},
    {"askNewStaff", [](QWidget *s) { return askNewStaff(s).has_value(); }},
    {"askRole", [](QWidget *s) { return askRole(s, StaffRole::cashier).has_value(); }},
    {"askResetPin",
        [](QWidget *s) {
            return askResetPin(s, staffNamed(3, QStringLiteral("Hoa"), StaffRole::cashier))
                .has_value();
        }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HelperCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const HelperCase &helper, std::ostream *out)
{
    *out << helper.name;
}

class DialogOverAClosingScreen : public ::testing::TestWithParam<HelperCase>
{
protected:
    void SetUp() override { ensureThemed(); }
};

// The router deletes a screen on a lock or a redirect, possibly while one of its dialogs runs
// its own event loop. The helper that opened the dialog must come back as cancelled, with the
// dialog gone once, rather than deleting it a second time.
TEST_P(DialogOverAClosingScreen, ComesBackCancelledWhenTheScreenIsDeleted)
{
    // A QPointer turns null when its object is destroyed, which lets the checks after the deletion
    // ask what is left without touching freed memory.
    QPointer<QWidget> screen = new QWidget;
    screen->resize(800, 600);
    screen->show();
    QPointer<QDialog> opened;
    whenModalOpens([&](QDialog *dialog) {
        opened = dialog;
        // This parentage is what makes the dialog go with the screen: deleting a QWidget deletes
        // its children.
        EXPECT_EQ(dialog->parentWidget(), screen.data());
        // Destroys the dialog too while its event loop is still on the stack, so nothing after
        // this line may use `dialog`.
        delete screen.data();
    });

    EXPECT_FALSE(GetParam().open(screen));

    // Also proves that a dialog did open, since only the callback deletes the screen. For the two
    // helpers that return nothing, the expectation on the result holds by itself.
    EXPECT_TRUE(screen.isNull());
    EXPECT_TRUE(opened.isNull()) << "the dialog went with its screen";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The lambda names each case after its helper, as in
// Helpers/DialogOverAClosingScreen.ComesBackCancelledWhenTheScreenIsDeleted/showPinDialog.
INSTANTIATE_TEST_SUITE_P(Helpers, DialogOverAClosingScreen, ::testing::ValuesIn(kHelpers),
    [](const auto &info) { return std::string(info.param.name); });

// Two event loops are nested when the screen goes: the recovery code dialog's, and inside it the
// print dialog's, started by the click. Both calls have to unwind after their dialogs were
// destroyed.
TEST(DialogOverAClosingScreenNested, APrintDialogOverTheRecoveryCodeGoesWithTheScreen)
{
    ensureThemed();
    QPointer<QWidget> screen = new QWidget;
    screen->show();
    QPointer<QDialog> printDialog;
    whenModalOpens([&](QDialog *codeDialog) {
        // Registered from inside the first callback, so that it meets the second dialog, and
        // before the click, which blocks until printing ends.
        whenModalOpens([&](QDialog *dialog) {
            printDialog = dialog;
            delete screen.data();
        });
        findButton(codeDialog, QStringLiteral("In ra giấy"))->click();
    });

    EXPECT_FALSE(showRecoveryCodeDialog(screen, QStringLiteral("ABCD-EFGH"), RecoveryKind::owner,
        [&screen](const QString &code, RecoveryKind kind) {
            printRecoveryCode(screen, {code, kind, QStringLiteral("Korvane"), QDateTime()});
        }));
    EXPECT_TRUE(screen.isNull());
    EXPECT_TRUE(printDialog.isNull());
}

// Two screens, each with open windows; closing the first screen's windows leaves the second's.
class CloseDialogsAndMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        for (QWidget *screen : {&first, &second})
            screen->show();
    }

    // A dialog of `parent` that records when it finished and how.
    QDialog *openDialog(QWidget *parent, const QString &name)
    {
        // Modal but opened with show(), which returns at once, so one test can have several
        // dialogs open together. The parent owns the dialog.
        auto *dialog = new QDialog(parent);
        dialog->setModal(true);
        // The sign tells the result: a rejected "inner" (0) is recorded as "inner-", an accepted
        // one as "inner+". Hiding a dialog with hide() does not emit finished and records nothing.
        QObject::connect(dialog, &QDialog::finished,
            [this, name](int result) { finished << name + QChar(result ? u'+' : u'-'); });
        dialog->show();
        return dialog;
    }

    QWidget first;
    QWidget second;
    QStringList finished;
};

TEST_F(CloseDialogsAndMenus, ClosesOnlyTheOwnersWindowsInnermostFirst)
{
    // `inner` belongs to `first` only through `outer`, so the owner's windows have to be found at
    // any depth.
    QDialog *outer = openDialog(&first, QStringLiteral("outer"));
    QDialog *inner = openDialog(outer, QStringLiteral("inner"));
    auto *menu = new QMenu(&first);
    menu->addAction(QStringLiteral("Đổi mã PIN"));
    menu->popup(QPoint(10, 10));
    QDialog *others = openDialog(&second, QStringLiteral("others"));

    closeDialogsAndMenus(&first);

    // The whole list is compared, so it also shows that "others" did not finish.
    EXPECT_EQ(finished, QStringList({QStringLiteral("inner-"), QStringLiteral("outer-")}));
    EXPECT_FALSE(inner->isVisible());
    EXPECT_FALSE(outer->isVisible());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(others->isVisible());
    EXPECT_FALSE(first.isHidden());
    // Takes the remaining modal dialog off the screen before the fixture is torn down.
    others->hide();
}

TEST_F(CloseDialogsAndMenus, ClosesEveryDialogAndMenuOfTheApplicationWithoutOwner)
{
    QDialog *outer = openDialog(&first, QStringLiteral("outer"));
    openDialog(outer, QStringLiteral("inner"));
    openDialog(&second, QStringLiteral("others"));
    auto *menu = new QMenu(&second);
    menu->popup(QPoint(10, 10));

    EXPECT_EQ(closeDialogsAndMenus(), 4) << "three modal dialogs and a menu";

    // Only dialogs write to `finished`, so the menu makes the count above 4 and this one 3.
    EXPECT_EQ(finished.size(), 3);
    // Only the nested pair has a required order; "others" may come anywhere.
    EXPECT_LT(
        finished.indexOf(QStringLiteral("inner-")), finished.indexOf(QStringLiteral("outer-")));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
}

// A PIN pad ignores Escape while a check runs and the recovery-code dialog until it is ticked;
// neither may stay above a screen that goes away.
TEST_F(CloseDialogsAndMenus, ClosesDialogsThatRefuseToBeDismissed)
{
    const struct
    {
        const char *name;
        std::function<bool()> open;
    } cases[] = {
        {"PIN pad during a check",
            [this] {
                // The check never calls its PinCheckDone, so the pad stays in the checking state
                // for as long as the test needs.
                return showPinDialog(
                    &first, [](const QString &, PinCheckDone) {}, QString(),
                    QStringLiteral("Duyệt: Minh"));
            }},
        {"recovery code",
            [this] { return showRecoveryCodeDialog(&first, QStringLiteral("ABCD-EFGH")); }},
    };
    for (const auto &c : cases) {
        whenModalOpens([this](QDialog *dialog) {
            // Only the pad has to be brought into its refusing state, by typing 1234 and OK. The
            // recovery code dialog refuses from the start because nobody ticks it.
            if (auto *pad = qobject_cast<PinDialog *>(dialog)) {
                for (const char *key : {"1", "2", "3", "4", "OK"})
                    findButton(pad, QString::fromLatin1(key))->click();
                ASSERT_TRUE(pad->isChecking());
            }
            // Shows first that an ordinary rejection is ignored; otherwise the forced closing
            // below would prove nothing.
            dialog->reject();
            ASSERT_TRUE(dialog->isVisible()) << "the dialog refuses a plain dismissal";
            closeDialogsAndMenus(&first);
        });
        EXPECT_FALSE(c.open()) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
    }
}

} // namespace
