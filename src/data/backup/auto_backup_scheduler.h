#pragma once

#include "data/backup/auto_backup_state.h"
#include "data/db/table_update.h"
#include "domain/clock.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

class AppDatabase;
class AutoBackupService;

// A timer that fires once unless cancelled first (or destroyed).
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    virtual void cancel() = 0;
};

// Makes a one-shot timer that calls `fire` after `ms` milliseconds, on the UI thread.
using TimerFactory = std::function<std::unique_ptr<OneShotTimer>(qint64 ms, std::function<void()> fire)>;
// The event loop's own timers.
TimerFactory qtTimerFactory();

// Decides when automatic backups run by themselves: at start-up when one is due, 15 minutes
// after the last change of any of the shop's data a backup holds (but never
// more than an hour after the first change no run has covered), again after failures with
// growing pauses (10, 20, 40, then every 60 minutes), and once more when the application
// closes. Lives on the UI thread; a LAN client has none (its data is the host's).
class AutoBackupScheduler : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDebounceSeconds = 900;
    static constexpr qint64 kMaxWaitSeconds = 3600;
    static constexpr qint64 kExitWaitMs = 20000;

    // The tables whose changes call for a backup: every table a backup restores. Staff
    // accounts and secrets never travel in a backup, and the audit log is not watched.
    static bool isWatchedTable(const QString &table);

    AutoBackupScheduler(AutoBackupService &service, AppDatabase &db, Clock clock = systemClock,
        TimerFactory timers = {}, QObject *parent = nullptr);
    ~AutoBackupScheduler() override;

    // Starts watching the data and starts a run when automatic backup is on and the data
    // changed since the last success, or the last success is missing or more than a day old.
    void start();

    // The exit run: only when automatic backup is on and the data changed; `onDone` comes
    // after the run or after 20 seconds ("Hết thời gian chờ khi đóng ứng dụng."), whichever
    // is first, and always comes (also when reading the state failed). The run is not
    // cancelled by the time limit.
    void flushOnExit(std::function<void(AutoBackupResult)> onDone);

    // Stops watching and cancels the pending timer; a run in progress finishes but arms
    // no retry.
    void dispose();

    // Whether a timer is pending, and after how many milliseconds it was set to fire (tests).
    bool isArmed() const { return timer_ != nullptr; }
    int consecutiveFailures() const { return failures_; }

signals:
    // A scheduled run ended (tests and status watchers).
    void runFinished(const AutoBackupResult &result);

private:
    void onUpdates(const TableUpdates &updates);
    void arm();
    void run();
    void setTimer(qint64 ms);

    AutoBackupService &service_;
    AppDatabase &db_;
    Clock clock_;
    TimerFactory timers_;
    QMetaObject::Connection subscription_;
    std::unique_ptr<OneShotTimer> timer_;
    std::optional<QDateTime> firstChange_;
    int failures_ = 0;
    bool disposed_ = false;
};
