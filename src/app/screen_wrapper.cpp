/*
 * Wraps the routed screens in layers that outlive navigation, and delays the window's close until
 * a last backup has ended. The close goes through none, running and ended: the first request
 * starts the run, endExitRun() calls the close again, and that second request passes and resets
 * the state.
 */
#include "app/screen_wrapper.h"

#include "services/app_services.h"
#include "data/backup/auto_backup_scheduler.h"
#include "ui/notice_host.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

ScreenWrapper::ScreenWrapper(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

AutoBackupHost::AutoBackupHost(AppServices &services, QWidget *child, QWidget *parent)
    : ScreenWrapper(child, parent)
    , services_(services)
{
}

bool AutoBackupHost::holdCloseForExitRun(std::function<void()> closeAgain)
{
    if (exit_ == Exit::ended) {
        // The close the ended run called for goes; the next close runs its own.
        exit_ = Exit::none;
        return false;
    }
    if (exit_ == Exit::running)
        return true;
    AutoBackupScheduler *scheduler = services_.autoBackupScheduler();
    if (!scheduler)
        return false;
    // State and callback are set before the flush starts, so an answer that comes at once still
    // finds a running exit.
    exit_ = Exit::running;
    closeAgain_ = std::move(closeAgain);
    const int run = ++exitRuns_;
    showNotice(this, QStringLiteral("Đang sao lưu tự động trước khi đóng..."));
    const QPointer<AutoBackupHost> self(this);
    scheduler->flushOnExit([self, run](const AutoBackupResult &) {
        if (self)
            self->endExitRun(run);
    });
    // Should the data be replaced meanwhile and the answer never come, the window still goes.
    QTimer::singleShot(AutoBackupScheduler::kExitWaitMs + 2000, this, [this, run] { endExitRun(run); });
    return true;
}

void AutoBackupHost::endExitRun(int run)
{
    // If run 1 has ended and run 2 is going, the late timer of run 1 fails here because 1 != 2.
    if (run != exitRuns_ || exit_ != Exit::running)
        return;
    // Set before the callback, which asks holdCloseForExitRun() again and must find `ended` to get
    // through.
    exit_ = Exit::ended;
    if (const std::function<void()> closeAgain = std::exchange(closeAgain_, nullptr))
        closeAgain();
}
