/*
 * Moves the keyboard focus into a screen when it is shown, and finds or orders the controls Tab
 * stops at. screenShown tries the control last focused, then choice(); if neither can take the
 * focus, it turns on the ControlWait, whose application-wide event filter leads back to give() as
 * widgets of the screen appear. The wait ends once a control takes the focus, the screen hides or
 * the person acts in its window. Meanwhile noteFocus follows the application's focus changes to
 * keep last_ and given_ current.
 */
#include "ui/first_focus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

ControlWait::ControlWait(QWidget *screen, std::function<void(QWidget *)> shown)
    : QObject(screen)
    , screen_(screen)
    , shown_(std::move(shown))
{
}

void ControlWait::setOn(bool on)
{
    // Callers may ask for the state it is already in; only a change installs or removes the
    // filter.
    if (on == on_)
        return;
    on_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ControlWait::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (screen_->isVisible())
            shown_(widget);
        break;
    case QEvent::Hide:
        if (widget == screen_)
            setOn(false);
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        // The person has begun: the focus stays where they are.
        if (widget->window() == screen_->window())
            setOn(false);
        break;
    default:
        break;
    }
    return false;
}

bool takesTabFocus(const QWidget *widget)
{
    // StrongFocus (11) contains the TabFocus bit (1) and passes; ClickFocus (2) does not.
    return widget && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

QWidget *nextTabStopIn(QWidget *area, QWidget *from)
{
    if (!area || !from)
        return nullptr;
    // The chain is a ring, so the walk ends back at `from`, which is never returned itself. With
    // the area as `from`, it finds the area's first stop.
    for (QWidget *widget = from->nextInFocusChain(); widget && widget != from;
         widget = widget->nextInFocusChain()) {
        if (area->isAncestorOf(widget) && takesTabFocus(widget))
            return widget;
    }
    return nullptr;
}

void setTabChain(const QList<QWidget *> &widgets)
{
    QWidget *before = nullptr;
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        // Skipping a null keeps the chain joined: {a, null, c} links a to c.
        if (before)
            QWidget::setTabOrder(before, widget);
        before = widget;
    }
}

FirstFocus::FirstFocus(QWidget *screen, std::function<QWidget *()> area)
    : QObject(screen)
    , screen_(screen)
    , area_(std::move(area))
    , wait_(new ControlWait(screen, [this](QWidget *shown) {
        if ((screen_->isAncestorOf(shown) || shown == named_) && give())
            wait_->setOn(false);
    }))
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
    if ((wait_->isOn() || focus == given_.data()) && give())
        wait_->setOn(false);
}

void FirstFocus::screenShown()
{
    if (takesTabFocus(last_)) {
        last_->setFocus(Qt::OtherFocusReason);
        given_ = last_;
        wait_->setOn(false);
        return;
    }
    wait_->setOn(!give());
}

QWidget *FirstFocus::choice() const
{
    // A named control that is still to appear is waited for, not replaced.
    if (named_)
        return takesTabFocus(named_) ? named_.data() : nullptr;
    QWidget *area = area_();
    return nextTabStopIn(area, area);
}

bool FirstFocus::give()
{
    QWidget *control = choice();
    if (!control)
        return false;
    control->setFocus(Qt::OtherFocusReason);
    // setFocus can run noteFocus at once, which clears an older given_; the new one is recorded
    // after it.
    given_ = control;
    return true;
}

void FirstFocus::noteFocus(QWidget *now)
{
    // A null `now` leaves last_ alone, so screenShown can still return to it, but clears given_.
    if (now && (screen_->isAncestorOf(now) || now == named_))
        last_ = now;
    if (now != given_)
        given_ = nullptr;
}
