#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

// The outermost window of `widget` (the main window, whatever dialog or screen inside it), or
// the program's main window when `widget` is none; null when no window is shown.
QWidget *outermostWindowOf(QWidget *widget);

// Where the notice of an action goes when the action outlives the screen that started it (a
// file saved to a slow stick while the person went back): in that screen's window while the
// screen exists, else in the window the person is on now. Only the notice needs a window: the
// action and what follows it never depend on one. Copying is cheap.
class OutcomeNotice
{
public:
    explicit OutcomeNotice(QWidget *startedFrom);

    // The window the notice shows in now: the screen's own while it exists, else the outermost
    // window it was in, else the program's main window; null when none is shown.
    QWidget *window() const;

    // Tells `text` as news.
    void news(const QString &text) const;
    // Tells `text` as a failure, which stays until the person closes it. A failure its own
    // screen no longer shows is logged as well, and logged alone when no window is shown: it is
    // never dropped.
    void failure(const QString &text) const;
    // The same with the text a person reads for `error` (noticeTextFor).
    void failure(std::exception_ptr error) const;

private:
    QPointer<QWidget> screen_;
    QPointer<QWidget> outermost_;
};
