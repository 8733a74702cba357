#include "ui/press_guard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace {

bool isPointerEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

} // namespace

PressGuard::PressGuard(QObject *parent)
    : QObject(parent)
{ }

bool PressGuard::opensOverScreens(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Dialog || type == Qt::Popup || type == Qt::Sheet || widget->isModal();
}

void PressGuard::install(QApplication &app)
{
    static QPointer<PressGuard> guard;
    if (guard)
        return;
    guard = new PressGuard(&app);
    app.installEventFilter(guard);
}

bool PressGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide) {
        noteWindowChange(watched);
        return false;
    }
    // Each input event comes to the window first, and from there to the widget under the
    // pointer: judged once, at the window.
    if (!isPointerEvent(type) || !watched->isWindowType())
        return false;
    return swallows(static_cast<QWindow *>(watched), event);
}

void PressGuard::noteWindowChange(QObject *watched)
{
    if (!watched->isWidgetType())
        return;
    if (opensOverScreens(static_cast<const QWidget *>(watched)))
        ++windowChanges_;
}

bool PressGuard::swallows(QWindow *window, QEvent *event)
{
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        dropping_ = swallowsPress(window, mouse->timestamp());
        return dropping_;
    case QEvent::MouseButtonDblClick:
        return dropping_;
    case QEvent::MouseMove:
        return dropping_ && mouse->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease:
        if (dropping_) {
            dropping_ = mouse->buttons() != Qt::NoButton;
            return true;
        }
        // A press that began before a window opened or closed, let go over another window.
        return pressedBefore_ && changesAtPress_ != windowChanges_ && window != pressWindow_;
    default:
        return false;
    }
}

bool PressGuard::swallowsPress(QWindow *window, ulong timestamp)
{
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool quick = pressedBefore_ && timestamp >= lastPressTime_
        && timestamp - lastPressTime_ <= interval;
    lastPressTime_ = timestamp;
    if (quick && changesAtPress_ != windowChanges_)
        return true;
    pressedBefore_ = true;
    changesAtPress_ = windowChanges_;
    pressWindow_ = window;
    return false;
}
