#pragma once

#include <QPoint>

class QWidget;

// What a person does to the program's real window, at the places its widgets report.

// Where `local` (in `widget`'s coordinates) lies in its window.
QPoint inWindow(const QWidget *widget, QPoint local);

// Whether a pointer at `local` of `widget` lands on it: inside its window and not covered or
// cut off by anything else there.
bool reaches(const QWidget *widget, QPoint local);

// Clicks the left button at `local` of `widget` (its centre by default) the way a mouse does: the
// press and release go to the window, which finds the widget under the pointer.
void clickAt(QWidget *widget, QPoint local = {});

// Turns the mouse wheel one notch down (or up) over `local` of `widget`: the wheel event goes to
// the widget under the pointer and from there to whichever parent scrolls.
void wheelAt(QWidget *widget, QPoint local, bool down = true);
