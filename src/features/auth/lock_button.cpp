/*
 * Builds a flat padlock button whose click goes straight to SessionController::lock, with no state
 * or confirmation of its own.
 */
#include "features/auth/lock_button.h"

#include "ui/theme.h"
#include "data/repositories/session_controller.h"
#include "ui/app_icons.h"

LockButton::LockButton(SessionController &session, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("lockButton"));
    setIcon(appIcon(AppIcon::lock, QColor(scheme::onSurface)));
    setIconSize(QSize(24, 24));
    setToolTip(QStringLiteral("Khóa màn hình"));
    // The button shows only an icon, so screen readers need this name.
    setAccessibleName(QStringLiteral("Khóa màn hình"));
    setAutoRaise(true);
    setMinimumSize(44, 44);
    connect(this, &QToolButton::clicked, &session, &SessionController::lock);
}
