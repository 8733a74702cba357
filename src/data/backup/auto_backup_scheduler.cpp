/*
 * Decides when the automatic backup runs; AutoBackupService does the work and keeps the state. A
 * change to a watched table marks the data dirty and arms a timer, whose end calls run(); a failed
 * run sets the same timer for a retry. start() also runs at once when an earlier change or a whole
 * day is outstanding, and flushOnExit() makes a last run with a time limit. Answers may arrive
 * late, so the callbacks of the regular runs check that the scheduler still exists and is not
 * disposed.
 */
#include "data/backup/auto_backup_scheduler.h"

#include "data/backup/auto_backup_service.h"
#include "data/backup/backup_tables.h"
#include "data/db/app_database.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 kDueSeconds = 86400;
constexpr int kRetryBaseMinutes = 10;
constexpr int kRetryMaxMinutes = 60;
constexpr int kRetryMaxStep = 3;

// Owns its QTimer, so destroying the object stops the timer just as cancel() does.
class QtOneShot : public OneShotTimer
{
public:
    QtOneShot(qint64 ms, std::function<void()> fire)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
        timer_.start(std::chrono::milliseconds(ms));
    }
    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

TimerFactory qtTimerFactory()
{
    return [](qint64 ms, std::function<void()> fire) -> std::unique_ptr<OneShotTimer> {
        return std::make_unique<QtOneShot>(ms, std::move(fire));
    };
}

bool AutoBackupScheduler::isWatchedTable(const QString &table)
{
    // The audit log is left out: the automatic backup writes its own failures there, so
    // watching it would let a failed run re-arm itself in place of its growing pauses.
    // Every change a person makes to the shop's data reaches one of the other tables.
    return restoredTableNames().contains(table);
}

AutoBackupScheduler::AutoBackupScheduler(
    AutoBackupService &service, AppDatabase &db, Clock clock, TimerFactory timers, QObject *parent)
    : QObject(parent)
    , service_(service)
    , db_(db)
    , clock_(std::move(clock))
    , timers_(timers ? std::move(timers) : qtTimerFactory())
{
}

AutoBackupScheduler::~AutoBackupScheduler()
{
    dispose();
}

void AutoBackupScheduler::start()
{
    // Subscribed before the state is read, so a change that arrives during the read is not missed.
    subscription_ = connect(&db_, &AppDatabase::tablesUpdated, this, &AutoBackupScheduler::onUpdates);
    const QPointer<AutoBackupScheduler> self(this);
    service_.read(
        [self](const AutoBackupState &state) {
            if (!self || self->disposed_ || !state.enabled)
                return;
            // A last success 25 hours ago is 90000 seconds, above 86400, and so due; exactly 24
            // hours is not. Without any success a backup is due at once.
            const bool due = !state.lastOk || state.lastOk->secsTo(self->clock_()) > kDueSeconds;
            if (state.dirty || due)
                self->run();
        },
        [](std::exception_ptr) {});
}

void AutoBackupScheduler::onUpdates(const TableUpdates &updates)
{
    if (disposed_)
        return;
    const bool watched = std::any_of(updates.cbegin(), updates.cend(),
        [](const TableUpdate &update) { return isWatchedTable(update.table); });
    if (!watched)
        return;
    const QPointer<AutoBackupScheduler> self(this);
    service_.markDirty(
        [self](bool marked) {
            if (marked && self && !self->disposed_)
                self->arm();
        },
        [](std::exception_ptr) {});
}

// Each change restarts the quiet period, but never beyond kMaxWaitSeconds from the first one, so
// steady work cannot put the backup off forever. Sixty seconds after the first change, `left` is
// kMaxWaitSeconds - 60; the delay is that or kDebounceSeconds, whichever is smaller, and 0 once
// the limit has passed.
void AutoBackupScheduler::arm()
{
    const QDateTime now = clock_();
    if (!firstChange_)
        firstChange_ = now;
    const qint64 left = kMaxWaitSeconds - firstChange_->secsTo(now);
    const qint64 delay = std::clamp(left, qint64(0), kDebounceSeconds);
    setTimer(delay * 1000);
}

// One timer serves both the wait after a change and the pause before a retry, so a new change
// during a pause replaces the retry.
void AutoBackupScheduler::setTimer(qint64 ms)
{
    if (timer_)
        timer_->cancel();
    const QPointer<AutoBackupScheduler> self(this);
    timer_ = timers_(ms, [self] {
        if (self)
            self->run();
    });
}

void AutoBackupScheduler::run()
{
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    // Changes from here on belong to the next backup and start a new maximum wait.
    firstChange_.reset();
    const QPointer<AutoBackupScheduler> self(this);
    service_.runOnce(
        [self](const AutoBackupResult &result) {
            if (!self || self->disposed_)
                return;
            if (result.ok || result.skipped) {
                self->failures_ = 0;
            } else {
                // Pauses grow as 10, 20 and 40 minutes; the fourth would be 10 << 3 = 80 and is
                // cut to 60. The capped step keeps the shift from overflowing after many failures.
                // A success or a skipped run starts again at 10.
                const int step = std::min(self->failures_, kRetryMaxStep);
                const int minutes = std::min(kRetryBaseMinutes << step, kRetryMaxMinutes);
                ++self->failures_;
                self->setTimer(qint64(minutes) * 60 * 1000);
            }
            emit self->runFinished(result);
        },
        [](std::exception_ptr) {});
}

void AutoBackupScheduler::flushOnExit(std::function<void(AutoBackupResult)> onDone)
{
    // A pending timer would otherwise start a second run beside the exit run.
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    // Whichever answer comes first ends the wait; the other is dropped.
    auto answer = std::make_shared<std::function<void(AutoBackupResult)>>(std::move(onDone));
    auto finish = [answer](const AutoBackupResult &result) {
        if (!*answer)
            return;
        // Emptied before the call, so an answer that arrives during or after `done` finds nothing
        // to call.
        const auto done = std::move(*answer);
        *answer = nullptr;
        done(result);
    };
    // The holder exists before its timer, so both the read callback that fills it and the run
    // callback that cancels it share the same one.
    auto deadline = std::make_shared<std::unique_ptr<OneShotTimer>>();
    service_.read(
        [this, finish, deadline](const AutoBackupState &state) {
            // With backups off or nothing changed, the close gets a skipped result at once and no
            // time limit is set.
            if (!state.enabled || !state.dirty) {
                AutoBackupResult nothingToBackUp;
                nothingToBackUp.skipped = true;
                finish(nothingToBackUp);
                return;
            }
            *deadline = timers_(kExitWaitMs, [finish] {
                finish(AutoBackupResult::failed(QStringLiteral("Hết thời gian chờ khi đóng ứng dụng.")));
            });
            service_.runOnce(
                [finish, deadline](const AutoBackupResult &result) {
                    if (*deadline)
                        (*deadline)->cancel();
                    finish(result);
                },
                [finish](std::exception_ptr error) {
                    finish(AutoBackupResult::failed(AutoBackupService::failureMessage(error)));
                });
        },
        [finish](std::exception_ptr error) {
            finish(AutoBackupResult::failed(AutoBackupService::failureMessage(error)));
        });
}

void AutoBackupScheduler::dispose()
{
    // The flag makes late answers from the service drop out. The destructor calls this again after
    // an explicit dispose(), so each step has to bear repeating.
    disposed_ = true;
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    disconnect(subscription_);
}
