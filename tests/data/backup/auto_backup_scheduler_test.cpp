/*
 * Checks when the scheduler starts a backup: after table changes, at start-up, after failures and
 * when the application exits. Time is in the test's hands: the clock is set by hand and
 * ManualTimers holds an armed timer until the test fires it, so delays of minutes are read from
 * `ms` and not waited for. The backups still run and answer later, so the tests wait for a
 * callback or for the runFinished signal. Most tests switch backups on, make the scheduler, start
 * it and then report changes through change().
 */
#include "auto_backup_fixture.h"

#include "data/backup/auto_backup_scheduler.h"
#include "data/backup/auto_backup_service.h"
#include "data/backup/backup_tables.h"
#include "data/db/app_database.h"
#include "support/job_gate.h"
#include "support/manual_timers.h"


#include <atomic>
#include <thread>

class AutoBackupSchedulerTest : public AutoBackupTest
{
protected:
    ManualTimers timers;
    QObject context;
    // Declared after `timers`, so it is destroyed before the timers it uses; the service and the
    // clock belong to the base classes and outlive it as well.
    std::unique_ptr<AutoBackupScheduler> scheduler;

    void makeScheduler()
    {
        scheduler = std::make_unique<AutoBackupScheduler>(*autoBackup, db.db(), clock.clock(), timers.factory());
    }
    // Enabling makes a first backup at once, so a test goes on with one file in the folder and no
    // dirty mark.
    void switchOn()
    {
        encrypt();
        ASSERT_EQ(enable(usb.path()), QString());
    }
    // Reports a write of `table` and waits until the scheduler has dealt with it. The notice
    // reaches the scheduler at once; what it asks of the database answers before a job posted
    // after it, so that job's answer is the moment the scheduler is done, however busy the
    // machine is.
    void change(const char *table)
    {
        db->markTablesUpdated({vn(table)});
        bool settled = false;
        db->run([] { }, &context, [&] { settled = true; }, [&](std::exception_ptr) { settled = true; });
        ASSERT_TRUE(waitFor([&] { return settled; }));
        QCoreApplication::processEvents();
    }
    // The runs the scheduler finished, collected from its signal.
    struct Runs
    {
        QList<AutoBackupResult> results;
        qsizetype count() const { return results.size(); }
    };
    std::unique_ptr<Runs> watchRuns()
    {
        // On the heap because the slot keeps a raw pointer to it, which stays valid when the
        // unique_ptr is handed to the caller.
        auto runs = std::make_unique<Runs>();
        QObject::connect(scheduler.get(), &AutoBackupScheduler::runFinished,
            [list = runs.get()](const AutoBackupResult &r) { list->results.append(r); });
        return runs;
    }
    // `count` is the total since watchRuns(), so a test that awaits several runs passes a growing
    // number. The answer is the latest run, not the one at that position.
    AutoBackupResult awaitRun(const std::unique_ptr<Runs> &runs, int count = 1)
    {
        EXPECT_TRUE(waitFor([&] { return runs->count() >= count; }));
        return runs->results.isEmpty() ? AutoBackupResult {} : runs->results.last();
    }
};

TEST_F(AutoBackupSchedulerTest, OnlyTablesThatNeverTravelOrTheAuditLogLeaveItUnarmed)
{
    switchOn();
    makeScheduler();
    scheduler->start();
    for (const char *table : {"staff_users", "audit_log", "security_secrets"})
        change(table);
    EXPECT_EQ(timers.pending(), nullptr);
    EXPECT_EQ(key("ab_dirty"), std::nullopt);
    // The same scheduler does react to an ordinary table, so the silence above does not come from
    // one that hears nothing.
    change("orders");
    ASSERT_NE(timers.pending(), nullptr);
    EXPECT_EQ(timers.pending()->ms, 900 * 1000);
    EXPECT_EQ(key("ab_dirty"), vn("1"));
}

// A day in the back office (goods received, a count, the money book, a shift) is backed up
// like a day of sales, and so is every other table a backup restores.
TEST_F(AutoBackupSchedulerTest, EveryTableABackupRestoresArmsIt)
{
    // The tables listed by hand are checked even if restoredTableNames() should lose one; the loop
    // adds the others without repeating any.
    QStringList tables {vn("stock_movements"), vn("stock_counts"), vn("stock_count_lines"),
        vn("money_entries"), vn("money_categories"), vn("money_attachments"), vn("shifts"),
        vn("ingredients"), vn("ingredient_packs"), vn("recipe_lines"), vn("kitchen_cancels")};
    for (const QString &table : restoredTableNames())
        if (!tables.contains(table))
            tables.append(table);
    switchOn();
    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        makeScheduler();
        scheduler->start();
        change(table.toUtf8().constData());
        ASSERT_NE(timers.pending(), nullptr);
        EXPECT_EQ(key("ab_dirty"), vn("1"));
        // Puts the starting state back for the next table. With the mark left in place, the next
        // check of ab_dirty could pass on this table's change.
        scheduler.reset();
        auto_backup::putState(db.db(), {{vn("ab_dirty"), std::nullopt}});
        bool reread = false; // the service forgets that it marked the data
        autoBackup->read([&](const AutoBackupState &) { reread = true; }, {});
        ASSERT_TRUE(waitFor([&] { return reread; }));
    }
}

TEST_F(AutoBackupSchedulerTest, DelayIsFifteenMinutesAfterTheLastChangeAtMostAnHourAfterTheFirst)
{
    switchOn();
    makeScheduler();
    scheduler->start();
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    change("orders");
    EXPECT_EQ(timers.pending()->ms, 900 * 1000); // 10:15
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 10)));
    change("order_items");
    EXPECT_EQ(timers.pending()->ms, 900 * 1000); // 10:25
    // The second change moved the waiting timer and did not add another.
    EXPECT_EQ(timers.waiting(), 1);
    // A change every five minutes: the run comes at 11:00.
    for (int minute = 15; minute <= 55; minute += 5) {
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, minute)));
        change("products");
        // The delay is the shorter of 15 minutes and the time left until an hour after the first
        // change. Up to 10:45 that is 900 s, at 10:50 it is 600 s and at 10:55 it is 300 s.
        const qint64 untilEleven = QDateTime(QDate(2026, 12, 14), QTime(11, 0)).toSecsSinceEpoch()
            - clock.now().toSecsSinceEpoch();
        EXPECT_EQ(timers.pending()->ms, std::min<qint64>(900, untilEleven) * 1000) << minute;
    }
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(11, 5)));
    change("products");
    EXPECT_EQ(timers.pending()->ms, 0); // already past the hour

    const auto runs = watchRuns();
    // Moving the clock fires nothing by itself; the test has to fire the timer.
    timers.fire(timers.pending());
    EXPECT_TRUE(awaitRun(runs).ok);
    // The next change after the run starts a new hour.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(11, 30)));
    change("orders");
    // Measured from 10:00 the hour would be long over and the delay 0, so 15 minutes shows that
    // the run cleared the time of the first change.
    EXPECT_EQ(timers.pending()->ms, 900 * 1000);
}

TEST_F(AutoBackupSchedulerTest, StartUpRunsWhenDirtyOrDue)
{
    switchOn();
    struct Case
    {
        const char *what;
        std::optional<qint64> lastOkHoursAgo;
        bool dirty;
        bool runs;
    };
    // The limit lies at a day, with one case on each side of it. The dirty case has a success only
    // an hour old, so nothing but the mark can cause its run.
    const Case cases[] = {
        {"23 hours ago", 23, false, false},
        {"25 hours ago", 25, false, true},
        {"never", std::nullopt, false, true},
        {"dirty", 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clock.advanceSeconds(3600);
        auto_backup::putState(db.db(),
            {{vn("ab_last_ok"),
                 c.lastOkHoursAgo ? std::optional(autoBackupTimeText(clock.now().addSecs(-3600 * *c.lastOkHoursAgo)))
                                  : std::nullopt},
                {vn("ab_dirty"), c.dirty ? std::optional(vn("1")) : std::nullopt}});
        // A new service, so that nothing the previous one remembers hides the state just written.
        autoBackup = makeService();
        makeScheduler();
        // Connected before start(), so that a run begun at start-up cannot finish unnoticed.
        const auto runs = watchRuns();
        scheduler->start();
        if (c.runs) {
            EXPECT_TRUE(awaitRun(runs).ok);
        } else {
            // The condition is never true, so this waits out the full limit and gives an unwanted
            // run time to appear.
            waitFor([] { return false; }, 300);
            EXPECT_EQ(runs->count(), 0);
        }
    }
}

TEST_F(AutoBackupSchedulerTest, FailuresRetryAfterGrowingPausesUntilASuccess)
{
    switchOn();
    makeScheduler();
    scheduler->start();
    const QString good = usb.path();
    // Points the stored folder at a path that does not exist below the drive, so each run fails as
    // if the drive had been pulled out. It is written straight to the state, not through enable().
    auto_backup::putState(db.db(), {{vn("ab_folder"), usb.filePath(vn("rút ra"))}});
    change("orders");
    const auto runs = watchRuns();
    // The pause doubles from 10 minutes and is capped at an hour: 10, 20, 40, then 60 where
    // doubling would give 80.
    const qint64 expectedMinutes[] = {10, 20, 40, 60, 60, 60};
    int count = 0;
    for (qint64 minutes : expectedMinutes) {
        timers.fire(timers.pending());
        EXPECT_FALSE(awaitRun(runs, ++count).ok);
        ASSERT_NE(timers.pending(), nullptr);
        EXPECT_EQ(timers.pending()->ms, minutes * 60 * 1000);
    }
    auto_backup::putState(db.db(), {{vn("ab_folder"), good}});
    clock.advanceSeconds(5);
    timers.fire(timers.pending());
    EXPECT_TRUE(awaitRun(runs, ++count).ok);
    // A success clears the failure count and, with no change waiting, leaves no timer armed.
    EXPECT_EQ(scheduler->consecutiveFailures(), 0);
    EXPECT_EQ(timers.pending(), nullptr);
    // The next failure starts again at ten minutes.
    auto_backup::putState(db.db(), {{vn("ab_folder"), usb.filePath(vn("rút ra"))}});
    change("orders");
    timers.fire(timers.pending());
    EXPECT_FALSE(awaitRun(runs, ++count).ok);
    EXPECT_EQ(timers.pending()->ms, 10 * 60 * 1000);
}

TEST_F(AutoBackupSchedulerTest, ExitRunsOnlyWhenOnAndDirty)
{
    makeScheduler();
    std::optional<AutoBackupResult> answer;
    // Three exits in turn: backups off, then on with nothing changed, then on with a dirty mark.
    // The first two must still answer, as skipped, or the application would wait for a reply.
    scheduler->flushOnExit([&](const AutoBackupResult &r) { answer = r; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->skipped);

    switchOn();
    answer.reset();
    scheduler->flushOnExit([&](const AutoBackupResult &r) { answer = r; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->skipped);
    // The one file is the backup made by enabling; the skipped exit added none.
    EXPECT_EQ(usbFiles().size(), 1);

    ASSERT_TRUE(markDirty());
    clock.advanceSeconds(5);
    answer.reset();
    scheduler->flushOnExit([&](const AutoBackupResult &r) { answer = r; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(usbFiles().size(), 2);
}

TEST_F(AutoBackupSchedulerTest, AHangingDestinationLetsTheApplicationGoAfterTheLimit)
{
    switchOn();
    // The run shares the gate, which opens when the test ends: its lane is never left waiting.
    const JobGate release;
    // The waiter is captured by value and copied into each destination, so the run does not depend
    // on this test's local variables.
    destinations = [wait = release.waiter()](const QString &folder) -> std::unique_ptr<BackupDestination> {
        struct Hanging : FolderDestination
        {
            std::function<void()> wait;
            Hanging(const QString &f, std::function<void()> w) : FolderDestination(f), wait(std::move(w)) {}
            void check() override
            {
                // Blocks the run inside the destination check until the gate opens, as a drive
                // that does not respond would.
                wait();
                FolderDestination::check();
            }
        };
        return std::make_unique<Hanging>(folder, wait);
    };
    ASSERT_TRUE(markDirty());
    makeScheduler();
    std::optional<AutoBackupResult> answer;
    scheduler->flushOnExit([&](const AutoBackupResult &r) { answer = r; });
    // The limit timer need not be armed by the time flushOnExit returns, so the test waits for it
    // to appear.
    ASSERT_TRUE(waitFor([&] { return timers.pending() != nullptr; }));
    EXPECT_EQ(timers.pending()->ms, 20000);
    EXPECT_FALSE(answer.has_value());
    timers.fire(timers.pending());
    // Checked without waiting: firing the timer gives the answer directly, while the run is still
    // held at the gate.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->message, vn("Hết thời gian chờ khi đóng ứng dụng."));
    // The run goes on and finishes by itself; the answer is not given twice.
    release.open();
    ASSERT_TRUE(waitFor([&] { return !autoBackup->isRunning(); }));
    EXPECT_EQ(answer->message, vn("Hết thời gian chờ khi đóng ứng dụng."));
}

TEST_F(AutoBackupSchedulerTest, AnExitDuringAScheduledRunIsRefusedAtOnce)
{
    switchOn();
    ASSERT_TRUE(markDirty());
    makeScheduler();
    std::optional<AutoBackupResult> scheduled;
    // Started on the service itself to keep it busy. The exit is then told so at once; it neither
    // joins this run nor queues behind it.
    autoBackup->runOnce([&](const AutoBackupResult &r) { scheduled = r; });
    std::optional<AutoBackupResult> answer;
    scheduler->flushOnExit([&](const AutoBackupResult &r) { answer = r; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->message, vn("Đang có một lần sao lưu chạy."));
    // The run writes to a local variable, so the test must not end before it has answered.
    ASSERT_TRUE(waitFor([&] { return scheduled.has_value(); }));
}

TEST_F(AutoBackupSchedulerTest, DisposedSchedulerArmsNothing)
{
    switchOn();
    makeScheduler();
    scheduler->start();
    scheduler->dispose();
    // The same change arms a timer in the first test, so the null below is the work of dispose().
    change("orders");
    EXPECT_EQ(timers.pending(), nullptr);
}
