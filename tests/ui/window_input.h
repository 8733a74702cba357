#pragma once

#include <QPoint>

#include <functional>

class QWidget;

// What a person does to the program's real window, at the places its widgets report.

// Where `local` (in `widget`'s coordinates) lies in its window.
QPoint inWindow(const QWidget *widget, QPoint local);

// Whether a pointer at `local` of `widget` lands on it: inside its window and not covered or
// cut off by anything else there.
bool reaches(const QWidget *widget, QPoint local);

// Clicks the left button at `local` of `widget` (its centre by default) the way a mouse does: the
// press and release go to the window, which finds the widget under the pointer. A tap of its own:
// never the second of a double tap, by the events' clock.
void clickAt(QWidget *widget, QPoint local = {});

// Turns the mouse wheel one notch down (or up) over `local` of `widget` as a mouse does: a widget
// there that takes the focus by the wheel gets it, and the wheel event goes to the widget under
// the pointer and from there to each parent until one takes it (whichever scrolls). A fine wheel
// or a touchpad reports a notch in parts: `eighths` of a degree each, 120 to a mouse's notch.
void wheelAt(QWidget *widget, QPoint local, bool down = true, int eighths = 120);

// A finger's double tap at `local` of `widget` (its centre by default): two taps 160 ms apart by
// the events' own clock, the second landing on whatever window lies at that place of the screen
// by then (a dialog or picker the first tap opened, or the screen behind one it closed), as
// under a real pointer. The first tap is made at once; the second comes from whichever event
// loop runs 160 ms later (the one of a dialog the first opened), and `then` runs right after
// it. Returns after the first tap, which may have waited on a dialog it opened.
void doubleTapAt(QWidget *widget, QPoint local = {}, std::function<void()> then = {});
