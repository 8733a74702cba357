#pragma once

#include "domain/permission.h"

#include <QList>
#include <QString>

#include <optional>

// The program's locations. Screens navigate by these paths only.
namespace paths {
inline const QString splash = QStringLiteral("/splash");
inline const QString disclaimer = QStringLiteral("/disclaimer");
inline const QString setupOwner = QStringLiteral("/setup-owner");
inline const QString login = QStringLiteral("/login");
inline const QString changePin = QStringLiteral("/change-pin");
inline const QString staff = QStringLiteral("/settings/staff");
inline const QString audit = QStringLiteral("/settings/audit");
inline const QString home = QStringLiteral("/");
inline const QString sales = QStringLiteral("/sales");
inline const QString menu = QStringLiteral("/menu");
inline const QString history = QStringLiteral("/history");
inline const QString reports = QStringLiteral("/reports");
inline const QString shift = QStringLiteral("/shift");
inline const QString money = QStringLiteral("/money");
inline const QString inventory = QStringLiteral("/inventory");
inline const QString stockCount = QStringLiteral("/inventory/count");
inline const QString moneyCategories = QStringLiteral("/settings/money");
inline const QString lan = QStringLiteral("/settings/lan");
inline const QString labels = QStringLiteral("/settings/labels");
inline const QString settings = QStringLiteral("/settings");
inline const QString shopProfile = QStringLiteral("/settings/shop");
inline const QString backup = QStringLiteral("/settings/backup");
inline const QString printer = QStringLiteral("/settings/printer");
inline const QString receipt = QStringLiteral("/settings/receipt");
inline const QString about = QStringLiteral("/settings/about");
} // namespace paths

// One location of the program and the permission a role needs to open it; none = any
// signed-in person (the screen's operations still check their own permissions).
struct Route
{
    QString path;
    std::optional<Permission> permission;
};

// The 25 routes, in their fixed order.
const QList<Route> &routeTable();

// The route of `path`, or none for a path outside the table.
std::optional<Route> routeFor(const QString &path);

// The screens of the way in (start screen, disclaimer, owner setup, sign-in): never the
// destination of a signed-in person.
bool isStartPage(const QString &path);

// Whether Escape on the screen at `path` leaves it, as its back arrow does. It does everywhere
// but on the sales screen: a cashier presses Escape there to close a dialog in the middle of a
// sale, and one press too many must not leave the sale.
bool escapeGoesBack(const QString &path);
