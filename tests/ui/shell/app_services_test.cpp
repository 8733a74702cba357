/*
 * Drives the application's services through their whole life: start, failed start, reopening,
 * background jobs and closing. Most tests build a ShellFixture over a data folder, bring the
 * services to the ready state and then look at them from the test's thread, while statements go
 * through onWorker because the open database refuses that thread. State changes arrive
 * asynchronously, so tests wait on a condition before they check. The last tests replace the clock
 * and timers to follow the automatic backup, then close the services under long work to see how
 * that work ends.
 */
#include "services/store_graph.h"
#include "services/app_services.h"
#include "app/splash_page.h"
#include "data/backup/auto_backup_service.h"
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_exception.h"
#include "data/backup/backup_service.h"
#include "data/import/menu_workbook.h"
#include "data/repositories/settings_repository.h"
#include "data/repositories/store_context.h"
#include "domain/app_exception.h"
#include "shell_fixture.h"
#include "support/crafted_backup.h"
#include "support/fake_clock.h"
#include "support/manual_timers.h"
#include "support/qt_printers.h"
#include "support/workbook_files.h"
#include "ui/run_guarded.h"
#include "widget_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// The name comes from AppDatabase, so the check looks for the same file the services would open. A
// folder that is missing gives false as well.
bool fileExists(const QString &folder)
{
    return QFile::exists(QDir(folder).filePath(AppDatabase::fileName()));
}

// Needs an open database, since the pointer is followed at once. The first column of the first row
// must be a 64-bit integer, as COUNT(*) gives; another type makes std::get throw.
qint64 countOf(ShellFixture &shell, const QString &sql)
{
    AppDatabase &db = *shell.services().database();
    return shell.onWorker(
        [&db, sql] { return std::get<qint64>(db.select(sql).rows.first().first()); });
}

TEST(AppServices, OpensTheLocalFileSeedsTheMenuAndPurgesOldAuditRows)
{
    ShellFixture shell;
    {
        // An audit row from long ago, in a database made before this start.
        auto earlier = AppDatabase::forFile(QDir(shell.folder()).filePath(AppDatabase::fileName()));
        // This database belongs to the block alone, so it is let go before the services open the
        // same file.
        earlier->customInsert(
            QStringLiteral("INSERT INTO audit_log (at, actor_name, action) VALUES (?1, ?2, ?3)"),
            {qint64(946684800), QStringLiteral("Hệ thống"), QStringLiteral("login_ok")});
    }
    shell.startReady();
    EXPECT_EQ(shell.services().dataState(), DatabaseConnection::State::ready);
    EXPECT_GT(countOf(shell, QStringLiteral("SELECT COUNT(*) FROM categories")), 0);
    EXPECT_EQ(countOf(shell, QStringLiteral("SELECT COUNT(*) FROM audit_log")), 0);
    // The answer is optional: comparing with false also proves that it was read, since an empty
    // value would not be equal.
    EXPECT_EQ(shell.services().disclaimerAccepted(), false);
    EXPECT_EQ(shell.services().needsOwnerSetup(), true);
}

TEST(AppServices, AClientMachineOpensNoLocalFile)
{
    ShellFixture shell;
    // The mode has to be stored before start(), which decides by it whether a local file is
    // opened.
    shell.deviceStore().set(QStringLiteral("lan_mode"), QStringLiteral("client"));
    shell.services().start();
    ASSERT_TRUE(waitFor([&] { return shell.services().startupFailed(); }));
    EXPECT_EQ(shell.services().startupError(), QStringLiteral("Chưa ghép nối với máy chủ."));
    // Empty, not false: without local data the question has no answer yet.
    EXPECT_EQ(shell.services().redirectState().disclaimerAccepted, std::nullopt);
    EXPECT_FALSE(fileExists(shell.folder()));
}

TEST(AppServices, AFailedOpenShowsOnTheStartScreenAndRetryOpensAgain)
{
    ShellFixture shell(QStringLiteral("data"));
    {
        // Opening for writing creates the file, and the end of the block closes it so that it can
        // be removed later. While it stands, no folder can be made at that path.
        QFile blocker(shell.folder()); // a file where the data folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    SplashPage splash(shell.services());
    shell.services().start();
    ASSERT_TRUE(waitFor([&] { return splash.showsFailure(); }));
    EXPECT_FALSE(splash.errorText().isEmpty());

    ASSERT_TRUE(QFile::remove(shell.folder()));
    QAbstractButton *retry = findButton(&splash, QStringLiteral("Thử lại"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    // Checked without waiting: the click itself must clear the failure, before the new attempt has
    // had time to end.
    EXPECT_FALSE(splash.showsFailure());
    // Waits for the disclaimer answer too, so the test goes on only once data was really read from
    // the reopened file.
    ASSERT_TRUE(waitFor([&] {
        return shell.services().dataState() == DatabaseConnection::State::ready
            && shell.services().disclaimerAccepted().has_value();
    }));
    EXPECT_FALSE(splash.showsFailure());
    EXPECT_TRUE(fileExists(shell.folder()));
}

TEST(AppServices, ReopeningRebuildsEveryStoreAndClosesTheOldDatabase)
{
    ShellFixture shell;
    shell.startReady();
    shell.acceptDisclaimer();
    // Holding both old objects keeps their addresses taken, so a new object can't land on one and
    // look like the old one in the comparisons below.
    const std::shared_ptr<SettingsRepository> before = shell.services().stores()->settings();
    const std::shared_ptr<AppDatabase> oldDb = shell.services().database();

    shell.services().reload();
    // These checks follow reload() directly: the old data must be out of reach at once, and asking
    // for a store in between throws instead of handing out an old one.
    EXPECT_EQ(shell.services().dataState(), DatabaseConnection::State::loading);
    EXPECT_EQ(shell.services().disclaimerAccepted(), std::nullopt);
    EXPECT_EQ(shell.services().database(), nullptr);
    EXPECT_THROW(shell.services().stores()->settings(), AppException);
    shell.startReady();

    EXPECT_NE(shell.services().stores()->settings(), before);
    EXPECT_NE(shell.services().database(), oldDb);
    EXPECT_EQ(shell.services().disclaimerAccepted(), true); // stored, so read again as accepted
    EXPECT_THROW(oldDb->select(QStringLiteral("SELECT 1")), std::exception);
}

TEST(AppServices, TheSessionAndTheSelectedOrderOutliveAReopening)
{
    ShellFixture shell;
    shell.startReady();
    const StaffUser owner = shell.signedInAs(StaffRole::owner);
    // No order 7 is inserted here; only the number has to survive, because the selection is held
    // outside the stores that get rebuilt.
    shell.services().selectedOrder().set(7);
    shell.services().reload();
    shell.startReady();
    ASSERT_TRUE(shell.services().session().user().has_value());
    EXPECT_EQ(shell.services().session().user()->id, owner.id);
    EXPECT_EQ(shell.services().selectedOrder().value(), 7);
}

TEST(AppServices, GuardedJobsRunOnTheDatabaseWorker)
{
    ShellFixture shell;
    shell.startReady();
    QWidget context;
    QThread *ranOn = nullptr;
    bool accepted = true;
    // The work owns a share of the settings store, so the store lives as long as the job. `ranOn`
    // doubles as the sign that the result arrived, and `accepted` starts as true so that the false
    // below must come from the job.
    shell.services().jobs().db(
        &context,
        [settings = shell.services().stores()->settings()] {
            return std::pair(QThread::currentThread(), settings->isDisclaimerAccepted());
        },
        [&](std::pair<QThread *, bool> result) { std::tie(ranOn, accepted) = result; });
    ASSERT_TRUE(waitFor([&] { return ranOn != nullptr; }));
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_FALSE(accepted);
}

TEST(AppServices, BackgroundWorkStillRunningWhenTheServicesEndFinishesFirst)
{
    QTemporaryDir folder;
    AppServicesOptions options;
    options.dataFolder = folder.path();
    auto services = std::make_unique<AppServices>(options);
    QWidget context;
    auto started = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    services->jobs().background(
        &context,
        [started, finished] {
            // The flag is set 200 ms after the release, so a destructor that didn't wait would
            // return while it is still false.
            started->release();
            QThread::msleep(200);
            *finished = true;
        },
        [] {});
    // Makes sure the job is running, not merely queued, when the services are destroyed.
    ASSERT_TRUE(started->tryAcquire(1, 10000));
    // A render that outlived the services would run on without fonts or application.
    services.reset();
    EXPECT_TRUE(*finished);
}

TEST(AppServices, NoStatementRunsOnTheUiThread)
{
    ShellFixture shell;
    shell.startReady();
    // The database is ready here, so the exception comes from the calling thread and not from a
    // closed file.
    EXPECT_THROW(shell.services().database()->select(QStringLiteral("SELECT 1")), std::exception);
}

TEST(AppServices, TheVersionFallsBackWhenItCannotBeRead)
{
    // The version is shared by the whole process, so the old value is kept to be set again at the
    // end.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.4"));
    EXPECT_EQ(AppServices::appVersion(), QStringLiteral("2.3.4"));
    ASSERT_TRUE(AppServices::packageInfo().has_value());
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(AppServices::appVersion(), QStringLiteral("1.1.0"));
    // An empty version still gives a text to show, but packageInfo() stays empty, so the two cases
    // can be told apart.
    EXPECT_FALSE(AppServices::packageInfo().has_value());
    QCoreApplication::setApplicationVersion(version);
}

TEST(AppServices, TheBackupReminderFollowsOrdersAndTheLastBackup)
{
    ShellFixture shell;
    shell.startReady();
    std::unique_ptr<LiveQuery<bool>> reminder = shell.services().watchBackupReminder();
    // A live query has no value until its first result, so it must be waited for before it is
    // dereferenced.
    ASSERT_TRUE(waitFor([&] { return reminder->value().has_value(); }));
    EXPECT_FALSE(*reminder->value()); // no orders yet

    AppDatabase &db = *shell.services().database();
    // The last argument names the written table. The reminder is not asked for again: the same
    // live query has to turn true by itself.
    shell.onWorker([&db] {
        db.customInsert(QStringLiteral("INSERT INTO orders (business_date, code, created_at) "
                                       "VALUES ('2026-01-01', 1, 0)"),
            {}, {QStringLiteral("orders")});
    });
    ASSERT_TRUE(waitFor([&] { return reminder->value() == true; }));

    // The order is still there, so only the stored backup time can turn the reminder off.
    shell.onWorker([settings = shell.services().stores()->settings()] { settings->markBackupNow(); });
    ASSERT_TRUE(waitFor([&] { return reminder->value() == false; }));
}

TEST(AppServices, TheWordsAreTheCafeWordsUntilOthersAreStored)
{
    ShellFixture shell;
    // Read before the services start, so words must be available with no database open.
    EXPECT_EQ(shell.services().labels().templateId(), LabelSet::cafe().templateId());
    shell.startReady();
    EXPECT_EQ(shell.services().labels().of(LabelKey::menu), LabelSet::cafe().of(LabelKey::menu));
}

TEST(AppServices, BackupsAreBuiltInTheDataFolderForTheStoredKeysAndAudited)
{
    ShellFixture shell;
    shell.startReady();
    // The audit row counted below carries the name of the signed-in owner.
    shell.signedInAs(StaffRole::owner);
    const std::shared_ptr<BackupService> backups = shell.services().stores()->backups();
    // The same object must come back each time; the encryption check at the end relies on using
    // the service made before any keys existed.
    EXPECT_EQ(shell.services().stores()->backups(), backups);

    const BackupFile plain = shell.onWorker([backups] { return backups->createBackup(); });
    EXPECT_FALSE(plain.encrypted);
    EXPECT_EQ(QFileInfo(plain.path()).absolutePath(),
        QFileInfo(QDir(shell.folder()).filePath(QStringLiteral("backups"))).absoluteFilePath());
    EXPECT_EQ(plain.manifest.appVersion, AppServices::appVersion());
    // Counted before the second backup is made, so exactly one row is expected.
    EXPECT_EQ(countOf(shell,
                  QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = "
                                 "'backup_created' AND actor_name = 'Chủ quán'")),
        1);

    // Keys set up by another key store of the same context (at a low count) encrypt the next
    // backup of the graph's service.
    shell.onWorker([ctx = shell.services().stores()->context()] {
        BackupKeyRepository(ctx, 1000).setup(QStringLiteral("mật khẩu sao lưu 1"));
    });
    EXPECT_TRUE(shell.onWorker(
        [keys = shell.services().stores()->backupKeys()] { return keys->isConfigured(); }));
    // The service that made the plain backup now encrypts, which shows that it looks up the keys
    // for each backup and not once when it is built.
    EXPECT_TRUE(shell.onWorker([backups] { return backups->createBackup(); }).encrypted);
}

} // namespace

TEST(AppServices, ALongStartUpErrorIsShownWholeBelowTheHeadline)
{
    // A deep data path makes the detail wrap over several lines.
    ShellFixture shell(QStringLiteral("du-lieu-cua-cua-hang-o-mot-thu-muc-rat-sau-tren-o-dia-"
                                      "ngoai-cua-may-tinh-quay-thu-ngan-so-mot"));
    {
        QFile blocker(shell.folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    SplashPage splash(shell.services());
    // The width decides where the detail wraps, so it is fixed before the text arrives.
    splash.resize(1024, 600);
    splash.show();
    shell.services().start();
    ASSERT_TRUE(waitFor([&] { return splash.showsFailure(); }));
    QCoreApplication::processEvents();

    auto *headline = splash.findChild<QLabel *>(QStringLiteral("splashHeadline"));
    auto *error = splash.findChild<QLabel *>(QStringLiteral("splashError"));
    ASSERT_NE(headline, nullptr);
    ASSERT_NE(error, nullptr);
    // The last part of the path is the long folder name, so the detail must name the folder in
    // full.
    EXPECT_TRUE(error->text().contains(shell.folder().section(u'/', -1)));
    // Both boxes are mapped to the splash page, since positions relative to different parents
    // could not be compared.
    const QRect headlineBox(headline->mapTo(&splash, QPoint()), headline->size());
    const QRect errorBox(error->mapTo(&splash, QPoint()), error->size());
    EXPECT_FALSE(headlineBox.intersects(errorBox));
    // heightForWidth() is the height the wrapped text needs at the present width; a lower label
    // would cut lines off.
    EXPECT_GE(error->height(), error->heightForWidth(error->width()));
    // More than two line heights means at least three lines. Without this, a short text could pass
    // the checks above and prove nothing about wrapping.
    EXPECT_GT(error->height(), 2 * error->fontMetrics().height()) << "the detail wraps";
}

TEST(AppServices, AnAutomaticBackupTurnsOverdueOnTimeWithNothingWritten)
{
    FakeClock clock;
    ManualTimers timers;
    // With a clock and timers of its own the test passes through hours without waiting for them;
    // nothing fires until fire() is called.
    ShellFixture shell({}, clock.clock(), timers.factory());
    shell.startReady();
    AppServices &services = shell.services();
    QSignalSpy changed(&services, &AppServices::autoBackupChanged);
    // Switched on, the last success 47 hours ago; the drive then stays unplugged.
    AppDatabase &db = *services.database();
    // 47 hours ago leaves one hour up to the 48-hour mark, which is the 3600 * 1000 ms expected
    // below.
    const QDateTime lastOk = clock.now().addSecs(-47 * 3600);
    shell.onWorker([&db, lastOk] {
        auto_backup::putState(db, {{QStringLiteral("ab_enabled"), QStringLiteral("1")},
                                      {QStringLiteral("ab_last_ok"), autoBackupTimeText(lastOk)}});
    });
    // The state was written straight into the database, so the signal is sent by hand to have the
    // services read it.
    emit services.autoBackup()->changed();
    ASSERT_TRUE(waitFor([&] { return services.autoBackupState().enabled; }));
    EXPECT_FALSE(services.autoBackupStatus().needsAttention);

    // The wait is at most an hour: aimed again then, at the moment 48 hours have passed.
    auto pending = timers.pending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->ms, 3600 * 1000);
    clock.advanceSeconds(3600);
    // Cleared just before firing, so a count above zero can only come after this step. The status
    // stays the same here, so the signal is the one thing to wait for.
    changed.clear();
    timers.fire(pending);
    ASSERT_TRUE(waitFor([&] { return changed.count() > 0; }));
    // Exactly 48 hours have passed now, and that is not overdue yet.
    EXPECT_FALSE(services.autoBackupStatus().needsAttention);
    pending = timers.pending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->ms, 1000); // more than 48 hours counts from the next whole second

    clock.advanceSeconds(1);
    changed.clear();
    timers.fire(pending);
    ASSERT_TRUE(waitFor([&] { return changed.count() > 0; }));
    // 48 hours and one second after the last success.
    EXPECT_TRUE(services.autoBackupStatus().needsAttention);
    // Once overdue, passing time changes nothing more, so no timer may be left waiting.
    EXPECT_EQ(timers.waiting(), 0);

    // A success read later aims at 48 hours after it.
    shell.onWorker([&db, now = clock.now()] {
        auto_backup::putState(db, {{QStringLiteral("ab_last_ok"), autoBackupTimeText(now)}});
    });
    emit services.autoBackup()->changed();
    ASSERT_TRUE(waitFor([&] { return !services.autoBackupStatus().needsAttention; }));
    ASSERT_TRUE(timers.pending());
    // The mark is 48 hours away, or 172,800,000 ms, but the wait is cut to one hour.
    EXPECT_EQ(timers.pending()->ms, 3600 * 1000);
    // One timer only: reading the state again must not pile up waits.
    EXPECT_EQ(timers.waiting(), 1);
}

// How work on a background thread ends when the program closes while it runs: the work
// stops when asked (stoppedWhenAsked), went on to its end or refused what it read whole
// (ranToTheEnd: `Refused` is thrown then), or failed otherwise. `workOf` makes the work from
// the program's services before it starts.
enum class Ending { none, stoppedWhenAsked, ranToTheEnd, otherFailure };

using BackgroundWork = std::function<void(const Cancellation &closing)>;

// `Refused` is the exception the work throws after reading its input to the end, so each caller
// names the one that fits its reader.
template<class Refused>
Ending endingWhenTheProgramClosesDuring(const std::function<BackgroundWork(ShellFixture &)> &workOf)
{
    auto shell = std::make_unique<ShellFixture>();
    shell->startReady();
    // Made on the test's thread while the services are alive; whatever the work needs from them
    // must be held by the work itself.
    const BackgroundWork work = workOf(*shell);
    QWidget screen;
    // The job's own: a test that stops waiting for it never leaves it a semaphore that is gone.
    auto started = std::make_shared<QSemaphore>();
    // Written by the job's thread and read by the test's, hence atomic.
    std::atomic<Ending> ending {Ending::none};
    const Jobs jobs = shell->services().jobs();
    // The job borrows `work` and `ending` from this function. That holds because the services are
    // destroyed, and the job has ended, before the function returns.
    jobs.background(
        &screen,
        [&, started, closing = jobs.closing()] {
            started->release();
            try {
                work(closing);
                ending = Ending::ranToTheEnd;
            } catch (const WorkCancelled &) {
                // Caught ahead of `Refused`, so that a stop is counted as a stop even if the
                // refusal type were a wider one.
                ending = Ending::stoppedWhenAsked;
            } catch (const Refused &) {
                ending = Ending::ranToTheEnd;
            } catch (...) {
                ending = Ending::otherFailure;
            }
        },
        [] {}, [](std::exception_ptr) {});
    // A job that never starts ends the test as a failure (its ending stays none), never hangs it.
    EXPECT_TRUE(started->tryAcquire(1, 60'000)) << "the work never started";
    shell.reset(); // what closing the window does last: the work ends before the services do
    // Final by now: the job ended during the reset, or never started and left none.
    return ending;
}

TEST(AppServicesClosing, LongBackgroundWorkIsAskedToStopRatherThanWaitedFor)
{
    // A workbook whose sheets all point at one part of white space, read under limits raised so
    // far that, left alone, the read would go on for a long while.
    QByteArray sheets;
    QByteArray rels;
    // Each sheet has its own relationship, but all 200 lead to the same part. At 8 MiB of spaces
    // each, a full read would inflate about 1.6 GiB from a small file.
    for (int i = 0; i < 200; ++i) {
        sheets += "<sheet r:id=\"r" + QByteArray::number(i) + "\"/>";
        rels += "<Relationship Id=\"r" + QByteArray::number(i) + "\" Target=\"worksheets/s.xml\"/>";
    }
    const QByteArray workbook = zipParts({
        {QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns:r=\"urn:r\"><sheets>" + sheets + "</sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships>" + rels + "</Relationships>"},
        {QStringLiteral("xl/worksheets/s.xml"),
            "<worksheet><sheetData>" + QByteArray(8 << 20, ' ') + "</sheetData></worksheet>"},
    });
    XlsxLimits generous;
    // Widened before the shift, because 1 << 40 does not fit an int. The limit of 1 TiB lies far
    // above the 1.6 GiB, so it can't end the read early.
    generous.inflatedBytes = qint64(1) << 40;

    EXPECT_EQ(endingWhenTheProgramClosesDuring<MenuImportException>([&](ShellFixture &) {
        // The work refers to `workbook` and `generous` in the test body, which outlive the
        // closing.
        return [&](const Cancellation &closing) {
            parseMenuWorkbook(workbook, LabelSet::cafe(), generous, closing);
        };
    }),
        Ending::stoppedWhenAsked);
}

TEST(AppServicesClosing, ABackupBeingCheckedIsAskedToStopRatherThanWaitedFor)
{
    // A file whose data is a gigabyte of white space inside its tables: checked to the end,
    // it keeps the checking thread busy for seconds, as a backup of gigabytes does.
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("lon.korvane"));
    crafted_backup::write(file, files.filePath(QStringLiteral("lon.deflate")),
        [](const crafted_backup::Put &put) {
            put("{\"tables\":{");
            const QByteArray spaces(8 << 20, ' ');
            // One 8 MiB block written 128 times makes the gigabyte without ever holding it in
            // memory here.
            for (int i = 0; i < 128; ++i)
                put(spaces);
            put("}}");
        });

    EXPECT_EQ(endingWhenTheProgramClosesDuring<BackupException>([&](ShellFixture &shell) {
        // Fetched before the work starts and shared with it, so the service stays alive while the
        // program closes around it.
        const std::shared_ptr<BackupService> backups = shell.services().stores()->backups();
        // An ASSERT can't be used in a function that returns a value. A missing service is
        // reported here, and the work then throws, which counts as otherFailure and not as a stop.
        EXPECT_NE(backups, nullptr);
        return [backups, &file](const Cancellation &closing) {
            if (!backups)
                throw std::logic_error("no backup store");
            backups->inspect(BackupContent::borrowed(file), closing);
        };
    }),
        Ending::stoppedWhenAsked);
}
