/*
 * Checks where a person is sent, from single redirect steps up to settled paths. The table of
 * cases feeds redirectFor, which answers one step or nothing, while resolveLocation is asked for
 * the path where the steps end. The states come from a few shared constants and from signedIn,
 * varied through with. The last part runs the route table against each role's lists of open and
 * refused paths, so a change of routes or permissions has to be matched here.
 */
#include "app/redirect.h"
#include "app/routes.h"
#include "support/case_names.h"
#include "support/qt_printers.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Gives a state past the disclaimer and the owner setup. Fields not set here keep their defaults,
// so the cases that need setupHeld or mustChangePin add them through with.
RedirectState signedIn(StaffRole role)
{
    RedirectState state;
    state.disclaimerAccepted = true;
    state.needsOwnerSetup = false;
    state.role = role;
    return state;
}

// Takes the state by value, so the shared constants stay as they are. `change` is a plain function
// pointer, which only lambdas without captures convert to.
RedirectState with(RedirectState state, void (*change)(RedirectState &))
{
    change(state);
    return state;
}

struct RedirectCase
{
    const char *name;
    RedirectState state;
    QString location;
    // The next path of a single step; nullopt means the person stays at `location`.
    std::optional<QString> expected;
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const RedirectCase &c, std::ostream *out)
{
    *out << c.name;
}

// Nothing is set, which differs from a refused disclaimer: the cases expect splash for this state
// and the disclaimer page for `notAccepted`.
const RedirectState loading {};
const RedirectState notAccepted = [] {
    RedirectState s;
    s.disclaimerAccepted = false;
    return s;
}();
// needsOwnerSetup is left unset, a third answer beside true and false. Asked for login, this state
// is held on splash, `noOwner` goes to setup and `signedOut` stays.
const RedirectState staffLoading = [] {
    RedirectState s;
    s.disclaimerAccepted = true;
    return s;
}();
const RedirectState noOwner = [] {
    RedirectState s;
    s.disclaimerAccepted = true;
    s.needsOwnerSetup = true;
    return s;
}();
const RedirectState signedOut = [] {
    RedirectState s;
    s.disclaimerAccepted = true;
    s.needsOwnerSetup = false;
    return s;
}();

class RedirectRules : public testing::TestWithParam<RedirectCase>
{
};

TEST_P(RedirectRules, SendsThePersonWhereTheFirstApplyingRuleSays)
{
    const RedirectCase &c = GetParam();
    EXPECT_EQ(redirectFor(c.location, c.state), c.expected);
}

// Several rows pin the order of the rules. A held setup wins over a signed-in owner, who is sent
// from home to setupOwner, but it loses to staff data still loading, where the same request gives
// splash. Keep such pairs when adding a rule, since they are what shows that one rule is asked
// before another.
const RedirectCase redirectCases[] = {
    {"DataLoadingHoldsOnSplash", loading, paths::sales, paths::splash},
    {"DataLoadingOnSplashStays", loading, paths::splash, std::nullopt},
    {"UnacceptedDisclaimerBeforeStaffLoaded", notAccepted, paths::home, paths::disclaimer},
    {"UnacceptedDisclaimerStays", notAccepted, paths::disclaimer, std::nullopt},
    {"StaffLoadingHoldsOnSplash", staffLoading, paths::login, paths::splash},
    {"NoOwnerGoesToSetup", noOwner, paths::login, paths::setupOwner},
    {"NoOwnerOnSetupStays", noOwner, paths::setupOwner, std::nullopt},
    {"HoldKeepsSetupWithAnOwner",
        with(signedIn(StaffRole::owner), [](RedirectState &s) { s.setupHeld = true; }), paths::home,
        paths::setupOwner},
    {"HoldSendsLoginToSetup", with(signedOut, [](RedirectState &s) { s.setupHeld = true; }),
        paths::login, paths::setupOwner},
    {"HoldBeforeNoOwnerLoading", with(staffLoading, [](RedirectState &s) { s.setupHeld = true; }),
        paths::home, paths::splash},
    {"NobodySignedInGoesToLogin", signedOut, paths::home, paths::login},
    {"NobodySignedInOnLoginStays", signedOut, paths::login, std::nullopt},
    {"ForcedPinChangeFromHome",
        with(signedIn(StaffRole::cashier), [](RedirectState &s) { s.mustChangePin = true; }),
        paths::home, paths::changePin},
    {"ForcedPinChangeStays",
        with(signedIn(StaffRole::manager), [](RedirectState &s) { s.mustChangePin = true; }),
        paths::changePin, std::nullopt},
    {"ChangePinIsNoStartPage", signedIn(StaffRole::cashier), paths::changePin, std::nullopt},
    {"SignedInOnLoginGoesHome", signedIn(StaffRole::cashier), paths::login, paths::home},
    {"SignedInOnSplashGoesHome", signedIn(StaffRole::owner), paths::splash, paths::home},
    {"SignedInOnDisclaimerGoesHome", signedIn(StaffRole::owner), paths::disclaimer, paths::home},
    {"SignedInOnSetupGoesHome", signedIn(StaffRole::owner), paths::setupOwner, paths::home},
    {"MissingPermissionGoesHome", signedIn(StaffRole::cashier), paths::reports, paths::home},
    {"HeldPermissionStays", signedIn(StaffRole::manager), paths::reports, std::nullopt},
    {"HomeStays", signedIn(StaffRole::cashier), paths::home, std::nullopt},
};

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, RedirectRules, testing::ValuesIn(redirectCases),
    [](const testing::TestParamInfo<RedirectCase> &info) { return std::string(info.param.name); });

TEST(Redirect, SettlesWithinTwoSteps)
{
    // Signed out, home leads to login, and the table above has login answering nothing for that
    // state, so the path rests there.
    EXPECT_EQ(resolveLocation(paths::home, signedOut), paths::login);
    EXPECT_EQ(resolveLocation(paths::login, signedIn(StaffRole::cashier)), paths::home);
    EXPECT_EQ(resolveLocation(paths::settings, loading), paths::splash);
}

TEST(Routes, TheTableHoldsTwentyFiveDistinctPaths)
{
    QSet<QString> seen;
    for (const Route &route : routeTable())
        seen.insert(route.path);
    // The two counts catch different slips: a path entered twice in place of another would still
    // give 25 routes but only 24 distinct paths.
    EXPECT_EQ(routeTable().size(), 25);
    EXPECT_EQ(seen.size(), 25);
    EXPECT_FALSE(routeFor(QStringLiteral("/nowhere")));
}

// Where a signed-in person asking for each guarded or open path ends.
struct RoleRoutes
{
    StaffRole role;
    QStringList opens;
    QStringList turnedBack;
};

void PrintTo(const RoleRoutes &c, std::ostream *out)
{
    *out << caseName(c.role);
}

class RoutePermissions : public testing::TestWithParam<RoleRoutes>
{
};

// An open path must resolve to itself and a refused one to home, both for a signed-in state
// without a held setup or a forced PIN change.
TEST_P(RoutePermissions, OpenOnlyWhatTheRoleMay)
{
    const RoleRoutes &c = GetParam();
    const RedirectState state = signedIn(c.role);
    for (const QString &path : c.opens)
        EXPECT_EQ(resolveLocation(path, state), path) << path.toStdString();
    for (const QString &path : c.turnedBack)
        EXPECT_EQ(resolveLocation(path, state), paths::home) << path.toStdString();
    // Every path of the table is covered by one of the two lists, apart from the start pages.
    for (const Route &route : routeTable()) {
        // Start pages are left out because a signed-in person is sent on from them. For a cashier
        // the lists hold 7 open and 14 refused paths; a new route that is no start page fails here
        // for every role until it is put in one of that role's lists.
        if (!isStartPage(route.path)) {
            EXPECT_TRUE(c.opens.contains(route.path) || c.turnedBack.contains(route.path))
                << route.path.toStdString();
        }
    }
}

const QStringList everyonesPaths = {paths::home, paths::sales, paths::history, paths::shift,
    paths::settings, paths::about, paths::changePin};

// The role alone names each test, so a role can have only one entry.
INSTANTIATE_TEST_SUITE_P(Roles, RoutePermissions,
    testing::Values(
        RoleRoutes {StaffRole::cashier, everyonesPaths,
            {paths::reports, paths::menu, paths::money, paths::inventory, paths::stockCount,
                paths::moneyCategories, paths::shopProfile, paths::receipt, paths::printer,
                paths::backup, paths::labels, paths::lan, paths::staff, paths::audit}},
        RoleRoutes {StaffRole::manager,
            everyonesPaths
                + QStringList {paths::reports, paths::menu, paths::money, paths::inventory,
                    paths::stockCount, paths::moneyCategories, paths::shopProfile, paths::receipt,
                    paths::printer},
            {paths::staff, paths::audit, paths::backup, paths::lan, paths::labels}},
        RoleRoutes {StaffRole::owner,
            everyonesPaths
                + QStringList {paths::reports, paths::menu, paths::money, paths::inventory,
                    paths::stockCount, paths::moneyCategories, paths::shopProfile, paths::receipt,
                    paths::printer, paths::staff, paths::audit, paths::backup, paths::lan,
                    paths::labels},
            {}}),
    [](const testing::TestParamInfo<RoleRoutes> &info) { return caseName(info.param.role); });

} // namespace
