/*
 * Takes the backup screens through their states in one test, from backup switched off to the wipe
 * dialog, showing each one and passing it to captureScreens under its own name. The blocks share
 * one fixture and its stored data, so their order counts: the "off" page must come before
 * encrypt() and the automatic backup keys change that data, and the unlock block needs the
 * password that encrypt() sets. Each block's braces destroy its page or dialog before the next is
 * built.
 */
#include "backup/backup_ui_fixture.h"

#include "data/backup/auto_backup_state.h"
#include "data/backup/backup_file.h"
#include "data/backup/backup_envelope.h"
#include "features/backup/backup_card.h"
#include "features/backup/backup_dialogs.h"
#include "features/backup/backup_page.h"
#include "ui/screenshot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Renders the backup screens at the small till size and at full HD. Set KORVANE_SCREENSHOT_DIR
// to keep them for a look; otherwise only their making is checked.
class BackupScreenshots : public BackupUiFixture
{
protected:
    void capture(QWidget &screen, const QString &name, QList<QSize> sizes = {{1024, 600}, {1920, 1080}})
    {
        captureScreens(screen, name, sizes, folder.path());
    }

    // Removed with its contents when the fixture is destroyed at the end of the test.
    QTemporaryDir folder;
};

} // namespace

TEST_F(BackupScreenshots, TheBackupScreens)
{
    {
        BackupPage page(services(), router);
        show(page);
        // The footer is filled some time after the page is shown; without this wait the picture
        // could catch an unfinished card.
        ASSERT_TRUE(waitFor([&] { return !page.backupCard()->footer().isEmpty(); }));
        capture(page, QStringLiteral("backup-off"));
        expectPersonSees(page, QStringLiteral("backup off"), {QStringLiteral("Sao lưu và khôi phục")});
    }
    encrypt();
    const QDateTime now = services().clock()();
    // Both times come from one reading of the clock, so the last success stays two days after the
    // switch-on. The call returns once the services hold this state, before the next page is
    // built.
    setAutoBackupKeys({{vn("ab_enabled"), vn("1")}, {vn("ab_folder"), vn("/media/usb/Korvane")},
        {vn("ab_enabled_at"), autoBackupTimeText(now.addDays(-5))},
        {vn("ab_last_ok"), autoBackupTimeText(now.addDays(-3))}, {vn("ab_fail"), vn("4")},
        {vn("ab_last_error"), vn("Không tìm thấy thư mục \"/media/usb/Korvane\".")}});
    auto settings = this->settings();
    onWorker([settings] { settings->markBackupNow(); });
    {
        BackupPage page(services(), router);
        show(page);
        // A non-empty footer is not enough here, since the page with backup off has one too; the
        // wait is for the wording of a dated backup.
        ASSERT_TRUE(waitFor([&] { return page.backupCard()->footer().startsWith(vn("Lần gần nhất")); }));
        ASSERT_TRUE(waitFor([&] { return findButton(page.encryptionCard(), vn("Đổi mật khẩu")) != nullptr; }));
        capture(page, QStringLiteral("backup-on"));
        expectPersonSees(page, QStringLiteral("backup on"),
            {vn("/media/usb/Korvane"), vn("Đổi mật khẩu")});
    }
    {
        SecretFormDialog form(nullptr, vn("Đổi mật khẩu sao lưu"),
            vn("Chỉ áp dụng cho các bản sao lưu TỪ NAY. Bản cũ vẫn mở được bằng mật khẩu cũ hoặc mã khôi phục."),
            {{vn("Mật khẩu hiện tại"), SecretKind::current}, {vn("Mật khẩu mới (≥ 10 ký tự)"), SecretKind::fresh},
                {vn("Nhập lại mật khẩu mới"), SecretKind::confirm}},
            vn("Đổi mật khẩu"), [](const QStringList &, QWidget *, auto done) { done(vn("Mật khẩu hiện tại không đúng.")); });
        form.show();
        // Four characters where the label asks for ten, with the other fields empty. The callback
        // refuses too, so the press leaves the form open for its picture.
        form.field(1)->setText(vn("ngắn"));
        form.actionButton()->click();
        capture(form, QStringLiteral("backup-change-password"), {QSize()});
        expectPersonSees(form, QStringLiteral("change password"),
            {vn("Đổi mật khẩu sao lưu"), vn("Mật khẩu mới (≥ 10 ký tự)")});
    }
    {
        auto service = backups();
        const QByteArray bytes = backupBytes();
        QTemporaryDir dir;
        const QString path = dir.filePath(vn("b.korvane"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk before the dialog is given the path.
        file.close();
        UnlockBackupDialog unlock(nullptr, services().jobs(), service, path);
        unlock.show();
        unlock.recoveryMode()->click();
        capture(unlock, QStringLiteral("backup-unlock"), {QSize()});

        // The preview of a plain backup of the same data.
        const QByteArray plain = decryptBackupWithPassword(bytes, kPassword);
        const QString plainPath = dir.filePath(vn("p.korvane"));
        QFile out(plainPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(plain);
        out.close();
        const BackupPreview preview = service->inspect(plainPath);
        RestoreDialog restore(nullptr, preview, services().labels());
        restore.show();
        capture(restore, QStringLiteral("backup-restore"), {QSize()});
    }
    {
        WipeDialog wipe(nullptr, services().labels());
        wipe.show();
        // Typed but not confirmed, so nothing is wiped.
        wipe.field()->setText(vn("xóa"));
        capture(wipe, QStringLiteral("backup-wipe"), {QSize()});
        expectPersonSees(wipe, QStringLiteral("wipe"), {vn("xóa")});
    }
}
