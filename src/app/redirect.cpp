/*
 * Decides which location a person may see, by testing the redirect state in a fixed order and then
 * repeating the test on each answer until nothing more changes.
 */
#include "app/redirect.h"

#include "app/routes.h"
#include "domain/permission.h"

namespace {

// Being at the target already counts as being let through. A signed-out person asking for the
// login page therefore gets none, and the later rules are not consulted.
std::optional<QString> goTo(const QString &target, const QString &location)
{
    if (target == location)
        return std::nullopt;
    return target;
}

} // namespace

std::optional<QString> redirectFor(const QString &location, const RedirectState &state)
{
    if (!state.disclaimerAccepted.has_value())
        return goTo(paths::splash, location);
    if (!*state.disclaimerAccepted)
        return goTo(paths::disclaimer, location);
    if (!state.needsOwnerSetup.has_value())
        return goTo(paths::splash, location);
    // A held setup keeps the person on the setup page even after an owner is no longer needed.
    if (state.setupHeld || *state.needsOwnerSetup)
        return goTo(paths::setupOwner, location);
    if (!state.role.has_value())
        return goTo(paths::login, location);
    if (state.mustChangePin)
        return goTo(paths::changePin, location);
    if (isStartPage(location))
        return paths::home;
    // A location without a route, or whose route names no permission, passes here.
    const std::optional<Route> route = routeFor(location);
    if (route && route->permission && !roleCan(state.role, *route->permission))
        return paths::home;
    return std::nullopt;
}

QString resolveLocation(const QString &location, const RedirectState &state)
{
    QString current = location;
    // The rules settle within two steps; the bound only guards against a future rule that
    // would send two locations to each other.
    for (int step = 0; step < 4; ++step) {
        const std::optional<QString> next = redirectFor(current, state);
        if (!next)
            return current;
        current = *next;
    }
    return current;
}
