#pragma once

#include <QPushButton>

// A chip: a small rounded button. A chip of a choice (one of several: a payment method, a
// group) is checkable and takes the focus as any button does. A chip that fills something in
// (a quick note, an amount, a reason) takes no focus from a tap, so the field being typed in
// keeps it: what is typed next goes on there, and Space is a space, not a second tap of the
// chip. Tab still reaches it.
class Chip : public QPushButton
{
public:
    enum class Kind { choice, filling };

    Chip(const QString &text, Kind kind, QWidget *parent = nullptr);
};
