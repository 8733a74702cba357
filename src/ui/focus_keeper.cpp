#include "ui/focus_keeper.h"

#include "ui/first_focus.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

bool within(const QWidget *area, const QWidget *widget)
{
    return widget && (widget == area || area->isAncestorOf(widget));
}

} // namespace

FocusKeeper::FocusKeeper(QWidget *screen, std::function<QWidget *()> area)
    : QObject(screen)
    , screen_(screen)
    , area_(std::move(area))
    , wait_(new ControlWait(screen, [this](QWidget *shown) {
        if (QWidget *area = area_(); area && area->isAncestorOf(shown))
            queueCheck();
    }))
{
    connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::focusChanged);
}

void FocusKeeper::focusChanged(QWidget *old, QWidget *now)
{
    QWidget *area = area_();
    if (!area || !screen_->isVisible())
        return;
    // Hidden with its page. One on its way out (deleted) leaves the focus nowhere, as a focus
    // cleared on purpose does: the check tells them apart once the deletion is done.
    if (old && area->isAncestorOf(old) && !old->isVisible())
        controlWent_ = true;
    // The window active again (a dialog closed) gives the focus back to where it stood, or,
    // when that control went meanwhile, to where Qt moved it unseen. A control still shown but
    // disabled is held by a running job: it parked the focus on the window and takes it back.
    const bool returning = now && now->window() == screen_->window()
        && (!old || old->window() != now->window());
    const bool lastWent = !last_ || !last_->isVisible();
    if (returning && !within(area, now) && heldOnce_ && lastWent)
        controlWent_ = true;
    if (now && area->isAncestorOf(now) && takesTabFocus(now)) {
        last_ = now;
        heldOnce_ = true;
    }
    // Qt's stand-in for a page that took the place of the focused one shows no ring.
    const bool onBlank = now && within(area, now) && now->focusPolicy() == Qt::NoFocus;
    const bool toNowhere = !now && old && area->isAncestorOf(old);
    if (controlWent_ || onBlank || toNowhere)
        queueCheck();
}

void FocusKeeper::queueCheck()
{
    if (checkQueued_)
        return;
    checkQueued_ = true;
    QTimer::singleShot(0, this, [this] { keep(); });
}

bool FocusKeeper::isLost(QWidget *focus, QWidget *area, bool controlWent) const
{
    // Nowhere because the control that held it went, not because it was cleared on purpose.
    if (!focus)
        return !takesTabFocus(last_);
    if (focus == area)
        return true;
    if (area->isAncestorOf(focus))
        return !focus->isVisible() || focus->focusPolicy() == Qt::NoFocus;
    return controlWent;
}

void FocusKeeper::keep()
{
    checkQueued_ = false;
    const bool controlWent = std::exchange(controlWent_, false);
    QWidget *area = area_();
    if (!area || !screen_->isVisible()) {
        wait_->setOn(false);
        return;
    }
    if (!isLost(screen_->window()->focusWidget(), area, controlWent)) {
        wait_->setOn(false);
        return;
    }
    QWidget *next = last_ && area->isAncestorOf(last_) ? nextTabStopIn(area, last_) : nullptr;
    if (!next)
        next = nextTabStopIn(area, area);
    if (next) {
        next->setFocus(Qt::TabFocusReason);
        wait_->setOn(false);
        return;
    }
    area->setFocus(Qt::OtherFocusReason);
    wait_->setOn(true);
}
