#include "ui/filter_chips.h"

#include "ui/style_roles.h"

QPushButton *filterChip(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setCheckable(true);
    button->setAutoDefault(false);
    setButtonVariant(button, ButtonVariant::chip);
    return button;
}
