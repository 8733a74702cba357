/*
 * Takes the backup screen through saving, restoring, unlocking, wiping, encryption and automatic
 * backup, with the fixture answering the file dialogs and recording what was asked. The page's
 * work runs on the database worker and in the background and comes back through the event loop, so
 * the tests wait for a notice, a footer or a count. Dialogs are answered by a handler that has to
 * be registered before the action that opens them. Checks that something did not happen first let
 * the event loop run for a while. Several tests hold a worker to fix the order of events.
 */
#include "backup/backup_ui_fixture.h"

#include "features/backup/auto_backup_section.h"
#include "features/backup/backup_card.h"
#include "features/backup/backup_dialogs.h"
#include "features/backup/backup_page.h"
#include "app/korvane_app.h"
#include "app/screen_wrapper.h"
#include "app/stack_router.h"
#include "services/paths.h"
#include "ui/page_scaffold.h"
#include "keyboard_support.h"
#include "window_input.h"
#include "data/db/app_database.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"

#include <QToolButton>
#include "data/repositories/settings_repository.h"
#include "support/crafted_backup.h"
#include "support/held_lanes.h"
#include "ui/recovery_code_dialog.h"

#include "data/backup/auto_backup_state.h"
#include "data/backup/backup_envelope.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Asks isHidden() and not isVisible(), so a label counts unless it, rather than a parent, was
// hidden.
QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (!label->isHidden() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Compares with whole label texts; a part of a sentence does not match.
bool showsText(const QWidget *widget, const QString &text)
{
    return labelTexts(widget).contains(text);
}

} // namespace

class BackupPageTest : public BackupUiFixture
{
};

TEST_F(BackupPageTest, FiveCardsWithEncryptionOffUntilKnown)
{
    BackupPage page(services(), router);
    show(page);
    const QList<BackupCard *> cards = page.findChildren<BackupCard *>();
    ASSERT_EQ(cards.size(), 5);
    // Checked before the background read has been waited for: until the state is known, the card
    // offers to switch encryption on.
    EXPECT_NE(findButton(page.encryptionCard(), vn("Bật mã hóa")), nullptr);
    ASSERT_TRUE(waitFor([&] { return page.backupCard()->footer() == vn("Chưa từng sao lưu"); }));
    EXPECT_TRUE(page.backupCard()->text().startsWith(vn("Lưu toàn bộ thực đơn, bàn, đơn hàng")))
        << page.backupCard()->text().toStdString();

    // The page is already open and is not told of the change by the test; its card has to replace
    // the buttons by itself.
    encrypt();
    ASSERT_TRUE(waitFor([&] { return findButton(page.encryptionCard(), vn("Đổi mật khẩu")) != nullptr; }));
    EXPECT_NE(findButton(page.encryptionCard(), vn("Tạo mã khôi phục mới")), nullptr);
}

// Tab reads the screen as the eye does, top to bottom and left to right, also after a card made
// its buttons anew (the encryption read in the background, a setting switched): from the back
// arrow once round the window, the body's buttons come in the order they stand.
TEST_F(BackupPageTest, TabFollowsTheCardsFromTopToBottomAfterTheirButtonsAreMadeAnew)
{
    KorvaneApp window(services());
    window.resize(1024, 600);
    window.show();
    window.activateWindow();
    // Keyboard focus moves by Tab only in an active window, so the test cannot go on without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(waitFor([&] { return window.router().location() == paths::home; }));
    window.router().push(paths::backup);
    ASSERT_TRUE(waitFor([&] { return window.router().location() == paths::backup; }));
    auto *page = qobject_cast<BackupPage *>(window.router().currentScreen());
    // The cast gives null if a redirect put another screen in place of the backup page.
    ASSERT_NE(page, nullptr);
    const PageScaffold *scaffold = page->findChild<PageScaffold *>();
    ASSERT_NE(scaffold, nullptr);
    QWidget *back = scaffold->backButton();
    ASSERT_TRUE(back && back->isVisible());

    // `change` is run first; `buttons` are the captions then expected, in the order they stand on
    // the screen.
    struct Case
    {
        const char *name;
        std::function<void()> change;
        QStringList buttons;
    };
    // The stored times come from the program's own clock, so they agree with what the card
    // compares them with.
    const QDateTime now = services().clock()();
    const QList<Case> cases {
        {"encryption off, read in the background", [] {},
            {vn("Bật mã hóa"), vn("Bật sao lưu tự động"), vn("Tạo bản sao lưu"),
                vn("Chọn tệp để khôi phục"), vn("Xóa toàn bộ dữ liệu")}},
        {"encryption and the automatic backup switched on",
            [&] {
                encrypt();
                setAutoBackupKeys({{vn("ab_enabled"), vn("1")}, {vn("ab_folder"), vn("/media/usb")},
                    {vn("ab_enabled_at"), autoBackupTimeText(now)},
                    {vn("ab_last_ok"), autoBackupTimeText(now)}});
            },
            {vn("Đổi mật khẩu"), vn("Tạo mã khôi phục mới"), vn("Sao lưu ngay"), vn("Tắt"),
                vn("Tạo bản sao lưu"), vn("Chọn tệp để khôi phục"), vn("Xóa toàn bộ dữ liệu")}},
    };
    // The screen opens on its first button, also when the encryption read made it anew.
    ASSERT_TRUE(waitFor([&] { return !page->backupCard()->footer().isEmpty(); }));
    // A condition that is never met makes waitFor run the event loop for the whole time, here 100
    // ms, so that late changes settle.
    waitFor([] { return false; }, 100);
    // No focus, or focus on something that is not a button, gives an empty caption and a readable
    // failure.
    const auto *first = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    EXPECT_EQ(first ? first->text() : QString(), vn("Bật mã hóa"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The last-backup line is read after the encryption, on the same worker; the rows made
        // anew settle in the turns after.
        ASSERT_TRUE(waitFor([&] { return !page->backupCard()->footer().isEmpty(); }));
        // The buttons are looked up anew at each poll. They are replaced when a card changes, so a
        // pointer kept from before could be stale.
        ASSERT_TRUE(waitFor([&] {
            for (const QString &text : c.buttons) {
                QAbstractButton *button = findButton(page, text);
                if (!button || !button->isVisible())
                    return false;
            }
            return true;
        }));
        waitFor([] { return false; }, 100);

        back->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // The round ends when the focus is back on the arrow or is lost. The 30 steps are a limit
        // for a Tab order that does not come back; the longer case expects seven buttons.
        for (int step = 0; step < 30; ++step) {
            pressKey(Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (!focus || focus == back)
                break;
            auto *button = qobject_cast<QAbstractButton *>(focus);
            // Other Tab stops, such as those outside the page's body, are passed over and not
            // counted.
            if (button && scaffold->body()->isAncestorOf(button))
                reached << button->text();
        }
        // Joined into one line each, so a missing, an extra and a misplaced button all fail, and
        // the message shows both orders.
        EXPECT_EQ(reached.join(QStringLiteral(" | ")).toStdString(),
            c.buttons.join(QStringLiteral(" | ")).toStdString());
    }
}

TEST_F(BackupPageTest, SavingRecordsTheTimeOnlyWhenTheFileWasSaved)
{
    encrypt();
    BackupPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.backupCard()->footer() == vn("Chưa từng sao lưu"); }));

    // The person confirms the question but cancels the file dialog that follows.
    saveAnswer = false;
    QString question;
    whenModalOpens([&](QDialog *dialog) {
        // Read while the dialog is open, because its labels are gone once it has been answered.
        question = labelTexts(dialog).join(QLatin1Char('\n'));
        press(dialog, vn("Tạo bản sao lưu"));
    });
    page.backup();
    ASSERT_TRUE(waitFor([&] { return saves == 1; }));
    EXPECT_TRUE(question.startsWith(vn("Tệp sao lưu được MÃ HÓA"))) << question.toStdString();
    EXPECT_EQ(savedExtensions, QStringList {vn("korvane")});
    EXPECT_EQ(savedTypeLabel, vn("Bản sao lưu Korvane"));
    EXPECT_TRUE(savedName.startsWith(vn("korvane_backup_")) && savedName.endsWith(vn(".korvane")));
    // Gives a wrongly recorded backup time the chance to show up before its absence is checked.
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(savedBytes().isEmpty());
    EXPECT_EQ(page.backupCard()->footer(), vn("Chưa từng sao lưu"));

    saveAnswer = true;
    // The second run asks its question again, so it needs a handler again.
    whenModalOpens([&](QDialog *dialog) { press(dialog, vn("Tạo bản sao lưu")); });
    page.backup();
    // Just the start is compared, as the rest of the line is the time of the backup.
    ASSERT_TRUE(waitFor([&] { return page.backupCard()->footer().startsWith(vn("Lần gần nhất: ")); }));
    EXPECT_EQ(noticeOf(page), vn("Đã lưu bản sao lưu: ") + savedName);
    EXPECT_TRUE(isEncryptedBackup(savedBytes()));
    // The cancelled save made no backup anybody has.
    EXPECT_EQ(auditCount(vn("backup_created")), 1);
}

TEST_F(BackupPageTest, TheNoticeAndTheAuditNameTheFileAsThePersonNamedIt)
{
    BackupPage page(services(), router);
    show(page);
    saveAnswer = false;
    whenModalOpens([&](QDialog *dialog) { press(dialog, vn("Tạo bản sao lưu")); });
    page.backup();
    ASSERT_TRUE(waitFor([&] { return saves == 1; }));
    // The first run has to be over before the second one starts; the button being enabled again
    // shows that.
    ASSERT_TRUE(waitFor([&] { return findButton(&page, vn("Tạo bản sao lưu"))->isEnabled(); }));
    EXPECT_EQ(auditCount(vn("backup_created")), 0);

    saveAnswer = true;
    // The person picks another name than the suggested one, which is still recorded in
    // `savedName`.
    savePath = files.filePath(vn("manual1.korvane"));
    whenModalOpens([&](QDialog *dialog) { press(dialog, vn("Tạo bản sao lưu")); });
    page.backup();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(vn("Đã lưu")); }));
    EXPECT_EQ(noticeOf(page), vn("Đã lưu bản sao lưu: manual1.korvane"));
    EXPECT_TRUE(savedName.startsWith(vn("korvane_backup_"))) << "the suggestion stays the program's";
    AppDatabase &db = *services().database();
    // The query runs on the database worker, as the program's own do, and the rows are copied out
    // as text.
    const QStringList details = onWorker([&db] {
        QStringList out;
        for (const auto &row :
            db.select(vn("SELECT detail FROM audit_log WHERE action = 'backup_created'")).rows)
            out << std::get<QString>(row.at(0));
        return out;
    });
    // The detail holds the file's name without its folder. It says the file is not encrypted,
    // because this test did not switch encryption on.
    EXPECT_EQ(details, QStringList {vn("manual1.korvane (KHÔNG mã hóa)")});
}

TEST_F(BackupPageTest, AFailedSaveIsNeverSilent)
{
    // The folders in this path were not created, so the file cannot be opened for writing, as with
    // a drive that was pulled out.
    savePath = files.filePath(vn("USB/đã rút/sao_luu.korvane"));
    BackupPage page(services(), router);
    show(page);
    whenModalOpens([&](QDialog *dialog) { press(dialog, vn("Tạo bản sao lưu")); });
    page.backup();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(vn("Không ghi được tệp")); }));
    EXPECT_TRUE(noticeOf(page).contains(*savePath)) << noticeOf(page).toStdString();
    // The failed run must not count as a backup: the footer still says that there has been none.
    EXPECT_EQ(page.backupCard()->footer(), vn("Chưa từng sao lưu"));
    // The screen is usable again.
    EXPECT_TRUE(findButton(&page, vn("Tạo bản sao lưu"))->isEnabled());
}

TEST_F(BackupPageTest, AFileLargerThanAnyBackupIsRefusedByItsSizeWithoutBeingCopied)
{
    // Gigabytes picked by mistake (a disk image) take no room here: refused by size, the file
    // is never read nor copied.
    pickedPath = files.filePath(vn("disk.img"));
    {
        QFile file(*pickedPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing any content: 5 GiB is 5368709120 bytes. The first factor
        // is a qint64 because the product does not fit in a 32-bit int.
        ASSERT_TRUE(file.resize(qint64(5) * 1024 * 1024 * 1024));
    }
    BackupPage page(services(), router);
    show(page);
    page.restore();
    // Notices that start with "Đang" tell of work in progress, so the wait goes on until the final
    // one.
    ASSERT_TRUE(waitFor([&] { return !noticeOf(page).isEmpty() && !noticeOf(page).startsWith(vn("Đang")); }));
    EXPECT_EQ(noticeOf(page), vn("Tệp quá lớn để là bản sao lưu của Korvane."));
    EXPECT_TRUE(findButton(&page, vn("Chọn tệp để khôi phục"))->isEnabled());
    const QDir work(QDir(shell.folder()).filePath(vn("backups")));
    // The copies' names start with a dot. Without QDir::Hidden they would not be listed, and the
    // check would pass even if one were left.
    EXPECT_TRUE(work.entryList({vn(".restore_*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(BackupPageTest, RestoreAfterPreviewAndTickDisconnectsClientsAndClearsTheOrder)
{
    const QByteArray file = backupBytes(); // plain: encryption is off
    pickAnswer = file;
    // A selected order refers to the data about to be replaced, so the restore has to clear it.
    services().selectedOrder().set(7);
    BackupPage page(services(), router);
    show(page);
    QStringList shown;
    // The chosen file is read from a private copy in the data folder's work area.
    const QDir work(QDir(shell.folder()).filePath(vn("backups")));
    const auto copies = [&] { return work.entryList({vn(".restore_*")}, QDir::Files | QDir::Hidden); };
    QStringList copiesWhileShown;
    whenModalOpens([&](QDialog *dialog) {
        auto *restore = qobject_cast<RestoreDialog *>(dialog);
        ASSERT_NE(restore, nullptr);
        shown = labelTexts(dialog);
        // Counted while the preview is open, to compare with the time after the restore: one copy
        // now, none at the end.
        copiesWhileShown = copies();
        EXPECT_FALSE(restore->restoreButton()->isEnabled());
        // Ticked, unticked and ticked again: the button has to follow the box both ways, and not
        // stay enabled after the first tick.
        restore->understood()->setChecked(true);
        EXPECT_TRUE(restore->restoreButton()->isEnabled());
        restore->understood()->setChecked(false);
        EXPECT_FALSE(restore->restoreButton()->isEnabled());
        restore->understood()->setChecked(true);
        restore->restoreButton()->click();
    });
    page.restore();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page) == vn("Đã khôi phục dữ liệu từ bản sao lưu."); }));
    EXPECT_EQ(pickedExtensions, (QStringList {vn("korvane"), vn("dravelo"), vn("zip")}));
    // The clients are sent off once, with a reason that also promises they will connect again.
    EXPECT_EQ(disconnects, QStringList {vn("Máy chủ đang khôi phục dữ liệu. Sẽ tự nối lại.")});
    EXPECT_FALSE(services().selectedOrder().value());
    EXPECT_TRUE(shown.contains(vn("Dữ liệu HIỆN TẠI sẽ bị thay thế hoàn toàn. Ứng dụng tự lưu một bản an "
                                  "toàn của dữ liệu hiện tại trước khi ghi đè.")));
    EXPECT_EQ(auditCount(vn("backup_restored")), 1);
    EXPECT_EQ(copiesWhileShown.size(), 1);
    // Waited for, because the copy may be removed a little after the notice appears.
    EXPECT_TRUE(waitFor([&] { return copies().isEmpty(); }));
}

// The box a person ticks before a restore shows where the keyboard is, ticked or not, with the
// pointer on it or away.
TEST_F(BackupPageTest, TheRestoreConfirmationsBoxShowsAFocusRing)
{
    const QString path = files.filePath(vn("plain.korvane"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(backupBytes());
    file.close();
    // Encryption was not switched on here, so the file is plain and can be inspected without a
    // password.
    const BackupPreview preview = backups()->inspect(path);
    RestoreDialog restore(nullptr, preview, services().labels());
    restore.show();
    restore.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&restore));
    QCheckBox *box = restore.understood();
    for (const bool ticked : {false, true}) {
        for (const bool pointed : {false, true}) {
            SCOPED_TRACE(std::string(ticked ? "ticked" : "not ticked")
                + (pointed ? ", under the pointer" : ""));
            box->setChecked(ticked);
            // Either the middle of the box or a spot near the window's corner, away from it. The
            // position is in the dialog's coordinates, as the move is sent to its window.
            const QPoint at = pointed ? box->mapTo(&restore, box->rect().center()) : QPoint(2, 2);
            QTest::mouseMove(restore.windowHandle(), at);
            // Lets the box take in the pointer's move first, so a hover effect is not mistaken for
            // a change of focus.
            QCoreApplication::processEvents();
            const FocusChange change = focusChangeOf(box);
            keepPicture(&restore,
                QStringLiteral("restore-box-focus%1%2")
                    .arg(ticked ? QStringLiteral("-ticked") : QString(),
                        pointed ? QStringLiteral("-hovered") : QString()));
            EXPECT_TRUE(change.isRing()) << change.describe();
        }
    }
}

namespace {

// While it lives, closes any dialog that opens and remembers that one did: for flows that
// must end before asking anything.
class DialogWatch
{
public:
    DialogWatch()
    {
        // A modal dialog runs an event loop of its own in which timers still fire, so polling
        // every 5 ms finds it even while the code that opened it is blocked.
        timer_.setInterval(5);
        // The lambda uses `this` without a context object. That holds because the timer is a
        // member: its connection ends together with the watch.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened_ = true;
                dialog->reject();
            }
        });
        timer_.start();
    }
    bool opened() const { return opened_; }

private:
    QTimer timer_;
    bool opened_ = false;
};

} // namespace

TEST_F(BackupPageTest, AFileThatFailsTheCheckNeverReachesTheRestoreDialog)
{
    pickAnswer = QByteArray("this is no backup");
    BackupPage page(services(), router);
    show(page);
    const DialogWatch watch; // no dialog may open at all
    page.restore();
    // The wait skips the notices of work in progress and ends at the verdict.
    ASSERT_TRUE(waitFor([&] { return !noticeOf(page).isEmpty() && !noticeOf(page).startsWith(vn("Đang")); }));
    EXPECT_EQ(noticeOf(page), vn("Không đọc được tệp. Đây không phải bản sao lưu Korvane."));
    EXPECT_FALSE(watch.opened());
    // The clients stay connected: they are sent off for a restore that goes ahead, not for a file
    // that fails the check.
    EXPECT_TRUE(disconnects.isEmpty());
}

// A file whose rows the database would refuse (an order line of an order the file lacks) is
// refused by the check, in the restore's own words, before anything is asked. What the copy
// and the check need of the shop's database they ask of the database worker first: while the
// worker is busy nothing is copied nor checked, whatever the background lane could do
// meanwhile.
TEST_F(BackupPageTest, TheCheckRefusesRowsTheDatabaseWouldAndAsksTheWorkerForTheShop)
{
    const QString picked = files.filePath(vn("orphan.korvane"));
    // The crafted file has one order line that belongs to order 9 and no table of orders at all,
    // so the line refers to nothing.
    crafted_backup::write(picked, files.filePath(vn("orphan.deflate")), [](const crafted_backup::Put &put) {
        put("{\"tables\":{\"order_items\":[{\"order_id\":9,\"product_name_snapshot\":\"x\","
            "\"unit_price_vnd\":1,\"quantity\":1,\"line_total_vnd\":1}]}}");
    });
    pickedPath = picked;
    BackupPage page(services(), router);
    show(page);
    const DialogWatch watch; // no dialog may open at all
    const QString refusal
        = vn("Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ liệu hiện tại được giữ nguyên.");
    const QDir work(QDir(shell.folder()).filePath(vn("backups")));
    {
        // The worker is held for the length of this block. For half a second neither a notice nor
        // a copy may appear; the end of the block lets the worker go on.
        WorkerHold busy(*services().database());
        page.restore();
        EXPECT_FALSE(waitFor([&] {
            return !noticeOf(page).isEmpty()
                || !work.entryList({vn(".restore_*")}, QDir::Files | QDir::Hidden).isEmpty();
        }, 500)) << noticeOf(page).toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return noticeOf(page) == refusal; })) << noticeOf(page).toStdString();
    EXPECT_FALSE(watch.opened());
    EXPECT_TRUE(disconnects.isEmpty());
    EXPECT_TRUE(work.entryList({vn(".restoring_*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(BackupPageTest, AnEncryptedFileIsUnlockedFirstAndCancellingEndsQuietly)
{
    encrypt();
    pickAnswer = backupBytes();
    ASSERT_TRUE(isEncryptedBackup(*pickAnswer));
    BackupPage page(services(), router);
    show(page);
    // Empty means that no dialog has opened yet, false that it was another one than the unlock
    // dialog.
    std::optional<bool> unlockOpened;
    whenModalOpens([&](QDialog *dialog) {
        unlockOpened = qobject_cast<UnlockBackupDialog *>(dialog) != nullptr;
        dialog->reject();
    });
    page.restore();
    ASSERT_TRUE(waitFor([&] { return unlockOpened.has_value(); }));
    EXPECT_TRUE(*unlockOpened);
    // Time for a wrong notice to come up: a person who cancels has not met an error.
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(noticeOf(page).isEmpty());
}

TEST_F(BackupPageTest, EnterAfterAWrongPasswordTriesTheNextOneAndNeverAnswersThePreview)
{
    encrypt();
    pickAnswer = backupBytes();
    BackupPage page(services(), router);
    show(page);
    // Everything typed goes where the dialog's keyboard focus is, as it does for a person.
    const auto typeAndEnter = [](QWidget *dialog, const QString &text) {
        // Fails here, instead of crashing in the typing below, when the dialog has no focused
        // field.
        ASSERT_NE(dialog->focusWidget(), nullptr);
        typeText(dialog->focusWidget(), text);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    };
    bool previewOpened = false;
    bool previewStayedOnEnter = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *unlock = qobject_cast<UnlockBackupDialog *>(dialog);
        ASSERT_NE(unlock, nullptr);
        typeAndEnter(dialog, vn("sai mật khẩu rồi"));
        // A password is tried by deriving a key from it, which can take long, hence up to 30
        // seconds.
        ASSERT_TRUE(waitFor([&] { return !unlock->errorText().isEmpty(); }, 30000));
        EXPECT_EQ(unlock->focusWidget(), unlock->field());
        // Registered while the unlock dialog is still open, so it names the dialog it waits for;
        // otherwise the one on the screen could be taken for it.
        whenModalOpens(vn("restoreDialog"), [&](QDialog *preview) {
            previewOpened = true;
            // An impatient second Enter lands here: it neither restores nor cancels.
            QTest::keyClick(preview->focusWidget() ? preview->focusWidget() : preview, Qt::Key_Return);
            // A result of 0 is also what a rejected dialog has, so being visible is checked along
            // with it.
            previewStayedOnEnter = preview->isVisible() && preview->result() == 0;
            preview->reject();
        });
        // The wrong password stays in the field after a refusal. Selecting it makes the next one
        // replace it instead of being added to it.
        unlock->field()->selectAll();
        typeAndEnter(dialog, kPassword);
    });
    page.restore();
    ASSERT_TRUE(waitFor([&] { return previewOpened; }, 30000));
    EXPECT_TRUE(previewStayedOnEnter);
    EXPECT_EQ(auditCount(vn("backup_restored")), 0);
}

TEST_F(BackupPageTest, WipeNeedsTheWordAndClearsTheOrder)
{
    services().selectedOrder().set(3);
    BackupPage page(services(), router);
    show(page);
    whenModalOpens([&](QDialog *dialog) {
        auto *wipe = qobject_cast<WipeDialog *>(dialog);
        ASSERT_NE(wipe, nullptr);
        EXPECT_EQ(wipe->focusWidget(), wipe->field());
        // The word without its accent is not enough; with it, lower case and outer spaces are
        // accepted. Enter then confirms as the button does.
        QTest::keyClicks(wipe->field(), vn("XOA"));
        EXPECT_FALSE(wipe->wipeButton()->isEnabled());
        wipe->field()->setText(vn("  xóa "));
        EXPECT_TRUE(wipe->wipeButton()->isEnabled());
        QTest::keyClick(wipe->field(), Qt::Key_Return);
    });
    page.wipe();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page) == vn("Đã xóa toàn bộ dữ liệu."); }));
    EXPECT_EQ(disconnects, QStringList {vn("Máy chủ đang xóa dữ liệu. Sẽ tự nối lại.")});
    EXPECT_FALSE(services().selectedOrder().value());
    // The record of the wipe is there after the wipe, so it is not lost with the data.
    EXPECT_EQ(auditCount(vn("data_wiped")), 1);
}

TEST_F(BackupPageTest, ARestoreOrAWipeFollowsUpAlthoughItsScreenClosedMeanwhile)
{
    // Made once at the start, from the data as it is then, and used in the restore round.
    const QByteArray file = backupBytes();
    struct Replacement
    {
        // What the page says while the data is being replaced. The held worker keeps that state in
        // place until the test has seen it.
        const char *notice;
        // Starts it, holding the database worker (`hold`) from the confirmation on.
        std::function<void(BackupPage &, std::function<void()> hold)> start;
    };
    const Replacement replacements[] = {
        {"Đang khôi phục dữ liệu...",
            [](BackupPage &page, std::function<void()> hold) {
                whenModalOpens([hold](QDialog *dialog) {
                    auto *restore = qobject_cast<RestoreDialog *>(dialog);
                    ASSERT_NE(restore, nullptr);
                    restore->understood()->setChecked(true);
                    // The worker is taken before the button is clicked, so the replacement waits
                    // in its queue. Taken earlier, it would block the check that comes before the
                    // question.
                    hold();
                    restore->restoreButton()->click();
                });
                page.restore();
            }},
        {"Đang xóa dữ liệu...",
            [](BackupPage &page, std::function<void()> hold) {
                whenModalOpens([hold](QDialog *dialog) {
                    auto *wipe = qobject_cast<WipeDialog *>(dialog);
                    ASSERT_NE(wipe, nullptr);
                    wipe->field()->setText(vn("XÓA"));
                    hold();
                    wipe->wipeButton()->click();
                });
                page.wipe();
            }},
    };
    for (const auto &[notice, start] : replacements) {
        SCOPED_TRACE(notice);
        pickAnswer = file;
        services().selectedOrder().set(7);
        // A new spy for each round, so the count starts from zero and a reading from the first
        // round does not satisfy the second.
        QSignalSpy wordsRead(&services(), &AppServices::labelsChanged);
        auto page = std::make_unique<BackupPage>(services(), router);
        show(*page);
        // The data is replaced only once the screen is gone (the check before the question
        // asks the worker for what it needs of the shop's database).
        std::optional<WorkerHold> hold;
        // The hold is created from inside the dialog's handler but kept here, so that it outlives
        // the handler and can be opened once the page is gone.
        start(*page, [&] { hold.emplace(*services().database()); });
        ASSERT_TRUE(waitFor([&] { return noticeOf(*page) == vn(notice); }));
        ASSERT_TRUE(hold);
        page.reset();
        hold->open();
        // With the page destroyed before the worker went on, clearing the order and reading the
        // labels again cannot depend on the screen.
        EXPECT_TRUE(waitFor([&] { return !services().selectedOrder().value(); }));
        EXPECT_TRUE(waitFor([&] { return wordsRead.count() > 0; }));
    }
    // Counted after both rounds, the wipe being the second: the restore's record is still there,
    // so the wipe leaves it in the log.
    EXPECT_EQ(auditCount(vn("backup_restored")), 1);
    EXPECT_EQ(auditCount(vn("data_wiped")), 1);
}

TEST_F(BackupPageTest, PasswordKeysAreDerivedInTheBackgroundWhileTheDatabaseWorkerStaysFree)
{
    const std::shared_ptr<AppDatabase> db = services().database();
    // Keeps background tasks until runWaiting() is called, so the test decides when a derivation
    // takes place. The database side is the real worker.
    HeldLane background;
    const Jobs jobs([db](std::function<void()> task) { db->post(std::move(task)); },
        background.runner());
    QWidget context;
    const std::shared_ptr<BackupKeyRepository> store = keys();
    // Two levels: the outer optional says whether an answer came, the inner one holds the refusal
    // and is empty for success.
    std::optional<std::optional<QString>> answer;
    const backup_key_jobs::Answer done = [&](std::optional<QString> refusal) { answer = refusal; };
    // The refusal answered; the empty text for success.
    const auto refusal = [&] { return answer ? answer->value_or(QString()) : vn("<no answer>"); };
    const auto storedKey = [&] { return onWorker([store] { return store->passwordKey(); }); };
    // Each change waits for its derivation in the background, and a database job posted then
    // ends meanwhile; then the change is written and answered.
    const auto derivesWhileTheWorkerAnswers = [&] {
        EXPECT_TRUE(waitFor([&] { return background.waiting() == 1; }));
        // Reading the key is itself a job on the worker, so that it returns at all shows the
        // worker is free while the derivation waits. The key is handed back for the caller to
        // compare with the one from before.
        const std::optional<PasswordKey> before = storedKey();
        EXPECT_EQ(background.waiting(), 1);
        EXPECT_FALSE(answer);
        background.runWaiting();
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        return before;
    };

    QString code;
    backup_key_jobs::enable(jobs, &context, store, kPassword,
        [&](const QString &made) { code = made; }, done);
    // Nothing was stored before the first switching on, so the helper gives an empty optional.
    EXPECT_FALSE(derivesWhileTheWorkerAnswers());
    EXPECT_EQ(refusal(), QString());
    EXPECT_FALSE(code.isEmpty());
    const std::optional<PasswordKey> first = storedKey();
    ASSERT_TRUE(first);

    const QString fresh = vn("mật khẩu mới 2026");
    // Cleared before each further change: an answer left from the last one would fail the helper's
    // check that none has come yet.
    answer.reset();
    backup_key_jobs::changePassword(jobs, &context, store, vn("không phải mật khẩu"), fresh, done);
    // The derivation is needed to find out that the password is wrong, so it waits in the
    // background here too. The stored key must be the same before and after the refusal.
    EXPECT_TRUE(derivesWhileTheWorkerAnswers() == first);
    EXPECT_EQ(refusal(), vn("Mật khẩu hiện tại không đúng."));
    EXPECT_TRUE(storedKey() == first);

    answer.reset();
    backup_key_jobs::changePassword(jobs, &context, store, kPassword, fresh, done);
    EXPECT_TRUE(derivesWhileTheWorkerAnswers() == first);
    EXPECT_EQ(refusal(), QString());
    const std::optional<PasswordKey> second = storedKey();
    ASSERT_TRUE(second);
    // The key has changed, and the new password derives it.
    EXPECT_FALSE(second == first);
    EXPECT_TRUE(BackupKeyRepository::derives(*second, fresh));

    answer.reset();
    code.clear();
    // Asks for the password now in force, which is the one just set.
    backup_key_jobs::regenerateRecovery(jobs, &context, store, fresh,
        [&](const QString &made) { code = made; }, done);
    EXPECT_TRUE(derivesWhileTheWorkerAnswers() == second);
    EXPECT_EQ(refusal(), QString());
    EXPECT_FALSE(code.isEmpty());
    EXPECT_EQ(auditCount(vn("backup_recovery_regenerated")), 1);
}

TEST(WipeDialogWord, OnlyXoaWithItsAccentConfirms)
{
    // "XO\xcc\x81" "A" writes the accent as a separate combining character after a plain O, as
    // some keyboards do. The literal is split because A is a hex digit and would be read as part
    // of the escape. The other entries show that a missing accent, a different accent and extra
    // characters are refused.
    const std::pair<const char *, bool> cases[] = {
        {"XÓA", true}, {"xóa", true}, {"  Xóa\t", true}, {"XO\xcc\x81" "A", true},
        {"XOA", false}, {"XÓA!", false}, {"XÓAA", false}, {"", false}, {"XÒA", false},
    };
    for (const auto &[typed, confirms] : cases)
        EXPECT_EQ(WipeDialog::confirms(QString::fromUtf8(typed)), confirms) << typed;
}

// ---- The secret form and the unlock dialog

class SecretFormTest : public BackupUiFixture
{
protected:
    // Counts the calls that got past the form's own checks. `answer` is what the submit function
    // then replies: a refusal to show, or nothing for success.
    int submits = 0;
    std::optional<QString> answer;

    SecretFormDialog *form(QList<SecretField> fields)
    {
        // Allocated without a parent and deleted on close, so the pointer must not be used once
        // the form has closed.
        auto *dialog = new SecretFormDialog(nullptr, vn("Tiêu đề"), vn("Giới thiệu"), std::move(fields),
            vn("Làm"), [this](const QStringList &, QWidget *, std::function<void(std::optional<QString>)> done) {
                ++submits;
                done(answer);
            });
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return dialog;
    }
    // Finds the error lines by their text role and not by their place, and leaves out the hidden
    // ones.
    static QStringList fieldErrors(SecretFormDialog *dialog)
    {
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (!label->isHidden() && label->property(kTextRoleProperty) == textRoleName(TextRole::error))
                texts << label->text();
        return texts;
    }
};

TEST_F(SecretFormTest, FieldsAreCheckedInOrderAndNeverTrimmed)
{
    struct Case
    {
        QString fresh;
        QString repeat;
        QString message;
    };
    // One case per rule: nine characters are under the ten required; 129 + 3 = 132 are over 128;
    // "abcabcabca" is long enough but has just three different characters, while "abcdabcdab" with
    // four passes. In the last case the repeat differs by a single space, which counts because
    // nothing is trimmed.
    const Case cases[] = {
        {vn("abcdefghi"), vn("abcdefghi"), vn("Mật khẩu sao lưu phải có ít nhất 10 ký tự.")},
        {QString(129, QLatin1Char('a')) + vn("bcd"), QString(), vn("Mật khẩu sao lưu tối đa 128 ký tự.")},
        {vn("abcabcabca"), vn("abcabcabca"), vn("Mật khẩu quá đơn giản, hãy dùng nhiều ký tự khác nhau.")},
        {vn("abcdabcdab"), vn("abcdabcdac"), vn("Hai lần nhập không giống nhau.")},
        {vn("abcdabcdab"), vn("abcdabcdab "), vn("Hai lần nhập không giống nhau.")},
    };
    for (const Case &c : cases) {
        SecretFormDialog *dialog = form({{vn("Mật khẩu"), SecretKind::fresh}, {vn("Nhập lại"), SecretKind::confirm}});
        dialog->field(0)->setText(c.fresh);
        dialog->field(1)->setText(c.repeat);
        dialog->actionButton()->click();
        EXPECT_TRUE(fieldErrors(dialog).contains(c.message)) << c.message.toStdString();
        EXPECT_TRUE(dialog->isVisible());
        dialog->close();
    }
    // None of the refused entries reached the submit function.
    EXPECT_EQ(submits, 0);

    // A current password is just required not to be empty; the rules on length and variety are for
    // new ones.
    SecretFormDialog *current = form({{vn("Mật khẩu hiện tại"), SecretKind::current}});
    QTest::keyClick(current->field(0), Qt::Key_Return);
    EXPECT_EQ(fieldErrors(current), QStringList {vn("Vui lòng nhập.")});
    EXPECT_EQ(submits, 0);
    // A refusal stays in the dialog with the text kept.
    answer = vn("Mật khẩu không đúng.");
    // The spaces at both ends must still be there after the refusal, as they may belong to the
    // password.
    current->field(0)->setText(vn(" sai "));
    QTest::keyClick(current->field(0), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(current->errorText(), vn("Mật khẩu không đúng."));
    EXPECT_EQ(current->field(0)->text(), vn(" sai "));
    EXPECT_TRUE(current->field(0)->isEnabled());
    current->close();

    SecretFormDialog *four = form({{vn("Mật khẩu"), SecretKind::fresh}});
    answer.reset();
    // Four different characters and a length of ten: the shortest entry here that the rules let
    // through, so submit is called a second time.
    four->field(0)->setText(vn("abcdabcdab"));
    QPointer<SecretFormDialog> alive(four);
    four->actionButton()->click();
    EXPECT_EQ(submits, 2);
}

TEST_F(SecretFormTest, EnablingShowsTheCodeBeforeAnsweringAndChangingRefusesAWrongPassword)
{
    BackupPage page(services(), router);
    show(page);
    bool codeShown = false;
    // enableBackupEncryption returns when its dialogs are over, so they are answered from this
    // handler, which is registered beforehand.
    whenModalOpens([&](QDialog *dialog) {
        auto *form = qobject_cast<SecretFormDialog *>(dialog);
        ASSERT_NE(form, nullptr);
        form->field(0)->setText(kPassword);
        form->field(1)->setText(kPassword);
        form->actionButton()->click();
        // Busy at once after the click, with the fields locked, so what is being submitted cannot
        // be edited meanwhile.
        EXPECT_TRUE(form->isBusy());
        EXPECT_FALSE(form->field(0)->isEnabled());
        ASSERT_TRUE(waitFor([&] { return !form->isBusy(); }, 30000));
        // The second handler is registered from within the first, once the form has finished,
        // because the code dialog follows it.
        whenModalOpens([&](QDialog *code) {
            codeShown = qobject_cast<RecoveryCodeDialog *>(code) != nullptr;
            ASSERT_TRUE(codeShown);
            code->findChild<QCheckBox *>()->setChecked(true);
            press(code, vn("Tiếp tục"));
        });
    });
    // True comes back after the code was shown and confirmed, which is why `codeShown` can be
    // checked without a wait.
    EXPECT_TRUE(enableBackupEncryption(&page, services()));
    EXPECT_TRUE(codeShown);
    auto store = keys();
    EXPECT_TRUE(onWorker([store] { return store->isConfigured(); }));

    whenModalOpens([&](QDialog *dialog) {
        auto *form = qobject_cast<SecretFormDialog *>(dialog);
        ASSERT_NE(form, nullptr);
        // The fields are the current password, the new one and its repeat. The new ones are valid
        // and equal, so the refusal can come from the current one alone.
        form->field(0)->setText(vn("không phải mật khẩu"));
        form->field(1)->setText(vn("mật khẩu mới 12345"));
        form->field(2)->setText(vn("mật khẩu mới 12345"));
        form->actionButton()->click();
        ASSERT_TRUE(waitFor([&] { return !form->isBusy(); }));
        EXPECT_EQ(form->errorText(), vn("Mật khẩu hiện tại không đúng."));
        press(form, vn("Hủy"));
    });
    // The refusal left the form open; cancelling it makes the whole call answer false.
    EXPECT_FALSE(changeBackupPassword(&page, services()));
}

TEST_F(SecretFormTest, CancellingTheEnableDialogShowsNoCode)
{
    BackupPage page(services(), router);
    show(page);
    // One dialog in all: after the cancelled form no second one with a code came.
    int dialogs = 0;
    whenModalOpens([&](QDialog *dialog) {
        ++dialogs;
        press(dialog, vn("Hủy"));
    });
    EXPECT_FALSE(enableBackupEncryption(&page, services()));
    EXPECT_EQ(dialogs, 1);
}

TEST_F(SecretFormTest, UnlockWithTheRightAndWrongSecrets)
{
    encrypt();
    const QByteArray bytes = backupBytes();
    QTemporaryDir dir;
    const QString path = dir.filePath(vn("b.korvane"));
    {
        // The block closes the file, so its content is on disk before the dialog reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    UnlockBackupDialog dialog(nullptr, services().jobs(), backups(), path);
    dialog.show();
    dialog.unlockButton()->click();
    EXPECT_FALSE(dialog.isBusy()); // nothing typed: nothing happens
    dialog.field()->setText(vn("sai mật khẩu rồi"));
    dialog.unlockButton()->click();
    ASSERT_TRUE(waitFor([&] { return !dialog.isBusy(); }, 30000));
    EXPECT_EQ(dialog.errorText(), vn("Không mở được tệp: sai mật khẩu/mã khôi phục, hoặc tệp đã bị chỉnh sửa."));
    EXPECT_EQ(dialog.field()->text(), vn("sai mật khẩu rồi"));
    // Changing the mode clears both the typed text and the error, as they belong to the other
    // secret. A recovery code is shown in plain, a password is masked.
    dialog.recoveryMode()->click();
    EXPECT_TRUE(dialog.field()->text().isEmpty());
    EXPECT_TRUE(dialog.errorText().isEmpty());
    EXPECT_EQ(dialog.field()->echoMode(), QLineEdit::Normal);
    dialog.passwordMode()->click();
    EXPECT_EQ(dialog.field()->echoMode(), QLineEdit::Password);
    dialog.field()->setText(kPassword);
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    // The dialog accepts itself once the secret fits, and its content is then ready for the
    // caller.
    ASSERT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted; }, 30000));
    ASSERT_NE(dialog.content(), nullptr);
    EXPECT_GT(dialog.content()->size(), 0);
}

// ---- The automatic-backup card

TEST_F(BackupPageTest, AutoBackupCardFollowsTheStoredStatus)
{
    AutoBackupSection card(services());
    show(card);
    EXPECT_NE(findButton(&card, vn("Bật sao lưu tự động")), nullptr);
    EXPECT_TRUE(card.text().startsWith(vn("Đang TẮT.")));

    const QDateTime now = services().clock()();
    // Switched on with three failures and no successful time stored: the card warns, names the
    // error with its count and says "chưa có" for the last success.
    setAutoBackupKeys({{vn("ab_enabled"), vn("1")}, {vn("ab_folder"), vn("/media/usb")},
        {vn("ab_enabled_at"), autoBackupTimeText(now)}, {vn("ab_fail"), vn("3")},
        {vn("ab_last_error"), vn("Không tìm thấy thư mục \"/media/usb\".")}});
    EXPECT_TRUE(showsText(&card, vn("Cần chú ý: sao lưu tự động đang gặp sự cố")));
    EXPECT_TRUE(showsText(&card, vn("Thư mục: /media/usb")));
    EXPECT_TRUE(showsText(&card, vn("Lần thành công gần nhất: chưa có")));
    EXPECT_TRUE(showsText(&card, vn("Lỗi gần nhất (3 lần liên tiếp): Không tìm thấy thư mục \"/media/usb\".")));
    EXPECT_NE(findButton(&card, vn("Sao lưu ngay")), nullptr);
    EXPECT_NE(findButton(&card, vn("Tắt")), nullptr);

    // No failures, no error text and a success one hour ago: the warning goes away.
    setAutoBackupKeys({{vn("ab_enabled"), vn("1")}, {vn("ab_fail"), vn("0")}, {vn("ab_last_error"), std::nullopt},
        {vn("ab_last_ok"), autoBackupTimeText(now.addSecs(-3600))}});
    EXPECT_TRUE(showsText(&card, vn("Đang bật")));
    EXPECT_FALSE(showsText(&card, vn("Cần chú ý: sao lưu tự động đang gặp sự cố")));

    // The failure count is still 0, but the last success is 49 hours old. Age alone brings the
    // warning back, without a line about an error.
    setAutoBackupKeys({{vn("ab_enabled"), vn("1")}, {vn("ab_last_ok"), autoBackupTimeText(now.addSecs(-49 * 3600))}});
    EXPECT_TRUE(showsText(&card, vn("Cần chú ý: sao lưu tự động đang gặp sự cố")));
    for (const QString &text : labelTexts(&card))
        EXPECT_FALSE(text.startsWith(vn("Lỗi gần nhất"))) << text.toStdString();
}

TEST_F(BackupPageTest, SwitchingOnWithoutEncryptionCancelledAsksForNoFolder)
{
    AutoBackupSection card(services());
    show(card);
    int folderAsks = 0;
    // A copy of the fixture's dialogs with one function replaced. It has to be set before the flow
    // starts, so that a question for a folder would be counted.
    FileDialogs dialogs = fileDialogs();
    dialogs.pickDirectory = [&](QWidget *) {
        ++folderAsks;
        return std::optional<QString>();
    };
    setFileDialogs(dialogs);
    // Encryption is off, so the flow begins with its dialog; cancelling that has to end the whole
    // flow.
    whenModalOpens([&](QDialog *dialog) { press(dialog, vn("Hủy")); });
    card.enableFlow();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(folderAsks, 0);
}

TEST_F(BackupPageTest, SwitchingOnIntoARemovedDriveShowsTheFolderMessageAndStaysOff)
{
    encrypt();
    AutoBackupSection card(services());
    show(card);
    QTemporaryDir dir;
    // The temporary folder exists but "USB" inside it does not, like a drive that was taken out.
    folderAnswer = dir.filePath(vn("USB"));
    QString consent;
    whenModalOpens([&](QDialog *dialog) {
        // The consent is read while it is open, to check afterwards that it names the chosen
        // folder.
        consent = labelTexts(dialog).join(QLatin1Char('\n'));
        press(dialog, vn("Tôi đồng ý, bật"));
    });
    card.enableFlow();
    const QString expected = vn("Không tìm thấy thư mục \"") + *folderAnswer
        + vn("\". Hãy cắm lại ổ đĩa hoặc chọn thư mục khác.");
    ASSERT_TRUE(waitFor([&] { return noticeOf(card) == expected; })) << noticeOf(card).toStdString();
    EXPECT_TRUE(consent.contains(*folderAnswer));
    // The failed attempt is not stored as switched on, and the card still offers the same button.
    EXPECT_FALSE(services().autoBackupState().enabled);
    EXPECT_NE(findButton(&card, vn("Bật sao lưu tự động")), nullptr);

    // Into a real folder it switches on with a first backup; "Sao lưu ngay" twice at once.
    folderAnswer = dir.path();
    whenModalOpens([&](QDialog *dialog) { press(dialog, vn("Tôi đồng ý, bật")); });
    card.enableFlow();
    ASSERT_TRUE(waitFor([&] { return noticeOf(card) == vn("Đã bật và tạo bản sao lưu đầu tiên."); }, 30000));
    ASSERT_TRUE(waitFor([&] { return findButton(&card, vn("Sao lưu ngay")) != nullptr; }));
    // Starts one run and clicks at once, without a turn of the event loop in between, so the run
    // is still going and the click must be answered with the notice.
    services().autoBackup()->runOnce([](const AutoBackupResult &) {});
    findButton(&card, vn("Sao lưu ngay"))->click();
    EXPECT_EQ(noticeOf(card), vn("Đang có một lần sao lưu chạy."));
    // The run has to end before the card and the temporary folder go out of scope.
    ASSERT_TRUE(waitFor([&] { return !services().autoBackup()->isRunning(); }, 30000));
}

// ---- The exit run

// The exit run comes once the close is decided. A close called off at the kitchen's question
// backs nothing up; after a change, the next close backs it up, holding the window until the run
// ended, and then closes.
TEST_F(BackupPageTest, EveryDecidedCloseBacksUpWhatChangedAndACloseCalledOffBacksUpNothing)
{
    encrypt();
    QTemporaryDir usb;
    // Empty until either callback has answered, so a failure ends the wait as well and is told
    // apart by the next assertion.
    std::optional<bool> enabled;
    services().autoBackup()->enable(usb.path(), [&](const AutoBackupResult &) { enabled = true; },
        [&](std::exception_ptr) { enabled = false; });
    ASSERT_TRUE(waitFor([&] { return enabled.has_value(); }, 30000));
    ASSERT_TRUE(*enabled);
    // Counts the files in the backup folder. Switching on has already made the first, so each
    // later backup shows as one more.
    const auto backupsMade = [&] { return QDir(usb.path()).entryList(QDir::Files).size(); };
    ASSERT_EQ(backupsMade(), 1);
    // Reads the stored mark through the service and waits for the answer; true means that
    // something changed since the last backup.
    const auto dirty = [&] {
        std::optional<bool> marked;
        services().autoBackup()->read([&](const AutoBackupState &state) { marked = state.dirty; });
        return waitFor([&] { return marked.has_value(); }) && *marked;
    };

    // A coffee the kitchen heard of and one it did not: closing asks first.
    const std::shared_ptr<OrderRepository> orders = services().stores()->orders();
    const std::shared_ptr<MenuRepository> menu = services().stores()->menu();
    AppDatabase &db = *services().database();
    // One coffee is added and marked as sent to the kitchen, then a second one is added and not
    // sent. That difference is what makes closing the window ask.
    const qint64 order = onWorker([&db, orders, menu] {
        const qint64 product = menu->addProduct(menu->addCategory(vn("Cà phê")), vn("Cà phê đen"), 25000);
        const Product black = db.products().select().where(db.products().id.equals(product)).getSingle();
        const qint64 id = orders->createOrder();
        orders->addItem(id, black, std::nullopt);
        orders->markKitchenSent(id, KitchenSent::of(orders->kitchenDelta(id)));
        orders->addItem(id, black, std::nullopt);
        return id;
    });
    // Without a pending change there would be nothing to back up, and the check after the
    // called-off close would prove nothing.
    ASSERT_TRUE(waitFor(dirty));

    KorvaneApp window(services());
    window.resize(1024, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(waitFor([&] { return window.router().location() == paths::home; }));
    auto *host = window.findChild<AutoBackupHost *>();
    ASSERT_NE(host, nullptr);
    // Tells the leaving question from any other dialog by its visible button.
    const auto asksToLeave = [](QDialog *dialog) {
        const QAbstractButton *leave = findButton(dialog, vn("Vẫn thoát"));
        return leave && leave->isVisible();
    };

    // Enter at the question keeps the program open: nothing is backed up, nothing waits.
    bool asked = false;
    whenModalOpens([&](QDialog *dialog) {
        asked = asksToLeave(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        pressKey(Qt::Key_Return);
    });
    // close() answers false as the question is still to be decided. The same value comes back
    // below for a close that does go through, so the window's visibility is what tells them apart.
    EXPECT_FALSE(window.close());
    // Waits until the question was seen and has gone, since its answer comes after close() has
    // returned.
    ASSERT_TRUE(waitFor([&] { return asked && !QApplication::activeModalWidget(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(host->isFlushing());
    EXPECT_EQ(backupsMade(), 1) << "backed up for a close that was called off";

    // A change, then a close the person keeps to: the window waits for its backup.
    onWorker([orders, order] { orders->setItemNote(orders->getOrder(order).items.first().id, vn("Ít đường")); });
    // The note is a new change, and it has to be marked before the window is closed.
    ASSERT_TRUE(waitFor(dirty));
    // The second coffee is still unsent, so the question comes again and is answered the other
    // way.
    whenModalOpens([&](QDialog *dialog) {
        if (asksToLeave(dialog))
            clickAt(findButton(dialog, vn("Vẫn thoát")));
    });
    EXPECT_FALSE(window.close());
    // Either state will do, because a quick run may have ended and closed the window before the
    // first poll sees it.
    ASSERT_TRUE(waitFor([&] { return host->isFlushing() || !window.isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return !window.isVisible(); }, 30000));
    EXPECT_EQ(backupsMade(), 2) << "the close after the change backed nothing up";
    // The exit run cleared the mark, so its backup covers the note.
    EXPECT_FALSE(dirty());
}
