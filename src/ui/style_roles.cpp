/*
 * Turns enum roles into string properties on widgets and makes the style apply them. Each typed
 * setter looks up the name of its enum value, stores it under one fixed property and then restyles
 * the widget; setStyleProperty does the same with a name and value the caller picks. The three
 * roles use separate properties, so one widget can carry a text role and a surface role together,
 * while setting the same kind again replaces the earlier value.
 */
#include "ui/style_roles.h"

#include <QAbstractButton>
#include <QStyle>
#include <QVariant>

namespace {

// A property set after the widget was polished only shows once the style re-reads it.
void restyle(QWidget *widget)
{
    // Unpolishing first lets the style drop what it applied under the old value; polishing then
    // matches the rules against the new one, and update() queues the repaint.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

QString buttonVariantName(ButtonVariant variant)
{
    switch (variant) {
    case ButtonVariant::filled:
        return QStringLiteral("filled");
    case ButtonVariant::tonal:
        return QStringLiteral("tonal");
    case ButtonVariant::outlined:
        return QStringLiteral("outlined");
    case ButtonVariant::text:
        return QStringLiteral("text");
    case ButtonVariant::chip:
        return QStringLiteral("chip");
    case ButtonVariant::danger:
        return QStringLiteral("danger");
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}

QString textRoleName(TextRole role)
{
    // The style sheet compares these strings exactly, letter case included, so renaming one means
    // changing its selectors too.
    switch (role) {
    case TextRole::title:
        return QStringLiteral("title");
    case TextRole::titleMedium:
        return QStringLiteral("titleMedium");
    case TextRole::bodyMedium:
        return QStringLiteral("bodyMedium");
    case TextRole::bodySmall:
        return QStringLiteral("bodySmall");
    case TextRole::caption:
        return QStringLiteral("caption");
    case TextRole::suffix:
        return QStringLiteral("suffix");
    case TextRole::error:
        return QStringLiteral("error");
    case TextRole::code:
        return QStringLiteral("code");
    case TextRole::notice:
        return QStringLiteral("notice");
    }
    return {};
}

QString surfaceRoleName(SurfaceRole role)
{
    switch (role) {
    case SurfaceRole::card:
        return QStringLiteral("card");
    case SurfaceRole::pressableCard:
        return QStringLiteral("pressableCard");
    case SurfaceRole::warning:
        return QStringLiteral("warning");
    case SurfaceRole::urgentWarning:
        return QStringLiteral("urgentWarning");
    case SurfaceRole::bareList:
        return QStringLiteral("bareList");
    case SurfaceRole::divider:
        return QStringLiteral("divider");
    case SurfaceRole::flatCard:
        return QStringLiteral("flatCard");
    case SurfaceRole::accentCard:
        return QStringLiteral("accentCard");
    case SurfaceRole::tonalCard:
        return QStringLiteral("tonalCard");
    case SurfaceRole::raisedCard:
        return QStringLiteral("raisedCard");
    }
    return {};
}

void setSurfaceRole(QWidget *widget, SurfaceRole role)
{
    // The property has to be in place before restyle(), which reads it: SurfaceRole::card leaves
    // surface="card" on the widget, and only then are the rules matched.
    widget->setProperty(kSurfaceProperty, surfaceRoleName(role));
    restyle(widget);
}

void setButtonVariant(QAbstractButton *button, ButtonVariant variant)
{
    button->setProperty(kVariantProperty, buttonVariantName(variant));
    restyle(button);
}

void setTextRole(QWidget *widget, TextRole role)
{
    widget->setProperty(kTextRoleProperty, textRoleName(role));
    restyle(widget);
}

void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // An invalid QVariant removes a dynamic property, so a selector on it stops matching.
    widget->setProperty(name, value);
    restyle(widget);
}
