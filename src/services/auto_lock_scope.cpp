#include "services/auto_lock_scope.h"

#include "ui/modal_windows.h"

#include <QApplication>
#include <QInputEvent>
#include <QThread>

#include <climits>

namespace {

// Bounds the wait for closed dialogs to leave their event loops, in case one never does.
constexpr int kUnwindPasses = 100;

bool anyButtonDown(const QEvent *event)
{
    return static_cast<const QSinglePointEvent *>(event)->buttons() != Qt::NoButton;
}

} // namespace

AutoLockScope::AutoLockScope(
    std::function<bool()> isSignedIn, std::function<void()> lock, QObject *parent)
    : QObject(parent)
    , isSignedIn_(std::move(isSignedIn))
    , lock_(std::move(lock))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AutoLockScope::expire);
    qApp->installEventFilter(this);
}

AutoLockScope::~AutoLockScope()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void AutoLockScope::setMinutes(qint64 minutes)
{
    minutes_ = qMax<qint64>(minutes, 0);
    touch();
}

void AutoLockScope::sessionChanged()
{
    touch();
}

int AutoLockScope::intervalFor(qint64 minutes)
{
    constexpr qint64 msPerMinute = 60 * 1000;
    if (minutes <= 0)
        return 0;
    return minutes > INT_MAX / msPerMinute ? INT_MAX : int(minutes * msPerMinute);
}

bool AutoLockScope::isActivity(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    case QEvent::MouseMove:
    case QEvent::TabletMove:
        return anyButtonDown(event);
    default:
        return false;
    }
}

bool AutoLockScope::eventFilter(QObject *watched, QEvent *event)
{
    if (isActivity(event))
        touch();
    return QObject::eventFilter(watched, event);
}

void AutoLockScope::touch()
{
    timer_.stop();
    if (minutes_ <= 0 || !isSignedIn_())
        return;
    timer_.start(intervalFor(minutes_));
}

void AutoLockScope::expire()
{
    timer_.stop();
    const int unwound = QThread::currentThread()->loopLevel() - closeDialogsAndMenus();
    lockOnceUnwound(unwound, kUnwindPasses);
}

// A closed dialog's exec() returns only when control gets back to its loop. The screens under
// it may go away with the lock, so the lock waits until those loops have been left.
void AutoLockScope::lockOnceUnwound(int loopLevel, int passesLeft)
{
    if (QThread::currentThread()->loopLevel() > loopLevel && passesLeft > 0) {
        QTimer::singleShot(
            0, this, [this, loopLevel, passesLeft] { lockOnceUnwound(loopLevel, passesLeft - 1); });
        return;
    }
    if (isSignedIn_())
        lock_();
}
