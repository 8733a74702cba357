/*
 * Shows who is signed in on a tool button and offers changing the PIN and locking from its menu.
 * The session is the only source: each `changed` signal runs showPerson, which hides the button or
 * rewrites its text.
 */
#include "features/auth/session_actions.h"

#include "data/db/tables/table_classes.h"
#include "data/repositories/session_controller.h"
#include "ui/app_icons.h"
#include "ui/theme.h"

#include <QAction>
#include <QMenu>

SessionActions::SessionActions(SessionController &session, std::function<void()> openChangePin,
                               QWidget *parent)
    : QToolButton(parent), session_(session)
{
    setObjectName(QStringLiteral("sessionActions"));
    setToolTip(QStringLiteral("Tài khoản"));
    setIcon(appIcon(AppIcon::person, QColor(scheme::onSurface)));
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setMinimumHeight(44);
    setMaximumWidth(320);

    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Đổi mã PIN"), this, std::move(openChangePin));
    QAction *lock = menu->addAction(QStringLiteral("Khóa màn hình"), &session, &SessionController::lock);
    // Locking ends the session: there is no separate signing out, so say where it leads.
    lock->setToolTip(QStringLiteral("Đăng xuất và về màn hình chọn tên, nơi người khác đăng nhập"));
    menu->setToolTipsVisible(true);
    setMenu(menu);

    connect(&session, &SessionController::changed, this, &SessionActions::showPerson);
    // The signal reports later changes only, so the present state is read once here.
    showPerson();
}

void SessionActions::showPerson()
{
    const auto user = session_.user();
    setVisible(user.has_value());
    if (!user)
        return;
    // The text may take 264 pixels: the maximum width of 320 less 56 kept for the rest of the
    // button. The accessible name below keeps the full text.
    const QString text = user->displayName + QStringLiteral(" · ") + staffRoleLabel(user->role);
    // Long names end in an ellipsis rather than pushing the lock button away.
    setText(fontMetrics().elidedText(text, Qt::ElideRight, maximumWidth() - 56));
    setAccessibleName(text);
}
