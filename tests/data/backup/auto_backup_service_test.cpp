/*
 * Drives automatic backups through real temporary folders and checks four traces of each run: the
 * answer, the files left in the folder, the stored state and the audit log. Most cases first set
 * up encryption, then switch the backup on, which performs a first run at once, and then ask for
 * further runs under changed conditions. The clock stands still unless a case advances it, so file
 * names and stored times can be compared exactly. Failures come in through the destination
 * factory, which a case swaps for one whose folder throws, alters bytes or refuses a sync. Answers
 * arrive through callbacks, so a case waits for them before it looks at the results.
 */
#include "auto_backup_fixture.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/backup_exception.h"
#include "domain/write_failure.h"
#include "data/files/atomic_file_writer.h"
#include "support/small_disk.h"
#include "support/without_file_rights.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <stdexcept>
#include <thread>

namespace {

// A destination over a real folder whose chosen operations misbehave.
class FlakyFolder : public FolderDestination
{
public:
    using FolderDestination::FolderDestination;
    // Runs before the base class writes, so a hook that throws leaves no file from this put, and
    // one that blocks holds the run at the point where its data is already read.
    std::function<void()> onPut;
    // Changes only the bytes handed back to the reader; the file in the folder stays as it was
    // written.
    std::function<QByteArray(QByteArray)> onGet;
    // Runs before the delete, so a hook that throws keeps the file in place.
    std::function<void(const QString &)> onRemove;

    PlacedFile put(const QString &name, QIODevice &content) override
    {
        if (onPut)
            onPut();
        return FolderDestination::put(name, content);
    }
    std::unique_ptr<QIODevice> read(const QString &name) override
    {
        std::unique_ptr<QIODevice> file = FolderDestination::read(name);
        if (!onGet)
            return file;
        // The whole file is read into memory and served from a buffer that owns the changed bytes,
        // because the original reader is gone once this returns. The data is set before opening,
        // since QBuffer ignores setData while it is open.
        auto changed = std::make_unique<QBuffer>();
        changed->setData(onGet(file->readAll()));
        changed->open(QIODevice::ReadOnly);
        return changed;
    }
    void remove(const QString &name) override
    {
        if (onRemove)
            onRemove(name);
        FolderDestination::remove(name);
    }
};

// A folder of mode 0300 that the run writes into without root's rights to read it: it takes the
// file and its rename but refuses the sync of its names after them, as a drive that does not
// confirm the new name. Everything else the run does there (the check, the listing, the read
// back, the deletes) keeps the rights the tests run with.
class SyncRefusingFolder : public FolderDestination
{
public:
    using FolderDestination::FolderDestination;

    // The guard lives until the base put has returned, so the write, the rename and the sync all
    // happen with lowered rights, and the later steps of the run do not.
    PlacedFile put(const QString &name, QIODevice &content) override
    {
        const WithoutFileRights lowered;
        return FolderDestination::put(name, content);
    }

    // Whether this thread, its rights lowered, is refused the folder's sync; not where it keeps
    // them whatever it does (then there is nothing to test).
    static bool refusesHere(const QString &folder)
    {
        const WithoutFileRights lowered;
        // Mode 0300 grants writing and searching but not reading, so opening the folder itself for
        // reading is what fails, while creating a file in it by name still works.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return true;
        ::close(fd);
        return false;
    }
};

} // namespace

// Whether the drive confirmed the file's name decides what the person is told and whether the
// older backups may go: a file a power cut may still take is told as a saved file's warning,
// both for the first run and for "Sao lưu ngay", and deletes nothing; a confirmed one is told
// as written and the retention goes on.
TEST_F(AutoBackupTest, AFileTheDriveDidNotConfirmIsToldAndDeletesNoOlderBackup)
{
    // Encryption has to be set up before the backup can be switched on; without it enable refuses.
    encrypt();
    seedShop();
    const struct
    {
        const char *what;
        bool refusesSync;
    } cases[] {{"a folder that confirms its names", false}, {"a folder that refuses its sync", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        // Older backups the retention deletes once it runs: only the newest of them stays beside
        // today's two.
        QStringList older;
        // These files are empty and all created just now, so only the dates in their names set
        // them apart. From 2026-12-14 they are named for 4 December back to 30 November; the
        // confirmed case keeps 4 December and loses the other four.
        for (int day = 10; day <= 14; ++day) {
            older.append(autoBackupName(clock.now().addDays(-day)));
            QFile file(folder.filePath(older.last()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        if (c.refusesSync) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0300), 0);
            // Where the rights cannot be lowered the sync would succeed and the expectations for a
            // refusing folder would fail for no reason, so the case is skipped before any run
            // starts.
            if (!SyncRefusingFolder::refusesHere(folder.path()))
                GTEST_SKIP() << "this thread reads a folder of mode 0300 (its rights could not be lowered)";
            destinations = [](const QString &path) { return std::make_unique<SyncRefusingFolder>(path); };
        } else {
            // With no factory set, the run still writes to the chosen folder, as the listing
            // further down shows.
            destinations = {};
        }
        // The warning text is built from the full path, while the result's fileName is the bare
        // name. A confirmed file expects an empty string.
        const auto warningFor = [&](const QString &name) {
            return c.refusesSync ? AtomicFileWriter::unconfirmedText(QDir(folder.path()).filePath(name)) : QString();
        };

        std::optional<AutoBackupResult> first;
        // Both callbacks fill the same variable, so the wait below ends on a failure too and the
        // message can be printed, instead of running into the time limit.
        autoBackup->enable(folder.path(), [&](const AutoBackupResult &r) { first = r; },
            [&](std::exception_ptr e) { first = AutoBackupResult::failed(AutoBackupService::failureMessage(e)); });
        ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
        ASSERT_TRUE(first->ok) << first->message.value_or(QString()).toStdString();
        EXPECT_EQ(first->fileName, autoBackupName(clock.now()));
        EXPECT_EQ(first->warning, warningFor(autoBackupName(clock.now())));
        // The clock has not moved since the first run, so this file takes the same time with
        // suffix 1.
        const AutoBackupResult now = runOnce();
        ASSERT_TRUE(now.ok) << now.message.value_or(QString()).toStdString();
        EXPECT_EQ(now.fileName, autoBackupName(clock.now(), 1));
        EXPECT_EQ(now.warning, warningFor(autoBackupName(clock.now(), 1)));

        ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
        // The mode went back to 0700 first, because a folder without the read right cannot be
        // listed by an ordinary user and the temporary folder could not be cleared away either.
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QStringList expected = QStringList {autoBackupName(clock.now()), autoBackupName(clock.now(), 1)}
            + (c.refusesSync ? older : QStringList {older.first()});
        // The expected names are joined with today's in front, while the folder is listed by name,
        // so they have to be sorted before the two lists can match.
        expected.sort();
        EXPECT_EQ(left, expected);
        // Both files are there and whole either way: the run is a success.
        EXPECT_EQ(state().lastOk, clock.now());
        EXPECT_FALSE(state().lastError);
    }
}

// Follows one backup from the click to the opened archive: the file is encrypted, the password
// alone opens it, and the bytes inside begin with the ZIP signature "PK". The state then has to
// agree with the file.
TEST_F(AutoBackupTest, EnableWritesAFirstEncryptedBackupThatOpensWithThePassword)
{
    encrypt();
    seedShop();
    // An empty answer means success; a refusal or a failed first run comes back as its message.
    ASSERT_EQ(enable(usb.path()), QString());

    const QStringList files = usbFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first(), autoBackupName(clock.now()));
    QFile file(usb.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(isEncryptedBackup(bytes));
    const QByteArray zip = decryptBackupWithPassword(bytes, kPassword);
    EXPECT_TRUE(zip.startsWith("PK"));

    const AutoBackupState s = state();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.folder, usb.path());
    // The last good backup, the switching on and the consent all carry the same time because the
    // clock stood still through the whole call.
    EXPECT_EQ(s.lastOk, clock.now());
    EXPECT_EQ(s.enabledAt, clock.now());
    EXPECT_EQ(s.consentAt, clock.now());
    EXPECT_EQ(s.failures, 0);
    EXPECT_FALSE(s.dirty);
    EXPECT_FALSE(s.lastError);
    // Times are stored as text with milliseconds and no zone, so half past nine reads
    // 09:30:00.000.
    EXPECT_EQ(key("ab_last_ok"), vn("2026-12-14T09:30:00.000"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'auto_backup_enabled' AND detail = ?1",
                  {vn("Thư mục: ") + usb.path()}),
        1);
    // The program's own runs write no "backup_created" row.
    EXPECT_EQ(auditCount("backup_created"), 0);
}

// Each call breaks one condition while the others hold, so every message can be traced to its own
// check: no encryption, a missing folder, a role without the right, nobody signed in. The end
// shows that a refusal stores no state and writes no file.
TEST_F(AutoBackupTest, EnableRefusals)
{
    EXPECT_EQ(enable(usb.path()),
        vn("Hãy bật mã hóa tệp sao lưu trước. Bản sao ra ngoài máy luôn phải được mã hóa."));
    encrypt();
    const QString gone = usb.filePath(vn("rút ra"));
    EXPECT_EQ(enable(gone),
        vn("Không tìm thấy thư mục \"") + gone + vn("\". Hãy cắm lại ổ đĩa hoặc chọn thư mục khác."));
    session.signIn(Actor {2, vn("Thu ngân"), StaffRole::cashier});
    EXPECT_EQ(enable(usb.path()), vn("Bạn không có quyền thực hiện thao tác này."));
    session.signOut();
    EXPECT_EQ(enable(usb.path()), vn("Vui lòng đăng nhập."));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM security_secrets WHERE key LIKE 'ab_%'"), 0);
    EXPECT_TRUE(usbFiles().isEmpty());
}

// When the first run fails, the switch, the folder and the dirty mark are cleared, but the failure
// count, the error and the time of the attempt stay, so the reason can still be shown. No row says
// the backup was enabled.
TEST_F(AutoBackupTest, AFailedFirstRunSwitchesOffAgainKeepingWhatTheRunStored)
{
    encrypt();
    destinations = [](const QString &folder) {
        auto flaky = std::make_unique<FlakyFolder>(folder);
        flaky->onPut = [] { throw DestinationException(vn("Không ghi được tệp sao lưu (USB): đầy")); };
        return flaky;
    };
    EXPECT_EQ(enable(usb.path()), vn("Không ghi được tệp sao lưu (USB): đầy"));
    const AutoBackupState s = state();
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.folder);
    EXPECT_FALSE(s.dirty);
    EXPECT_EQ(s.failures, 1);
    EXPECT_EQ(s.lastError, vn("Không ghi được tệp sao lưu (USB): đầy"));
    EXPECT_EQ(s.lastAttempt, clock.now());
    EXPECT_EQ(auditCount("auto_backup_enabled"), 0);
}

// The clock stands still, so all three runs want one name. The run inside enable gets the plain
// name, the next two get suffixes 1 and 2, and nothing is overwritten.
TEST_F(AutoBackupTest, RunsInOneSecondGetSuffixedNames)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    EXPECT_EQ(runOnce().fileName, autoBackupName(clock.now(), 1));
    EXPECT_EQ(runOnce().fileName, autoBackupName(clock.now(), 2));
    EXPECT_EQ(usbFiles().size(), 3);
}

TEST_F(AutoBackupTest, ASecondRunWhileOneIsGoingAnswersAtOnceAndTouchesNothing)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    // Taken before either run is asked for. The dump is compared after the second answer and
    // before any wait, so it also shows that the first run has stored nothing up to then.
    const QString before = dump({vn("security_secrets")});
    std::optional<AutoBackupResult> first;
    std::optional<AutoBackupResult> second;
    autoBackup->runOnce([&](const AutoBackupResult &r) { first = r; });
    autoBackup->runOnce([&](const AutoBackupResult &r) { second = r; });
    ASSERT_TRUE(second.has_value()); // answered without waiting
    EXPECT_FALSE(second->ok);
    EXPECT_TRUE(second->skipped);
    EXPECT_EQ(second->message, vn("Đang có một lần sao lưu chạy."));
    EXPECT_EQ(dump({vn("security_secrets")}), before);
    // The callback writes to a local variable of this test, so the run has to finish before the
    // test returns.
    ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
    EXPECT_TRUE(first->ok);
}

// Covers both ways of having nothing to do: never switched on, and switched on without a folder.
// Each counts as skipped, not failed, and leaves no time of an attempt.
TEST_F(AutoBackupTest, OffOrWithoutFolderIsSwitchedOff)
{
    encrypt();
    AutoBackupResult result = runOnce();
    EXPECT_TRUE(result.skipped);
    EXPECT_EQ(result.message, vn("Chưa bật."));
    // Written straight into the state, because enable takes a folder along with the switch and
    // would not leave this combination.
    auto_backup::putState(db.db(), {{vn("ab_enabled"), vn("1")}});
    result = runOnce();
    EXPECT_TRUE(result.skipped);
    EXPECT_EQ(result.message, vn("Chưa bật."));
    EXPECT_FALSE(key("ab_last_attempt"));
}

// A failing drive must not flood the audit log: a row is written when the new count is 3 or a
// multiple of 24, and the failures between them only raise the count.
TEST_F(AutoBackupTest, RepeatedFailuresAreAuditedAtThe3rdAndEvery24th)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    // The missing folder is put into the state directly, since enable would refuse it.
    auto_backup::putState(db.db(), {{vn("ab_folder"), usb.filePath(vn("rút ra"))}});
    struct Step
    {
        // The stored count before the run; the run itself raises it by one.
        int before;
        // The total of failure rows so far, not the number this step adds.
        qint64 auditsAfter;
    };
    // The new counts are 1, 2, 3, 4, 23, 24, 48 and 72. Rows are added at 3, 24, 48 and 72, so the
    // total ends at 4, while 4 and 23 add nothing.
    const Step steps[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {22, 1}, {23, 2}, {47, 3}, {71, 4}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.before + 1);
        auto_backup::putState(db.db(), {{vn("ab_fail"), QString::number(step.before)}});
        const AutoBackupResult result = runOnce();
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.skipped);
        EXPECT_TRUE(result.message->startsWith(vn("Không tìm thấy thư mục \"")));
        EXPECT_EQ(state().failures, step.before + 1);
        EXPECT_EQ(auditCount("auto_backup_failed"), step.auditsAfter);
    }
    // The row carries the count it was written at, so exactly one of the four names 24.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'auto_backup_failed' AND outcome = 'failed' "
                     "AND detail LIKE 'Lỗi liên tiếp 24 lần: Không tìm thấy thư mục %'"),
        1);
    // The status still shows the last good backup and the data as changed.
    EXPECT_TRUE(state().lastOk.has_value());
}

TEST_F(AutoBackupTest, SuccessClearsTheErrorAndTheCount)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    auto_backup::putState(db.db(), {{vn("ab_fail"), vn("5")}, {vn("ab_last_error"), vn("cũ")}});
    // Moves the clock so that the last good time checked below can only come from this run and not
    // from the one inside enable.
    clock.advanceSeconds(60);
    ASSERT_TRUE(runOnce().ok);
    EXPECT_EQ(state().failures, 0);
    EXPECT_FALSE(state().lastError);
    EXPECT_EQ(state().lastOk, clock.now());
}

// A run may clear the dirty mark only if no change came in while it was going, because its file
// lacks such a change. The run is held inside put, the data is marked again, and then the run is
// let go.
TEST_F(AutoBackupTest, AChangeDuringARunKeepsTheDataMarked)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    ASSERT_TRUE(markDirty());
    EXPECT_EQ(key("ab_dirty"), vn("1"));
    clock.advanceSeconds(60);
    // The change comes while the file is being written, after the data was read.
    auto writing = std::make_shared<std::atomic<bool>>(false);
    // The flags are atomic because put waits on another thread than the test's, and shared so that
    // they live as long as the hook that reads them. The hook spins until this one is set, so the
    // test has to set it before waiting for the result.
    auto release = std::make_shared<std::atomic<bool>>(false);
    destinations = [writing, release](const QString &folder) {
        auto flaky = std::make_unique<FlakyFolder>(folder);
        flaky->onPut = [writing, release] {
            *writing = true;
            while (!*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        return flaky;
    };
    std::optional<AutoBackupResult> result;
    autoBackup->runOnce([&](const AutoBackupResult &r) { result = r; });
    // Once put has been entered the data is already read, so the mark that follows is certain to
    // be newer than the backup's content.
    ASSERT_TRUE(waitFor([&] { return writing->load(); }));
    autoBackup->markDirty();
    *release = true;
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok);
    // The run succeeded and still leaves the mark, so the next one will pick up the change.
    EXPECT_EQ(key("ab_dirty"), vn("1"));
    EXPECT_EQ(state().lastOk, clock.now());
    // With no change during the next one, it is cleared.
    destinations = {};
    clock.advanceSeconds(60);
    ASSERT_TRUE(runOnce().ok);
    // Clearing removes the stored value altogether; it does not write a zero.
    EXPECT_FALSE(key("ab_dirty"));
}

TEST_F(AutoBackupTest, MarkDirtyIsFalseWhileOff)
{
    EXPECT_FALSE(markDirty());
    EXPECT_FALSE(key("ab_dirty"));
}

// The file is read back after writing and compared with the original. On a difference the run
// fails and removes what it just wrote, while the earlier backup stays.
TEST_F(AutoBackupTest, ReadBackMismatchDeletesTheFile)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    destinations = [](const QString &folder) {
        auto flaky = std::make_unique<FlakyFolder>(folder);
        flaky->onGet = [](QByteArray bytes) {
            // Flips the lowest bit of the middle byte, for example 0x41 to 0x40. The length stays
            // the same, so only a comparison of the content can notice it.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
            return bytes;
        };
        return flaky;
    };
    // Gives this run a name of its own. Within the same second it would get a suffix, and the name
    // checked below would belong to the good first backup.
    clock.advanceSeconds(5);
    const AutoBackupResult result = runOnce();
    EXPECT_EQ(result.message, vn("Kiểm tra lại thất bại: tệp vừa ghi khác với bản gốc."));
    EXPECT_FALSE(QFile::exists(usb.filePath(autoBackupName(clock.now()))));
    EXPECT_EQ(usbFiles().size(), 1);
}

// A backup that is written and checked counts as a success even when an old file cannot be
// deleted. One failed delete does not stop the deletes after it, and files not named like a backup
// are left alone.
TEST_F(AutoBackupTest, RetentionFailuresNeverFailTheRun)
{
    encrypt();
    // Ten days of older backups to rotate.
    for (int day = 1; day <= 10; ++day) {
        QFile old(usb.filePath(autoBackupName(clock.now().addDays(-day))));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    QFile foreign(usb.filePath(vn("ghi chú.txt")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    // Counted before the hook throws, so the failed delete is included.
    int attempts = 0;
    destinations = [&attempts](const QString &folder) {
        auto flaky = std::make_unique<FlakyFolder>(folder);
        flaky->onRemove = [&attempts](const QString &) {
            if (++attempts == 1)
                throw DestinationException(vn("Không xóa được tệp cũ (USB): bận"));
        };
        return flaky;
    };
    // The run inside enable already applies the retention, so no further run is needed.
    ASSERT_EQ(enable(usb.path()), QString());
    // The first delete failed, the others went on; today, 6 earlier days and the foreign file stay.
    EXPECT_EQ(attempts, 4);
    // Today's file, six earlier days, the one whose delete failed, and the foreign file make 9.
    // Counted the other way, 12 files less the 3 deletes that worked.
    EXPECT_EQ(usbFiles().size(), 1 + 6 + 1 + 1);
    EXPECT_TRUE(usbFiles().contains(vn("ghi chú.txt")));
}

TEST_F(AutoBackupTest, EncryptionSwitchedOffUnderneathIsARunFailure)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    // The encryption keys and the backup state share this table. Sparing the ab_ rows leaves the
    // backup switched on with no keys, and the run then has to fail instead of writing a plain
    // file.
    db->execute(vn("DELETE FROM security_secrets WHERE key NOT LIKE 'ab_%'"));
    const AutoBackupResult result = runOnce();
    EXPECT_EQ(result.message, vn("Chưa bật mã hóa tệp sao lưu."));
    EXPECT_EQ(usbFiles().size(), 1);
}

// The two refusals differ in what they leave behind. A file flagged as not encrypted is turned
// away before anything is written; one flagged as encrypted with an unreadable header is found out
// only after it was placed, and it stays in the folder.
TEST_F(AutoBackupTest, WriterRefusesPlainFilesAndKeepsAFileWithABadHeader)
{
    // Each call overwrites the same work file, which is closed when the lambda returns and so is
    // complete before the writer opens it. EXPECT is used because ASSERT returns without a value,
    // which a lambda returning a path cannot do.
    auto made = [&](const QByteArray &bytes) {
        const QString path = work.filePath(vn("made.korvane"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    };
    FolderDestination folder(usb.path());
    try {
        auto_backup::writeToDestination(made("PK plain"), false, folder, clock.now());
        FAIL();
    } catch (const DestinationException &e) {
        EXPECT_EQ(e.message(),
            vn("Từ chối ghi tệp KHÔNG mã hóa ra ngoài máy. Hãy kiểm tra cài đặt mã hóa."));
    }
    EXPECT_TRUE(usbFiles().isEmpty());
    EXPECT_THROW(auto_backup::writeToDestination(made("not an envelope"), true, folder, clock.now()),
        BackupException);
    EXPECT_EQ(usbFiles(), QStringList {autoBackupName(clock.now())});
}

TEST_F(AutoBackupTest, OtherErrorsGetTheUnknownErrorMessage)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit the factory. The error comes before any destination exists, and its text
    // is appended to the general message.
    destinations = [](const QString &) -> std::unique_ptr<BackupDestination> {
        throw std::runtime_error("disk exploded");
    };
    EXPECT_EQ(runOnce().message, vn("Lỗi không xác định khi sao lưu tự động: disk exploded"));
}

// Switching off what is already off succeeds silently, with no state and no audit row. Switching
// off for real clears the switch and the dirty mark but keeps the folder and the files in it.
TEST_F(AutoBackupTest, DisableOnlyWhenOn)
{
    EXPECT_EQ(disable(), QString());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM security_secrets WHERE key LIKE 'ab_%'"), 0);
    EXPECT_EQ(auditCount("auto_backup_disabled"), 0);
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    ASSERT_TRUE(markDirty());
    EXPECT_EQ(disable(), QString());
    EXPECT_FALSE(state().enabled);
    EXPECT_FALSE(state().dirty);
    EXPECT_EQ(state().folder, usb.path());
    EXPECT_EQ(usbFiles().size(), 1);
    EXPECT_EQ(auditCount("auto_backup_disabled"), 1);
    session.signIn(Actor {3, vn("Quản lý"), StaffRole::manager});
    // The backup is already off here and the manager is still refused, so the right is checked
    // before the shortcut for having nothing to do.
    EXPECT_EQ(disable(), vn("Bạn không có quyền thực hiện thao tác này."));
}

// Overdue means more than 48 hours since the last good backup or, before there is one, since the
// switching on. With neither time known there is nothing to count from, so even 30 days are not
// overdue.
TEST(AutoBackupStateTest, OverdueAndAttention)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
    AutoBackupState s;
    s.enabled = true;
    EXPECT_FALSE(s.isOverdue(base.addDays(30)));
    s.enabledAt = base;
    EXPECT_FALSE(s.isOverdue(base.addSecs(172800)));
    // 48 hours are 172800 seconds; exactly that much is still in time, one second more is late.
    EXPECT_TRUE(s.isOverdue(base.addSecs(172801)));
    s.lastOk = base.addDays(1);
    // The same moment is now only 86401 seconds after the last good backup, so the state is no
    // longer overdue.
    EXPECT_FALSE(s.isOverdue(base.addSecs(172801)));
    EXPECT_FALSE(s.needsAttention(base.addDays(1)));
    // Nothing is overdue at this time, so the three failures alone call for attention.
    s.failures = 3;
    EXPECT_TRUE(s.needsAttention(base.addDays(1)));
    // Switching off silences both answers, although the failures are still counted and the last
    // backup is nine days old.
    s.enabled = false;
    EXPECT_FALSE(s.needsAttention(base.addDays(10)));
    EXPECT_FALSE(s.isOverdue(base.addDays(10)));
}

// Unreadable values fall back instead of failing the read: a count that is no number becomes 0, a
// time that does not parse becomes none, and "yes" does not count as a dirty mark. Times are
// accepted without a fraction, and microseconds are cut to milliseconds, .123456 to 123.
TEST_F(AutoBackupTest, StoredValuesAreReadLeniently)
{
    auto_backup::putState(db.db(),
        {{vn("ab_enabled"), vn("1")}, {vn("ab_fail"), vn("x")},
            {vn("ab_last_ok"), vn("2026-03-04T05:06:07")},
            {vn("ab_enabled_at"), vn("2026-03-04T05:06:07.123456")},
            {vn("ab_last_attempt"), vn("hôm qua")}, {vn("ab_dirty"), vn("yes")}});
    const AutoBackupState s = state();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.failures, 0);
    EXPECT_EQ(s.lastOk, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(s.enabledAt, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 123)));
    EXPECT_FALSE(s.lastAttempt);
    EXPECT_FALSE(s.dirty);
}

// A link planted under the name of the next backup's temporary file: the run fails and says
// so, the file it points at is untouched, and no link stands as a backup.
TEST_F(AutoBackupTest, APlantedLinkFailsTheRunHonestlyAndTouchesNothingOutside)
{
    encrypt();
    ASSERT_EQ(enable(usb.path()), QString());
    QTemporaryDir outside;
    const QString victim = outside.filePath(vn("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the owner's file");
    }
    // A new second gives the next backup a name not used yet, so the name of its temporary file is
    // known in advance.
    clock.advanceSeconds(5);
    const QString next = autoBackupName(clock.now());
    ASSERT_TRUE(QFile::link(victim, usb.filePath(next + vn(".tmp"))));
    const AutoBackupResult result = runOnce();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, vn("Không ghi được tệp sao lưu (") + usb.path() + vn("): \"") + next
                                  + vn(".tmp\" không phải tệp thường"));
    EXPECT_EQ(state().lastError, result.message);
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the owner's file"));
    // exists() follows links and answers false for one whose target is gone, so isSymLink() is
    // asked as well.
    EXPECT_FALSE(QFileInfo(usb.filePath(next)).exists() || QFileInfo(usb.filePath(next)).isSymLink());
}

TEST_F(AutoBackupTest, AutomaticBackupsArePrivateWhateverTheUmask)
{
    encrypt();
    // With a umask of 0 nothing is masked away, so the 0600 checked below must come from the mode
    // the writer asks for. The umask belongs to the whole process, which covers a run on another
    // thread too, and it is restored before the first assertion can leave the test.
    const mode_t before = ::umask(0);
    const QString answer = enable(usb.path());
    ::umask(before);
    ASSERT_EQ(answer, QString());
    const QStringList files = usbFiles();
    ASSERT_EQ(files.size(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(usb.filePath(files.first())).constData(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
}

// A disk that fills up, the owner's drive or the data folder's, stops the run at whatever step
// met it, and the stored error names a full disk every time: never a matter of rights.
TEST_F(AutoBackupTest, AFullDiskAtAnyStepOfARunIsNamedAFullDisk)
{
    encrypt();
    seedShop();
    // Notes that do not compress: each file of the run takes several pages.
    for (int i = 1; i <= 300; ++i)
        sql("INSERT INTO orders (id, business_date, code, status, created_at, note) VALUES "
            "(?1, '2026-12-14', ?1, 1, 1781422200, ?2)",
            {qint64(100 + i),
                QString::fromLatin1(
                    QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256)
                        .toHex())});
    ASSERT_EQ(enable(usb.path()), QString());
    // The size of one finished backup serves as the measure for how much room the loops below have
    // to try.
    const qint64 size = QFileInfo(usb.filePath(usbFiles().first())).size();
    ASSERT_GT(size, 3 * 4096);

    struct Place
    {
        const char *disk;
        qint64 upTo; // beyond this much room the run goes through
    };
    // With a backup of 20000 bytes the drive would be tried with 7 amounts of room, 0 to 24576,
    // and the data folder with 19, 0 to 73728. The data folder gets the wider range so that its
    // later steps meet the full disk too.
    for (const Place place : {Place {"the owner's drive", size + 8192}, Place {"the data folder's", 3 * size + 16384}}) {
        // The comparison goes through std::string because two char pointers would compare by
        // address.
        const bool onDrive = place.disk == std::string("the owner's drive");
        for (qint64 room = 0; room < place.upTo; room += 4096) {
            // A new 4 MiB disk for each amount of room, so nothing left by one run takes space
            // from the next.
            SmallDisk disk(4 << 20);
            if (!disk.mounted())
                GTEST_SKIP() << disk.skipReason();
            const QString stick = disk.filePath(vn("usb"));
            ASSERT_TRUE(QDir().mkpath(stick));
            // Only one side lies on the small disk at a time: either the destination is redirected
            // to it, or the service's work folder is while the backups go to the usual folder.
            destinations = [&](const QString &folder) -> std::unique_ptr<BackupDestination> {
                return std::make_unique<FolderDestination>(onDrive ? stick : folder);
            };
            auto service = std::make_unique<AutoBackupService>(ctx, sharedKeys, vn("1.1.0"),
                onDrive ? work.filePath(vn("backups")) : disk.filePath(vn("backups")),
                AutoBackupService::Lane {},
                [this](const QString &folder) { return destinations(folder); });
            // Filled last, so that making the folder and building the service cannot be what runs
            // out of room.
            disk.fill(room);
            const AutoBackupResult result = runOnce(*service);
            // A run with enough room may succeed; only a failed one has to carry the full disk
            // advice.
            if (!result.ok) {
                EXPECT_TRUE(result.message.value_or(QString()).contains(diskFullAdvice()))
                    << place.disk << ", " << room << " bytes free: "
                    << result.message.value_or(vn("<none>")).toStdString();
            }
            // Ends the service before the disk that may hold its work folder goes away.
            service.reset();
        }
    }
}
