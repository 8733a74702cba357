#include "ui/focus_owner.h"

#include "ui/tab_order.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

QList<FocusOwner *> &owners()
{
    static QList<FocusOwner *> list;
    return list;
}

bool within(const QWidget *area, const QWidget *widget)
{
    return widget && (widget == area || area->isAncestorOf(widget));
}

} // namespace

FocusOwner::FocusOwner(QWidget *screen, std::function<QWidget *()> area)
    : QObject(screen)
    , screen_(screen)
    , area_(std::move(area))
{
    // The program's one listener to focus changes, shared by every screen.
    static const bool listening = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, &FocusOwner::focusChanged);
        return true;
    }();
    (void)listening;
    owners().append(this);
}

FocusOwner::~FocusOwner()
{
    owners().removeOne(this);
}

void FocusOwner::focusChanged(QWidget *old, QWidget *now)
{
    // A copy: a change of focus may make or delete screens.
    for (FocusOwner *owner : QList<FocusOwner *>(owners())) {
        if (owners().contains(owner))
            owner->noteFocusChange(old, now);
    }
}

void FocusOwner::personActed(const QWidget *window)
{
    for (FocusOwner *owner : std::as_const(owners())) {
        if (owner->screen_->window() != window)
            continue;
        owner->given_ = nullptr;
        owner->firstUntouched_ = false;
        owner->setWaiting(false, false);
    }
}

void FocusOwner::widgetShown(QWidget *widget)
{
    for (FocusOwner *owner : QList<FocusOwner *>(owners())) {
        if (owners().contains(owner) && (owner->waitingFirst_ || owner->waitingControl_))
            owner->noteShown(widget);
    }
}

void FocusOwner::setWaiting(bool firstFocus, bool forControl)
{
    waitingFirst_ = firstFocus;
    waitingControl_ = forControl;
}

void FocusOwner::noteShown(QWidget *widget)
{
    if (!screen_->isVisible())
        return;
    if (waitingFirst_ && (screen_->isAncestorOf(widget) || widget == named_)) {
        if (giveFirst())
            waitingFirst_ = false;
        return;
    }
    if (QWidget *area = area_(); waitingControl_ && area && area->isAncestorOf(widget))
        queueCheck();
}

void FocusOwner::setControl(QWidget *control)
{
    named_ = control;
    if (!screen_->isVisible())
        return;
    // Moved only while the focus is still where the first focus put it, untouched.
    const QWidget *focus = screen_->window()->focusWidget();
    // One still to appear is waited for, as at the screen's showing.
    if (waitingFirst_ || (given_ && focus == given_.data()))
        waitingFirst_ = !giveFirst();
}

void FocusOwner::screenShown()
{
    if (takesTabFocus(last_)) {
        last_->setFocus(Qt::OtherFocusReason);
        given_ = last_;
        waitingFirst_ = false;
        return;
    }
    waitingFirst_ = !giveFirst();
}

void FocusOwner::bodyReplaced(QWidget *oldBody, QWidget *remade)
{
    if (named_ && oldBody && oldBody->isAncestorOf(named_))
        named_ = nullptr;
    if (!screen_->isVisible()) {
        // The control the screen gives the focus back to went with the old body.
        if (remade && oldBody && oldBody->isAncestorOf(last_))
            remember(remade);
        return;
    }
    // A focus the person put in the app bar stays there.
    const QWidget *focus = screen_->window()->focusWidget();
    if (focus && focus != screen_->window() && !within(oldBody, focus) && focus != given_)
        return;
    if (remade && within(oldBody, focus)) {
        // Still the first focus if the one it replaces was.
        if (focus == given_)
            given_ = remade;
        remade->setFocus(Qt::OtherFocusReason);
        waitingFirst_ = false;
        return;
    }
    waitingFirst_ = !giveFirst();
}

QWidget *FocusOwner::bodyControl() const
{
    QWidget *area = area_();
    return area && last_ && area->isAncestorOf(last_) ? last_.data() : nullptr;
}

QWidget *FocusOwner::firstChoice() const
{
    // A named control that is still to appear is waited for, not replaced.
    if (named_)
        return takesTabFocus(named_) ? named_.data() : nullptr;
    QWidget *area = area_();
    return nextTabStopIn(area, area);
}

bool FocusOwner::giveFirst()
{
    QWidget *control = firstChoice();
    if (!control)
        return false;
    control->setFocus(Qt::OtherFocusReason);
    given_ = control;
    firstUntouched_ = true;
    return true;
}

void FocusOwner::noteFocusChange(QWidget *old, QWidget *now)
{
    QWidget *area = area_();
    if (!area || !screen_->isVisible()) {
        noteControl(now, false);
        return;
    }
    QWidget *window = screen_->window();
    // Qt hands the focus of a control it disables to the next one of the window, or to none.
    if (old && old != window && area->isAncestorOf(old) && old->isVisible() && !old->isEnabled()
        && (!now || now->window() == window)) {
        hold(old);
        return;
    }
    // Qt moves the focus of a control that is hidden on to the next one: not the person's move.
    noteControl(now, old && !old->isVisible());
    // The person put the focus on another control of the window: the held one does not take it
    // back. A dialog the job opens (a question it asks) takes it only until it closes.
    if (held_ && now && now != window && now->window() == window)
        release();
    // Hidden with its page. One on its way out (deleted) leaves the focus nowhere, as a focus
    // cleared on purpose does: the check tells them apart once the deletion is done.
    if (old && area->isAncestorOf(old) && !old->isVisible())
        controlWent_ = true;
    // The window active again (a dialog closed) gives the focus back to where it stood, or,
    // when that control went meanwhile, to where Qt moved it unseen.
    const bool returning = now && now->window() == window && (!old || old->window() != window);
    const bool lastWent = !lastInBody_ || !lastInBody_->isVisible();
    if (returning && !within(area, now) && now != window && heldOnce_ && lastWent)
        controlWent_ = true;
    if (now && area->isAncestorOf(now) && takesTabFocus(now)) {
        lastInBody_ = now;
        heldOnce_ = true;
    }
    // Qt's stand-in for a page that took the place of the focused one shows no ring.
    const bool onBlank = now && within(area, now) && now->focusPolicy() == Qt::NoFocus;
    const bool toNowhere = !now && old && area->isAncestorOf(old);
    if (controlWent_ || onBlank || toNowhere)
        queueCheck();
}

void FocusOwner::noteControl(QWidget *now, bool controlWent)
{
    if (now && (screen_->isAncestorOf(now) || now == named_) && now != last_)
        remember(now);
    if (now != given_) {
        given_ = nullptr;
        // Moved to another control (by the person, or by the screen): the first focus is taken.
        if (now && !controlWent)
            firstUntouched_ = false;
    }
}

void FocusOwner::remember(QWidget *control)
{
    // Watched for being disabled while it holds the focus, also while the window is not active
    // (a question over it), when Qt moves the focus without telling anyone.
    if (last_ && last_ != held_)
        last_->removeEventFilter(this);
    last_ = control;
    control->installEventFilter(this);
}

void FocusOwner::hold(QWidget *control)
{
    release();
    held_ = control;
    control->installEventFilter(this);
    // On the window itself: a window left without a focus widget would hand it to its first
    // control as it is activated again (after a question closes).
    screen_->window()->setFocus(Qt::OtherFocusReason);
}

void FocusOwner::release()
{
    if (QWidget *held = std::exchange(held_, nullptr); held && held != last_)
        held->removeEventFilter(this);
}

bool FocusOwner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == last_ && watched != held_ && event->type() == QEvent::EnabledChange
        && !last_->isEnabled() && last_->isVisible() && screen_->isVisible()
        && screen_->window()->focusWidget() != last_) {
        if (QWidget *area = area_(); area && area->isAncestorOf(last_))
            hold(last_);
        return false;
    }
    if (watched != held_)
        return false;
    if (event->type() == QEvent::EnabledChange && held_->isEnabled()) {
        QWidget *control = held_;
        release();
        const QWidget *focus = screen_->window()->focusWidget();
        if (!focus || focus == screen_->window())
            control->setFocus(Qt::OtherFocusReason);
    } else if (event->type() == QEvent::Hide || event->type() == QEvent::Destroy) {
        // Gone while held: the focus goes on to the body's next control.
        release();
        controlWent_ = true;
        queueCheck();
    }
    return false;
}

void FocusOwner::queueCheck()
{
    if (checkQueued_)
        return;
    checkQueued_ = true;
    QTimer::singleShot(0, this, [this] { keep(); });
}

bool FocusOwner::isLost(QWidget *focus, QWidget *area, bool controlWent) const
{
    // Nowhere because the control that held it went, not because it was cleared on purpose.
    if (!focus)
        return !takesTabFocus(lastInBody_);
    if (focus == area)
        return true;
    if (area->isAncestorOf(focus))
        return !focus->isVisible() || focus->focusPolicy() == Qt::NoFocus;
    return controlWent;
}

void FocusOwner::keep()
{
    checkQueued_ = false;
    const bool controlWent = std::exchange(controlWent_, false);
    QWidget *area = area_();
    if (!area || !screen_->isVisible()) {
        waitingControl_ = false;
        return;
    }
    QWidget *focus = screen_->window()->focusWidget();
    if (held_ || !isLost(focus, area, controlWent)) {
        waitingControl_ = false;
        return;
    }
    // The first focus went with its control before the person did anything (a row of buttons
    // made anew once the screen's data came in): the new first control takes it.
    if (firstUntouched_ && giveFirst()) {
        waitingControl_ = false;
        return;
    }
    QWidget *next = lastInBody_ && area->isAncestorOf(lastInBody_)
        ? nextTabStopIn(area, lastInBody_)
        : nullptr;
    if (!next)
        next = nextTabStopIn(area, area);
    if (next) {
        next->setFocus(Qt::TabFocusReason);
        waitingControl_ = false;
        return;
    }
    area->setFocus(Qt::OtherFocusReason);
    waitingControl_ = true;
}
