#pragma once

class QApplication;

// What the keyboard does everywhere in the program: Enter (or the keypad's Enter) presses the
// focused button, as Space does, on screens as in dialogs. Install once on the application.
void installKeyboardBehaviour(QApplication &app);
