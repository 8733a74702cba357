#pragma once

#include "domain/permission.h"
#include "services/paths.h"

#include <QList>
#include <QString>

#include <optional>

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
