#pragma once

class QAbstractButton;
class QApplication;
class QWidget;

// The program's one Enter policy and its one watch on input (besides the auto-lock's activity
// watch). Enter (or the keypad's Enter) is answered once, at once, by the window of the control
// that holds the focus:
//  - a control that keeps Enter for itself (a list, a text of several lines) gets it;
//  - in a dialog of the program, the dialog says what it presses (AppDialog);
//  - elsewhere, the action named for the area of the focused control (setEnterAction), else the
//    focused button, is pressed, as Space presses it; a field keeps Enter for its own use.
// The mouse wheel turns a drop-down only while it has the keyboard, one step a notch; over any
// other it scrolls the page or dialog that holds it. Escape closes the nearest open thing
// first: an open list or menu takes it before any shortcut of the window under it. The screens' focus owners (FocusOwner) and
// the program's dialogs learn from it what the person does. Installed once on the application; screens and dialogs install it as they are made, so
// no caller has to remember it.
void installKeyboardBehaviour(QApplication &app);

// Enter with the focus in `area` (a control, or a part of a window holding several) presses
// `action` (when enabled, else nothing) instead of what the window would press: a box that a
// form's button then acts on ("Tôi đã đọc, hiểu và đồng ý", then "Tiếp tục") is ticked by Space,
// and Enter goes on; a section of a dialog that adds rows one by one adds the row.
void setEnterAction(QWidget *area, QAbstractButton *action);

// The action named for the nearest area holding `focused`; none when no area is named.
QAbstractButton *enterActionFor(const QWidget *focused);

// Whether the window system sends the repeats of a held key as a release and a press of one
// moment, which the toolkit does not always mark as repeats: the X11 server does, and the
// policy reads it from the platform as it is installed. A press of the key let go at that very
// moment is then a repeat too.
void setRepeatsComeAsReleaseAndPress(bool paired);

// Whether the person chose `widget` with the keyboard (Tab, Backtab, the arrows of a group of
// buttons) since they last pressed a mouse button or touched the screen: a button holding the
// focus was then reached on purpose, not left focused by a tap or given it by the program.
bool chosenByKeys(const QWidget *widget);
