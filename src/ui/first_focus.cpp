#include "ui/first_focus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// The first control of `area`'s window that Tab reaches inside `area`, in the focus chain's
// order.
QWidget *firstTabStopIn(QWidget *area)
{
    if (!area)
        return nullptr;
    for (QWidget *widget = area->nextInFocusChain(); widget && widget != area;
         widget = widget->nextInFocusChain()) {
        if (area->isAncestorOf(widget) && takesTabFocus(widget))
            return widget;
    }
    return nullptr;
}

} // namespace

bool takesTabFocus(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

void setTabChain(const QList<QWidget *> &widgets)
{
    QWidget *before = nullptr;
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        if (before)
            QWidget::setTabOrder(before, widget);
        before = widget;
    }
}

FirstFocus::FirstFocus(QWidget *screen, std::function<QWidget *()> area)
    : QObject(screen)
    , screen_(screen)
    , area_(std::move(area))
{
    connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget *, QWidget *now) { noteFocus(now); });
}

void FirstFocus::setControl(QWidget *control)
{
    named_ = control;
    if (!screen_->isVisible())
        return;
    // Moved only while the focus is still where this put it (or nowhere, its holder deleted).
    const QWidget *focus = screen_->window()->focusWidget();
    if ((waiting_ || focus == given_.data()) && give())
        setWaiting(false);
}

void FirstFocus::screenShown()
{
    if (takesTabFocus(last_)) {
        last_->setFocus(Qt::OtherFocusReason);
        given_ = last_;
        setWaiting(false);
        return;
    }
    setWaiting(!give());
}

QWidget *FirstFocus::choice() const
{
    // A named control that is still to appear is waited for, not replaced.
    if (named_)
        return takesTabFocus(named_) ? named_.data() : nullptr;
    return firstTabStopIn(area_());
}

bool FirstFocus::give()
{
    QWidget *control = choice();
    if (!control)
        return false;
    control->setFocus(Qt::OtherFocusReason);
    given_ = control;
    return true;
}

void FirstFocus::setWaiting(bool waiting)
{
    if (waiting == waiting_)
        return;
    waiting_ = waiting;
    // Only between the screen showing and its content arriving: every widget shown meanwhile
    // may be the one to focus.
    if (waiting)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void FirstFocus::noteFocus(QWidget *now)
{
    if (now && (screen_->isAncestorOf(now) || now == named_))
        last_ = now;
    if (now != given_)
        given_ = nullptr;
}

bool FirstFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (screen_->isVisible() && (screen_->isAncestorOf(widget) || widget == named_) && give())
            setWaiting(false);
        break;
    case QEvent::Hide:
        if (widget == screen_)
            setWaiting(false);
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        // The person has begun: the focus stays where they are.
        if (widget->window() == screen_->window())
            setWaiting(false);
        break;
    default:
        break;
    }
    return false;
}
