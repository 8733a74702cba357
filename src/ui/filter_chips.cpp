/*
 * Makes each filter chip without a parent; adding it to a layout provides one.
 */
#include "ui/filter_chips.h"

#include "ui/chip.h"

#include "ui/style_roles.h"

QPushButton *filterChip(const QString &text)
{
    return new Chip(text, Chip::Kind::choice);
}
