#include "window_input.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

QPoint inWindow(const QWidget *widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

bool reaches(const QWidget *widget, QPoint local)
{
    const QWidget *top = widget->window();
    const QPoint at = inWindow(widget, local);
    if (!top->rect().contains(at))
        return false;
    const QWidget *hit = top->childAt(at);
    return hit == widget || (hit && widget->isAncestorOf(hit));
}

void clickAt(QWidget *widget, QPoint local)
{
    if (local.isNull())
        local = widget->rect().center();
    ASSERT_TRUE(reaches(widget, local))
        << widget->metaObject()->className() << " " << widget->objectName().toStdString()
        << " cannot be reached at " << local.x() << "," << local.y();
    // A tap of its own, by the events' clock, even when made from inside the handling of the
    // one before (in a dialog that tap opened): QTest moves its clock on only once that handling
    // has returned, and a press a millisecond after the release that opened a dialog is the
    // second tap of a double tap, which acts on nothing.
    QTest::lastMouseTimestamp += std::max(
        QTest::mouseDoubleClickInterval, QGuiApplication::styleHints()->mouseDoubleClickInterval());
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget, local));
}

void wheelAt(QWidget *widget, QPoint local, bool down, int eighths)
{
    QWidget *top = widget->window();
    const QPoint at = inWindow(widget, local);
    QWidget *hit = top->childAt(at);
    if (!hit)
        hit = top;
    // As the window system's wheel does: the first widget from the one under the pointer up to
    // its window that takes the focus by the wheel gets it (unless one on the way has it), then
    // the turn goes to the widget under the pointer and on to each parent until one takes it.
    for (QWidget *w = hit; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow() || w->hasFocus())
            break;
    }
    for (QWidget *w = hit; w; w = w->parentWidget()) {
        const QPointF there = w->mapFrom(top, at);
        QWheelEvent wheel(there, w->mapToGlobal(there), QPoint(), QPoint(0, down ? -eighths : eighths),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.setAccepted(true);
        QApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted() || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
}

namespace {

bool covers(const QWidget *window, QPoint global)
{
    return window && window->isVisible() && window->geometry().contains(global)
        && window->windowHandle();
}

// The window a pointer at `global` meets first: an open menu or picker, a modal dialog that
// covers the place, the window of `origin` (where the gesture began), else any other window
// there.
QWindow *windowAt(QPoint global, const QWidget *origin)
{
    for (QWidget *top : {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
        if (covers(top, global))
            return top->windowHandle();
    }
    if (origin && covers(origin->window(), global))
        return origin->window()->windowHandle();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (covers(top, global) && !top->isModal() && top->windowType() != Qt::Popup
            && top->windowType() != Qt::ToolTip)
            return top->windowHandle();
    }
    return nullptr;
}

// One tap at `global`, pressed at `pressedAt` on the events' clock, as the window system
// delivers it to the window found there.
void tapAtScreen(QPoint global, const QWidget *origin, int pressedAt)
{
    QWindow *target = windowAt(global, origin);
    if (!target)
        return;
    qt_handleMouseEvent(target, QPointF(target->mapFromGlobal(global)), QPointF(global),
        Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier, pressedAt);
    // The press may have closed the window it went to.
    target = windowAt(global, origin);
    if (!target)
        return;
    qt_handleMouseEvent(target, QPointF(target->mapFromGlobal(global)), QPointF(global),
        Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier, pressedAt + 60);
}

} // namespace

void doubleTapAt(QWidget *widget, QPoint local, std::function<void()> then)
{
    if (local.isNull())
        local = widget->rect().center();
    ASSERT_TRUE(reaches(widget, local))
        << widget->metaObject()->className() << " cannot be reached for a double tap";
    const QPointer<QWidget> origin = widget;
    const QPoint global = widget->mapToGlobal(local);
    // Past every event QTest made, and QTest's next ones past these.
    const int first = QTest::lastMouseTimestamp + 1000;
    QTest::lastMouseTimestamp = first + 1000;
    QTimer::singleShot(160, QCoreApplication::instance(), [global, origin, first, then] {
        tapAtScreen(global, origin, first + 160);
        if (then)
            then();
    });
    tapAtScreen(global, origin, first);
}
