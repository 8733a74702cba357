#pragma once

#include <QString>

class QVariant;

class QAbstractButton;
class QWidget;

// The dynamic properties that tie a widget to its look in the application style sheet. The
// style sheet and every widget that asks for a look go through these names only.

// The emphasis of a button, from strongest to weakest; a chip is a toggle in a range of choices;
// danger is the one action that destroys data.
enum class ButtonVariant { filled, tonal, outlined, text, chip, danger };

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

// The surface a frame or a large button draws itself on: a card of the page, a card that is
// pressed as a whole (a tile, a person's card), or a warning card, plain or urgent. Cards
// without an outline: flat (on the page's low surface), accent (primary container), tonal
// (secondary container) and raised (high surface). A bare list draws no background of its own
// (its rows sit on the page); a divider is a thin line between the parts of a page.
enum class SurfaceRole {
    card,
    pressableCard,
    warning,
    urgentWarning,
    bareList,
    divider,
    flatCard,
    accentCard,
    tonalCard,
    raisedCard
};

void setButtonVariant(QAbstractButton *button, ButtonVariant variant);
void setSurfaceRole(QWidget *widget, SurfaceRole role);
void setTextRole(QWidget *widget, TextRole role);

// The property names and values as the style sheet selects them, e.g.
// QPushButton[variant="filled"].
inline constexpr char kVariantProperty[] = "variant";
inline constexpr char kTextRoleProperty[] = "textRole";
inline constexpr char kSurfaceProperty[] = "surface";
QString buttonVariantName(ButtonVariant variant);
QString textRoleName(TextRole role);
QString surfaceRoleName(SurfaceRole role);

// Sets a property of its own that the style sheet selects on (QLabel[inactive="true"]) and has
// the style read the widget again, as a change after polishing needs.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);
