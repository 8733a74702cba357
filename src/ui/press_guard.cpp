/*
 * Two event filters on the application work together here: one counts windows that open or close
 * over the screens, the other drops mouse presses that the count shows to be out of date.
 * PressGuard::eventFilter hands mouse events to swallows(), which asks swallowsPress() at each
 * press and keeps the verdict in dropping_ for the rest of that press. swallowsPress() compares
 * the count now with the count at the last press it let through.
 */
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

// Counts the dialogs, pickers and menus shown or hidden, on the application's way in.
class WindowChangeCount : public QObject
{
public:
    using QObject::QObject;

    quint64 changes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // isWidgetType() has to come before the cast, since the filter sees every object of the
        // application.
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide)
            && watched->isWidgetType()
            && PressGuard::opensOverScreens(static_cast<const QWidget *>(watched)))
            ++changes;
        return false;
    }
};

} // namespace

quint64 PressGuard::windowChanges()
{
    // The counter is a child of qApp and dies with it; the QPointer then reads null, and the next
    // call makes a new one.
    static QPointer<WindowChangeCount> count;
    if (!count) {
        count = new WindowChangeCount(qApp);
        qApp->installEventFilter(count);
    }
    return count->changes;
}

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
    windowChanges(); // counted from now on
}

bool PressGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Each input event comes to the window first, and from there to the widget under the
    // pointer: judged once, at the window.
    if (!isPointerEvent(type) || !watched->isWindowType())
        return false;
    return swallows(static_cast<QWindow *>(watched), event);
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
        // Moves with no button down pass even while dropping, so hovering goes on working.
        return dropping_ && mouse->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease:
        if (dropping_) {
            // With two buttons down, the first release still reports the other in buttons(), so
            // dropping lasts until the second comes up.
            dropping_ = mouse->buttons() != Qt::NoButton;
            return true;
        }
        // A press that began before a window opened or closed, let go over another window.
        return pressedBefore_ && changesAtPress_ != windowChanges() && window != pressWindow_;
    default:
        return false;
    }
}

bool PressGuard::swallowsPress(QWindow *window, ulong timestamp)
{
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool quick = pressedBefore_ && timestamp >= lastPressTime_
        && timestamp - lastPressTime_ <= interval;
    // Dropped presses move this time on but leave changesAtPress_ alone. With an interval of 400,
    // taps at 1000, 1300 and 1600 and a dialog opened after the first, the second and third are
    // both dropped.
    lastPressTime_ = timestamp;
    if (quick && changesAtPress_ != windowChanges())
        return true;
    pressedBefore_ = true;
    changesAtPress_ = windowChanges();
    pressWindow_ = window;
    return false;
}
