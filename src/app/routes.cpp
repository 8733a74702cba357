/*
 * Holds the table of paths with their permissions and the lookups over it. StackRouter uses
 * routeFor() to turn a path outside the table into home before the redirect runs, so a new screen
 * needs a row here as well as a factory in registerScreens().
 */
#include "app/routes.h"

#include <algorithm>

const QList<Route> &routeTable()
{
    using P = Permission;
    // Built on the first call and kept for the rest of the run, so callers may hold the returned
    // reference.
    static const QList<Route> table = {
        {paths::splash, std::nullopt},
        {paths::disclaimer, std::nullopt},
        {paths::setupOwner, std::nullopt},
        {paths::login, std::nullopt},
        {paths::changePin, std::nullopt},
        {paths::staff, P::manageUsers},
        {paths::audit, P::viewAuditLog},
        {paths::home, std::nullopt},
        {paths::sales, std::nullopt},
        {paths::menu, P::editMenu},
        {paths::history, std::nullopt},
        {paths::reports, P::viewReports},
        {paths::shift, std::nullopt},
        {paths::money, P::manageMoney},
        {paths::inventory, P::manageInventory},
        {paths::stockCount, P::manageInventory},
        {paths::moneyCategories, P::manageMoney},
        {paths::lan, P::manageLan},
        {paths::labels, P::manageLabels},
        {paths::settings, std::nullopt},
        {paths::shopProfile, P::editShopInfo},
        {paths::backup, P::backup},
        {paths::printer, P::editPrinter},
        {paths::receipt, P::editShopInfo},
        {paths::about, std::nullopt},
    };
    return table;
}

std::optional<Route> routeFor(const QString &path)
{
    // An empty result means an unknown path; a Route with an empty `permission` is known but names
    // none, as paths::sales does.
    const QList<Route> &table = routeTable();
    const auto it = std::find_if(
        table.cbegin(), table.cend(), [&](const Route &r) { return r.path == path; });
    if (it == table.cend())
        return std::nullopt;
    return *it;
}

bool isStartPage(const QString &path)
{
    return path == paths::disclaimer || path == paths::splash || path == paths::login
        || path == paths::setupOwner;
}
