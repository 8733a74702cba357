/*
 * Sets up a push button as a chip according to its kind.
 */
#include "ui/chip.h"

#include "ui/style_roles.h"

Chip::Chip(const QString &text, Kind kind, QWidget *parent)
    : QPushButton(text, parent)
{
    // In a dialog, Enter would otherwise press an auto-default button.
    setAutoDefault(false);
    setCheckable(kind == Kind::choice);
    if (kind == Kind::filling)
        setFocusPolicy(Qt::TabFocus);
    setButtonVariant(this, ButtonVariant::chip);
}
