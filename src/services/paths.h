/*
 * Gives each location one QString constant, so that whoever registers a screen and whoever
 * navigates to it use the same text. Being inline, each constant is a single object shared by the
 * source files that include it.
 */
#pragma once

#include <QString>

// The program's locations. Screens navigate by these paths only.
namespace paths {
inline const QString splash = QStringLiteral("/splash");
inline const QString disclaimer = QStringLiteral("/disclaimer");
inline const QString setupOwner = QStringLiteral("/setup-owner");
inline const QString login = QStringLiteral("/login");
inline const QString changePin = QStringLiteral("/change-pin");
inline const QString staff = QStringLiteral("/settings/staff");
inline const QString audit = QStringLiteral("/settings/audit");
// The bare slash is also the first character of the other paths, so a prefix test against it
// matches them all; compare it whole.
inline const QString home = QStringLiteral("/");
inline const QString sales = QStringLiteral("/sales");
inline const QString menu = QStringLiteral("/menu");
inline const QString history = QStringLiteral("/history");
inline const QString reports = QStringLiteral("/reports");
inline const QString shift = QStringLiteral("/shift");
inline const QString money = QStringLiteral("/money");
inline const QString inventory = QStringLiteral("/inventory");
inline const QString stockCount = QStringLiteral("/inventory/count");
// Distinct from `money`, which is "/money" without the settings part.
inline const QString moneyCategories = QStringLiteral("/settings/money");
inline const QString lan = QStringLiteral("/settings/lan");
inline const QString labels = QStringLiteral("/settings/labels");
// Also the beginning of the longer "/settings/..." paths, so equality and prefix tests give
// different answers here.
inline const QString settings = QStringLiteral("/settings");
inline const QString shopProfile = QStringLiteral("/settings/shop");
inline const QString backup = QStringLiteral("/settings/backup");
inline const QString printer = QStringLiteral("/settings/printer");
inline const QString receipt = QStringLiteral("/settings/receipt");
inline const QString about = QStringLiteral("/settings/about");
} // namespace paths
