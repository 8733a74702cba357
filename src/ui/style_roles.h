#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// The dynamic properties that tie a widget to its look in the application style sheet. The
// style sheet and every widget that asks for a look go through these names only.

// The emphasis of a button, from strongest to weakest; a chip is a toggle in a range of choices.
enum class ButtonVariant { filled, tonal, outlined, text, chip };

// The role of a piece of text (or of a frame) that the style sheet gives its own colour or size.
enum class TextRole {
    title,
    titleMedium,
    bodyMedium,
    bodySmall,
    caption,
    suffix,
    error,
    code,
    notice
};

void setButtonVariant(QAbstractButton *button, ButtonVariant variant);
void setTextRole(QWidget *widget, TextRole role);

// The property names and values as the style sheet selects them, e.g.
// QPushButton[variant="filled"].
inline constexpr char kVariantProperty[] = "variant";
inline constexpr char kTextRoleProperty[] = "textRole";
QString buttonVariantName(ButtonVariant variant);
QString textRoleName(TextRole role);
