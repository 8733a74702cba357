#pragma once

class QWidget;

// The legal notice opened from the settings hub, to read again: "Miễn trừ trách nhiệm", the
// nine sections and "Đóng". Reading it changes nothing in the stored acceptance.
void showDisclaimerDialog(QWidget *parent);
