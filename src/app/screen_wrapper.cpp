#include "app/screen_wrapper.h"

#include "services/app_services.h"
#include "data/backup/auto_backup_scheduler.h"
#include "ui/notice_host.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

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

void AutoBackupHost::showEvent(QShowEvent *event)
{
    ScreenWrapper::showEvent(event);
    if (QWidget *top = window(); top != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        watchedWindow_->installEventFilter(this);
    }
}

bool AutoBackupHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != watchedWindow_ || event->type() != QEvent::Close || mayClose_)
        return ScreenWrapper::eventFilter(watched, event);
    AutoBackupScheduler *scheduler = services_.autoBackupScheduler();
    if (!scheduler)
        return ScreenWrapper::eventFilter(watched, event);
    event->ignore();
    if (flushing_)
        return true;
    flushing_ = true;
    showNotice(this, QStringLiteral("Đang sao lưu tự động trước khi đóng..."));
    const QPointer<AutoBackupHost> self(this);
    auto closeNow = [self] {
        if (!self || self->mayClose_)
            return;
        self->flushing_ = false;
        self->mayClose_ = true;
        if (self->watchedWindow_)
            self->watchedWindow_->close();
    };
    scheduler->flushOnExit([closeNow](const AutoBackupResult &) { closeNow(); });
    // Should the data be replaced meanwhile and the answer never come, the window still goes.
    QTimer::singleShot(AutoBackupScheduler::kExitWaitMs + 2000, this, closeNow);
    return true;
}
