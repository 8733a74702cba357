#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Locks the shared machine after a set number of minutes without input. It watches every
// input event of the application through an application-wide event filter that only looks and
// never consumes, so the screens receive their input as usual.
//
// The one single-shot timer restarts from the full period on a pointer going down, a drag, a
// wheel turn, any key event (press, repeat or release), a session change and a change of the
// minutes; a mouse that only hovers does not count. No timer runs while the period is 0 or
// nobody is signed in. When it fires, open dialogs and menus are closed first, so the next
// person does not find them above the sign-in screen, and then the session is locked.
class AutoLockScope : public QObject
{
    Q_OBJECT

public:
    // `isSignedIn` tells whether someone works the machine now; `lock` ends that session.
    AutoLockScope(
        std::function<bool()> isSignedIn, std::function<void()> lock, QObject *parent = nullptr);
    ~AutoLockScope() override;

    // The inactivity period in minutes; 0 or less means no automatic lock. Use 0 while the
    // setting is loading or unreadable. Takes effect at once.
    void setMinutes(qint64 minutes);
    qint64 minutes() const { return minutes_; }

    // Call after every sign-in, lock or refresh of the session: a sign-in starts the timer, a
    // lock stops it.
    void sessionChanged();

    bool isTimerRunning() const { return timer_.isActive(); }
    int timerIntervalMs() const { return timer_.interval(); }

    // What the timer does when the period has passed: closes dialogs and menus, then locks.
    void expire();

    // The timer interval of `minutes`, capped at the largest interval a timer can hold.
    static int intervalFor(qint64 minutes);

    // Whether `event` is input by a person that keeps the session alive.
    static bool isActivity(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void touch();
    void lockOnceUnwound(int loopLevel, int passesLeft);

    std::function<bool()> isSignedIn_;
    std::function<void()> lock_;
    qint64 minutes_ = 0;
    QTimer timer_;
};
