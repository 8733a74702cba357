#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class ControlWait;
class QWidget;

// Keeps the keyboard focus on a control of a screen's area when the control holding it goes
// away: an order paid or voided clears the cart, the last line deleted leaves "Chưa có món", an
// opened shift replaces its opening card. Left to Qt, the focus would land on the page that took
// the place (a text that draws no ring and ignores every key), on nothing, or, going round the
// window, on the app bar, where a blind Enter leaves the screen or locks it. It moves instead to
// the next control of the area that Tab reaches after the one that last held it, going round to
// the area's first. When the area has none yet (its new content is still being read), the focus
// waits on the area itself, where keys do nothing, and takes the first control that appears,
// until the person presses a key or a button. A focus the person put outside the area stays.
class FocusKeeper : public QObject
{
public:
    // Watches the controls of `area()` (the screen's body) while `screen` is shown.
    FocusKeeper(QWidget *screen, std::function<QWidget *()> area);

private:
    void focusChanged(QWidget *old, QWidget *now);
    void queueCheck();
    // Once the change that took the control away has settled: moves the focus if it is lost.
    void keep();
    bool isLost(QWidget *focus, QWidget *area, bool controlWent) const;

    QWidget *screen_;
    std::function<QWidget *()> area_;
    // The control of the area that last held the focus: Tab goes on from it.
    QPointer<QWidget> last_;
    bool heldOnce_ = false;
    // A control of the area that held the focus went away (hidden or deleted) since the last
    // check: a focus Qt then put outside the area was not the person's choice.
    bool controlWent_ = false;
    bool checkQueued_ = false;
    // The area has no control yet: the first one to appear takes the focus.
    ControlWait *wait_;
};
