/*
 * Drives the disclaimer, about, notices and label screens, alone and inside the main window, and
 * checks what a person reads and where each key or click leads. The window tests share one route:
 * the services start, the disclaimer is accepted, an owner is added and signed in, and the router
 * follows each change of state to the next screen. Tests that send keys first make their window
 * active, since shortcuts and focus depend on it. Steps that end on the database worker or in a
 * page's first read are waited for with waitFor().
 */
#include "app/korvane_app.h"
#include "app/stack_router.h"
#include "services/paths.h"
#include "features/about/about_page.h"
#include "features/disclaimer/disclaimer_page.h"
#include "features/disclaimer/legal_sections.h"
#include "features/settings/open_source_notices.h"
#include "features/settings/labels_page.h"
#include "features/settings/limited_text_field.h"
#include "features/settings/open_source_notices_page.h"
#include "shell_fixture.h"
#include "support/qt_printers.h"
#include "widget_test_support.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The box is ticked, cleared and ticked again, which shows that the button follows the tick both
// ways and does not just stay enabled after the first one.
TEST(DisclaimerPage, ContinueNeedsTheTickAndMovesOnOnceStored)
{
    ShellFixture shell;
    shell.startReady();
    DisclaimerPage page(shell.services());
    auto *agree = page.findChild<QCheckBox *>();
    QAbstractButton *next = findButton(&page, QStringLiteral("Tiếp tục"));
    ASSERT_NE(agree, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(agree->text(), QStringLiteral("Tôi đã đọc, hiểu và đồng ý"));
    EXPECT_FALSE(agree->isChecked());
    EXPECT_FALSE(next->isEnabled());
    agree->setChecked(true);
    EXPECT_TRUE(next->isEnabled());
    agree->setChecked(false);
    EXPECT_FALSE(next->isEnabled());

    // The click only begins the write. The button goes off at once, so a second click cannot store
    // the acceptance again, and comes back on when the services report it.
    agree->setChecked(true);
    next->click();
    EXPECT_FALSE(next->isEnabled()); // while the acceptance is written
    ASSERT_TRUE(waitFor([&] { return shell.services().disclaimerAccepted() == true; }));
    EXPECT_TRUE(next->isEnabled());
}

// Space ticks the box; Enter on it goes on, as "Tiếp tục" does, and never unticks it.
TEST(DisclaimerPage, EnterOnTheTickedBoxContinues)
{
    ensureThemed(); // the program's keyboard rules
    ShellFixture shell;
    shell.startReady();
    DisclaimerPage page(shell.services());
    page.show();
    auto *agree = page.findChild<QCheckBox *>();
    ASSERT_NE(agree, nullptr);
    agree->setFocus();
    // A real key press rather than setChecked(): the box has to have the focus and react to Space
    // itself.
    QTest::keyClick(agree, Qt::Key_Space);
    ASSERT_TRUE(agree->isChecked());
    QTest::keyClick(agree, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return shell.services().disclaimerAccepted() == true; }));
    EXPECT_TRUE(agree->isChecked());
}

// The page gets a callback that only counts, so "Thoát" can be pressed without ending the test
// process.
TEST(DisclaimerPage, QuitEndsTheProgramWithoutStoringAnything)
{
    ShellFixture shell;
    shell.startReady();
    int quits = 0;
    DisclaimerPage page(shell.services(), [&] { ++quits; });
    QAbstractButton *quit = findButton(&page, QStringLiteral("Thoát"));
    ASSERT_NE(quit, nullptr);
    quit->click();
    EXPECT_EQ(quits, 1);
    // Reopening the data makes the answer come from storage again, so a tick or acceptance kept
    // only in memory would not decide the check below.
    shell.services().reload();
    shell.startReady();
    EXPECT_EQ(shell.services().disclaimerAccepted(), false);
}

TEST(DisclaimerPage, ListsTheNineSectionsInOrder)
{
    ASSERT_EQ(legalSections().size(), 9);
    EXPECT_EQ(
        legalSections().first().title, QStringLiteral("1. Không phải hóa đơn / chứng từ thuế"));
    // Index 7 is the eighth section. Together with the titles of the first and the ninth it pins
    // the end of the list, where an inserted or swapped section would show.
    EXPECT_EQ(legalSections().at(7).body,
        QStringLiteral("Khả năng tương thích với từng mẫu máy in không được bảo đảm. Hãy in thử "
                       "trước khi dùng."));
    EXPECT_EQ(legalSections().last().title, QStringLiteral("9. Pháp luật áp dụng"));
}

// The version is a setting of the whole application, so the old value is kept here and put back at
// the end for the tests that follow.
TEST(AboutPage, ShowsTheVersionOnlyWhenItCanBeRead)
{
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));
    const QStringList withVersion = AboutPage().lines();
    ASSERT_GE(withVersion.size(), 2);
    EXPECT_EQ(withVersion[0], QStringLiteral("Korvane"));
    EXPECT_EQ(withVersion[1], QStringLiteral("Phiên bản 1.1.0 (1)"));

    QCoreApplication::setApplicationVersion(QString());
    const QStringList without = AboutPage().lines();
    // Without a version its line is left out, not left blank: the description moves up from index
    // 2 to index 1.
    EXPECT_EQ(without[0], QStringLiteral("Korvane"));
    EXPECT_TRUE(without[1].startsWith(QStringLiteral("Ứng dụng tính tiền cà phê")));
    // The licence credit keeps its English words under a Vietnamese title.
    const qsizetype credit = without.indexOf(
        QStringLiteral("Ghi công theo giấy phép FreeType (nguyên văn tiếng Anh):"));
    ASSERT_GE(credit, 0);
    EXPECT_TRUE(without.value(credit + 1).startsWith(QStringLiteral("Portions of this software")));
    QCoreApplication::setApplicationVersion(version);
}

TEST(OpenSourceNotices, ListTheFontFirstThenWhatTheProgramShips)
{
    ensureThemed();
    OpenSourceNoticesPage page;
    const QStringList packages = page.packages();
    // The count is exact, so a package added to or dropped from the notices has to be changed here
    // too.
    ASSERT_EQ(packages.size(), 6);
    EXPECT_EQ(packages.first(), QStringLiteral("Phông chữ Be Vietnam Pro"));
    EXPECT_TRUE(page.shownText().contains(QStringLiteral("SIL OPEN FONT LICENSE")));
    for (const OpenSourceNotice &notice : openSourceNotices()) {
        EXPECT_FALSE(noticeText(notice).trimmed().isEmpty()) << notice.resource.toStdString();
        EXPECT_FALSE(notice.package.contains(QStringLiteral("pdfium")));
    }
    // Index 1 is the entry right after the font; choosing it must replace the licence text shown
    // so far.
    page.choose(1);
    EXPECT_TRUE(page.shownText().contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
}

TEST(KorvaneApp, StartsOnTheSplashAndMovesThroughTheWayIn)
{
    ShellFixture shell;
    // The window is made before the services start, as this is the only moment at which the splash
    // is sure to be the current screen.
    KorvaneApp window(shell.services());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Korvane"));
    EXPECT_EQ(window.router().location(), paths::splash);
    shell.startReady();
    EXPECT_EQ(window.router().location(), paths::disclaimer);
    shell.acceptDisclaimer();
    EXPECT_EQ(window.router().location(), paths::setupOwner);
    const StaffUser owner = shell.addStaff(QStringLiteral("Chủ quán"), StaffRole::owner);
    // addStaff() returns once the row is stored, while the move to the login screen follows when
    // the services notice it, hence the wait.
    ASSERT_TRUE(waitFor([&] { return window.router().location() == paths::login; }));
    shell.signIn(owner);
    EXPECT_EQ(window.router().location(), paths::home);

    // Reopening the data passes through the start screen and ends at home.
    window.router().push(paths::sales);
    shell.services().reload();
    EXPECT_EQ(window.router().location(), paths::splash);
    ASSERT_TRUE(waitFor([&] { return window.router().location() == paths::home; }));
    // The pushed sales screen is gone after the reload, while the sign-in is kept: the way back
    // ends at home alone and does not stop at the login.
    EXPECT_EQ(window.router().stackPaths(), QStringList {paths::home});
}

// Shows the window and signs its owner in, as on any day after the first start.
void showSignedIn(ShellFixture &shell, KorvaneApp &window)
{
    // A failed ASSERT here leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    window.show();
    shell.startReady();
    shell.acceptDisclaimer();
    const StaffUser owner = shell.addStaff(QStringLiteral("Chủ quán"), StaffRole::owner);
    // Signing in waits for the login screen, which appears only after the services have seen the
    // new owner.
    ASSERT_TRUE(waitFor([&] { return window.router().location() == paths::login; }));
    shell.signIn(owner);
}

TEST(KorvaneApp, EscapeLeavesAPushedScreenAndStaysOnTheFirst)
{
    ShellFixture shell;
    KorvaneApp window(shell.services());
    ASSERT_NO_FATAL_FAILURE(showSignedIn(shell, window));
    window.activateWindow();
    window.router().push(paths::about);
    ASSERT_EQ(window.router().location(), paths::about);

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.router().location(), paths::home);
    // Home is now the only screen on the stack, so the second Escape has nothing to go back to and
    // must change nothing.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.router().location(), paths::home);
}

// Two Escape shortcuts that both match (the window's and a screen's own) cancel each other out
// in Qt: the key must go back once, with the focus anywhere inside the screen.
TEST(KorvaneApp, EscapeLeavesEveryPushedScreenWithTheFocusInside)
{
    ShellFixture shell;
    KorvaneApp window(shell.services());
    window.resize(1024, 600);
    ASSERT_NO_FATAL_FAILURE(showSignedIn(shell, window));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const QString &path : {paths::sales, paths::history, paths::shift, paths::printer,
             paths::receipt, paths::menu, paths::reports, paths::about}) {
        SCOPED_TRACE(path.toStdString());
        window.router().push(path);
        ASSERT_EQ(window.router().location(), path);
        QWidget *screen = window.router().currentScreen();
        // Starts from the screen itself, which stays the target when it has no visible child that
        // takes the focus.
        QWidget *inside = screen;
        for (QWidget *child : screen->findChildren<QWidget *>()) {
            if (child->focusPolicy() != Qt::NoFocus && child->isVisible()) {
                inside = child;
                break;
            }
        }
        inside->setFocus();
        // The focus may have landed on another widget than the one asked, such as a focus proxy,
        // so the key goes to the widget that really holds it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : inside,
            Qt::Key_Escape);
        EXPECT_EQ(window.router().location(), paths::home);
        // Also run after a failed check, so that one screen that ignores Escape does not spoil the
        // start of the next path.
        window.router().go(paths::home);
    }
}

// "Tên gọi theo ngành" opened from home, with "Hang" typed over the product's word and not
// saved.
void openLabelsWithAWordTyped(ShellFixture &shell, KorvaneApp &window, QLineEdit **edit)
{
    // The field is handed back through `edit` because fatal assertions need a function that
    // returns void.
    window.resize(1024, 600);
    ASSERT_NO_FATAL_FAILURE(showSignedIn(shell, window));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.router().push(paths::labels);
    auto *page = qobject_cast<LabelsPage *>(window.router().currentScreen());
    ASSERT_NE(page, nullptr);
    // The page reads its stored words first; typing begins only when they are in the fields.
    ASSERT_TRUE(waitFor([&] { return page->isLoaded(); }));
    *edit = page->field(LabelKey::product)->edit();
    (*edit)->setFocus();
    (*edit)->selectAll();
    QTest::keyClicks(*edit, QStringLiteral("Hang"));
}

// "Tên gọi theo ngành" with words typed and not saved: Escape and the back arrow ask before
// throwing them away; "Hủy" stays with the words, "Bỏ thay đổi" leaves. Without changes the
// screen leaves at once.
TEST(KorvaneApp, LeavingTheLabelsEditorWithUnsavedWordsAsksFirst)
{
    ShellFixture shell;
    KorvaneApp window(shell.services());
    window.resize(1024, 600);
    ASSERT_NO_FATAL_FAILURE(showSignedIn(shell, window));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    window.router().push(paths::labels);
    auto *page = qobject_cast<LabelsPage *>(window.router().currentScreen());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->isLoaded(); }));
    QLineEdit *edit = page->field(LabelKey::product)->edit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Hang"));

    QString asked;
    // The answer is set up before the key is sent, since the question is already answered by the
    // time keyClick() returns and `asked` is read.
    whenModalOpens([&](QDialog *dialog) {
        // The texts of all labels are joined, so the check looks for the question inside them and
        // does not depend on which label carries it.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            asked += label->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QApplication::setActiveWindow(&window);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(asked.contains(
        QStringLiteral("Các tên gọi vừa sửa chưa được lưu. Rời trang và bỏ các thay đổi này?")))
        << asked.toStdString();
    EXPECT_EQ(window.router().location(), paths::labels);
    EXPECT_EQ(edit->text(), QStringLiteral("Hang"));

    // Emptied so that the next check proves a second question and not the text of the first.
    asked.clear();
    whenModalOpens([&](QDialog *dialog) {
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            asked += label->text();
        findButton(dialog, QStringLiteral("Hủy"))->click();
    });
    QToolButton *back = page->findChild<QToolButton *>(QStringLiteral("backButton"));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(window.router().location(), paths::labels);

    whenModalOpens([](QDialog *dialog) { findButton(dialog, QStringLiteral("Bỏ thay đổi"))->click(); });
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window.router().location(), paths::home);

    // Nothing changed: Escape leaves without a question.
    window.router().push(paths::labels);
    // The router has a new screen after this push. The page, field and back button used above
    // belong to the one that was left, so the page is looked up again.
    page = qobject_cast<LabelsPage *>(window.router().currentScreen());
    ASSERT_TRUE(waitFor([&] { return page->isLoaded(); }));
    QApplication::setActiveWindow(&window); // the closed question took it
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.router().location(), paths::home);
}

// The question that would throw the typed words away opens on the choice that keeps them: a
// blind Enter stays on the screen with every word.
TEST(KorvaneApp, EnterOnTheLabelsEditorsLeaveQuestionKeepsTheWords)
{
    ShellFixture shell;
    KorvaneApp window(shell.services());
    QLineEdit *edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(openLabelsWithAWordTyped(shell, window, &edit));

    QString focused;
    whenModalOpens([&](QDialog *dialog) {
        // The question is shown a moment before it is activated and given its focus.
        EXPECT_TRUE(QTest::qWaitFor(
            [dialog] {
                return dialog->isActiveWindow() && dialog->isAncestorOf(QApplication::focusWidget());
            },
            10000));
        // The button's text is read before Enter is sent, because the key closes the question and
        // moves the focus away.
        if (auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
            focused = button->text();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
            Qt::Key_Return);
        // If Enter did not close the question, it is closed here, so the test goes on to its
        // checks instead of waiting in an open dialog.
        if (dialog->isVisible())
            dialog->reject();
    });
    QApplication::setActiveWindow(&window);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(focused, QStringLiteral("Hủy"));
    EXPECT_EQ(window.router().location(), paths::labels);
    EXPECT_EQ(edit->text(), QStringLiteral("Hang"));
}

} // namespace
