#pragma once

class QAbstractButton;
class QApplication;

// What the keyboard does everywhere in the program: Enter (or the keypad's Enter) presses the
// focused button, as Space does, on screens as in dialogs. Install once on the application.
void installKeyboardBehaviour(QApplication &app);

// Enter on `focused` presses `action` (when enabled, else nothing) instead of `focused` itself:
// a box that a form's button then acts on ("Tôi đã đọc, hiểu và đồng ý", then "Tiếp tục") is
// ticked by Space, and Enter goes on. `action` must outlive `focused`'s use of it.
void pressOnEnter(QAbstractButton *focused, QAbstractButton *action);
