#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The one owner of a screen's keyboard focus (PageScaffold makes it, so every screen has it
// and none calls anything to keep its focus; AppDialog makes one for each dialog, its whole
// self as the body, without the first focus, which a dialog names itself):
//  - First focus: each time the screen is shown, and when its body is made anew, the focus goes
//    to the control that last had it (the screen shows again after one opened from it closed),
//    or to the one the screen made in its place with a new body (also while hidden), else to
//    the control the screen named, else to the body's first control that Tab reaches.
//    Content that arrives later (a list read in the background) takes it as it appears. It is
//    given once: after the person typed, pressed or moved the focus, it is never taken back.
//  - A control that goes (hidden or deleted) while it holds the focus hands it to the body's
//    next control Tab reaches, never to the app bar (where a blind Enter leaves the screen or
//    locks it) nor to a page that shows no ring. With none yet, the focus waits on the body
//    and takes the first control that appears. A focus the person put outside the body stays.
//  - A control disabled while it holds the focus (a button its own save holds) keeps it: the
//    focus waits on the window, where keys do nothing and nothing scrolls, and goes back to the
//    control when it is enabled again, unless the person has put it elsewhere meanwhile.
class FocusOwner : public QObject
{
public:
    // Owns the focus of `screen`; `area()` is its body (the controls it gives the focus to).
    FocusOwner(QWidget *screen, std::function<QWidget *()> area);
    ~FocusOwner() override;

    // Names the control that takes the first focus (none: the body's first); it may be outside
    // the screen and may come later. Named while the screen is shown, it takes the focus at
    // once unless the person has typed, pressed or moved the focus since it was given.
    void setControl(QWidget *control);
    // The screen was shown in its window.
    void screenShown();
    // The body was made anew (`oldBody` is on its way out): its first control takes the focus,
    // or `remade`, the control of the new body made in the place of the one the focus is on
    // (or, while the screen is hidden, the one it goes back to when the screen shows again).
    void bodyReplaced(QWidget *oldBody, QWidget *remade = nullptr);
    // The control of the body that has the focus, or that takes it back when the screen shows
    // again; none when that one is outside the body.
    QWidget *bodyControl() const;

    // Told by the program's one input filter (keyboard_behaviour): the person pressed a key, a
    // button or touched the screen in `window`; a widget was shown.
    static void personActed(const QWidget *window);
    static void widgetShown(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void focusChanged(QWidget *old, QWidget *now);
    void noteFocusChange(QWidget *old, QWidget *now);
    void noteControl(QWidget *now, bool controlWent);
    // `control` is the one the screen gives the focus back to when it shows again.
    void remember(QWidget *control);
    void noteShown(QWidget *widget);

    // First focus.
    QWidget *firstChoice() const;
    bool giveFirst();

    // A control that went.
    void queueCheck();
    void keep();
    bool isLost(QWidget *focus, QWidget *area, bool controlWent) const;
    void setWaiting(bool firstFocus, bool forControl);

    // A control disabled while focused.
    void hold(QWidget *control);
    void release();

    QWidget *screen_;
    std::function<QWidget *()> area_;
    QPointer<QWidget> named_;
    // The last control of the screen (or the named one) that had the focus.
    QPointer<QWidget> last_;
    // The last control of the body that had the focus: Tab goes on from it when it goes.
    QPointer<QWidget> lastInBody_;
    // The control the first focus went to, as long as the person has not touched anything.
    QPointer<QWidget> given_;
    QPointer<QWidget> held_;
    // The first focus given is still where it was put, the person having done nothing since.
    bool firstUntouched_ = false;
    bool heldOnce_ = false;
    // A control of the body that held the focus went away (hidden or deleted) since the last
    // check: a focus Qt then put outside the body was not the person's choice.
    bool controlWent_ = false;
    bool checkQueued_ = false;
    // Waiting for content to appear: for the first focus, or for a control to take the focus
    // that a control going left on the body.
    bool waitingFirst_ = false;
    bool waitingControl_ = false;
};
