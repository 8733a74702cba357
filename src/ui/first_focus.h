#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Between a screen having nothing to put the focus on and the person's first key, press or
// touch in its window: hands every widget shown meanwhile to `shown`, while the screen is up.
// It watches the whole application while on, so it is on only for that moment.
class ControlWait : public QObject
{
public:
    ControlWait(QWidget *screen, std::function<void(QWidget *shown)> shown);

    void setOn(bool on);
    bool isOn() const { return on_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *screen_;
    std::function<void(QWidget *)> shown_;
    bool on_ = false;
};

// Where the keyboard focus goes when a screen opens, so what a person types right away lands
// in the screen: each time the screen is shown in its window, the focus moves to
//  - the control that last had it in the screen, when the screen shows again (a screen opened
//    from it closed), else
//  - the control the screen named, else
//  - the first control of the screen's area that Tab reaches.
// A focus given before the screen stands in its window (in a constructor) would be lost when
// the router places it there; this gives it after. Content that arrives after the screen shows
// (a list read in the background) takes the focus as it appears, until the person presses a
// key or a button, or moves the focus themselves.
class FirstFocus : public QObject
{
public:
    // Looks for controls in `area()` (the screen's body, not its app bar: a blind Enter there
    // would lock the screen or leave it).
    FirstFocus(QWidget *screen, std::function<QWidget *()> area);

    // Names the control that takes the focus (none: the first one of the area). Named while the
    // screen is shown, it takes the focus at once unless the person has put it elsewhere.
    void setControl(QWidget *control);
    // The screen was shown in its window: gives the focus.
    void screenShown();

private:
    QWidget *choice() const;
    // Gives the focus to the choice; false when there is none yet.
    bool give();
    void noteFocus(QWidget *now);

    QWidget *screen_;
    std::function<QWidget *()> area_;
    QPointer<QWidget> named_;
    // The last control inside the screen that had the focus.
    QPointer<QWidget> last_;
    // The control this gave the focus to, as long as it still holds it untouched.
    QPointer<QWidget> given_;
    // Shown without anything to focus yet: waiting for content to appear.
    ControlWait *wait_;
};

// Whether Tab can put the focus on `widget` now: shown, enabled and taking the focus by Tab.
bool takesTabFocus(const QWidget *widget);

// The first control inside `area` that Tab reaches after `from`, going round the window's
// focus chain once; none when the area has no control Tab can reach.
QWidget *nextTabStopIn(QWidget *area, QWidget *from);

// Tab goes through `widgets` in the order given, each right after the one before it; the rest
// of the window's focus chain keeps its order.
void setTabChain(const QList<QWidget *> &widgets);
