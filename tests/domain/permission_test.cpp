/*
 * Checks which permissions each role holds and how requirePermission answers a caller. The matrix
 * tests ask roleCan about every entry of allPermissions, while the others go through
 * requirePermission and compare either the refusal text or the actor it returns.
 */
#include "domain/permission.h"

#include "domain/app_exception.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

// The two refusals share an exception type and are told apart here by their text alone, so a
// change of wording has to be made here too.
const QString signInFirst = QStringLiteral("Vui lòng đăng nhập.");
const QString notAllowed = QStringLiteral("Bạn không có quyền thực hiện thao tác này.");

// The result keeps the order of allPermissions, and the list comparisons below depend on that
// order.
QList<Permission> permissionsOf(std::optional<StaffRole> role)
{
    QList<Permission> held;
    for (Permission p : allPermissions) {
        if (roleCan(role, p))
            held.append(p);
    }
    return held;
}

std::optional<Actor> signedIn(StaffRole role)
{
    return Actor(7, QStringLiteral("Lan"), role);
}

// The message requirePermission refuses with, or an empty text when it lets the call through.
QString refusal(const std::optional<Actor> &actor, Permission permission)
{
    // Only AppException is turned into text. Another exception leaves the helper and fails the
    // test instead of passing for a refusal.
    try {
        requirePermission(actor, permission);
        return {};
    } catch (const AppException &e) {
        return e.message();
    }
}

} // namespace

TEST(RoleCan, EachRoleHoldsItsShareOfTheMatrix)
{
    EXPECT_EQ(permissionsOf(StaffRole::owner),
        QList<Permission>(allPermissions.begin(), allPermissions.end()));
    EXPECT_EQ(permissionsOf(StaffRole::cashier),
        (QList<Permission> {Permission::sell, Permission::voidUnpaidOrder}));
    // The count catches a new permission that the manager also receives, which the next test would
    // let through.
    EXPECT_EQ(permissionsOf(StaffRole::manager).size(), 15);
    EXPECT_TRUE(permissionsOf(std::nullopt).isEmpty());
}

TEST(RoleCan, ManagerLacksTheOwnersOwnPermissions)
{
    const QList<Permission> ownerOnly = {
        Permission::exportRevenueBook,
        Permission::backup,
        Permission::restore,
        Permission::wipeData,
        Permission::manageUsers,
        Permission::changeSecurityThresholds,
        Permission::viewAuditLog,
        Permission::manageLan,
        Permission::manageLabels,
    };
    // Checks both directions: a listed permission must be denied and an unlisted one granted. A
    // new permission that the manager lacks fails here until it is added to the list.
    for (Permission p : allPermissions)
        EXPECT_EQ(roleCan(StaffRole::manager, p), !ownerOnly.contains(p)) << static_cast<int>(p);
}

TEST(RequirePermission, NobodySignedInIsAskedToSignIn)
{
    for (Permission p : {Permission::sell, Permission::wipeData})
        EXPECT_EQ(refusal(std::nullopt, p), signInFirst);
}

TEST(RequirePermission, RefusesRolesWithoutThePermission)
{
    struct Case
    {
        StaffRole role;
        Permission permission;
    };
    const Case cases[] = {
        {StaffRole::cashier, Permission::voidPaidOrder},
        {StaffRole::cashier, Permission::viewReports},
        {StaffRole::manager, Permission::exportRevenueBook},
        {StaffRole::manager, Permission::backup},
        {StaffRole::manager, Permission::manageUsers},
        {StaffRole::manager, Permission::viewAuditLog},
        {StaffRole::manager, Permission::manageLan},
        {StaffRole::manager, Permission::manageLabels},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(signedIn(c.role), c.permission), notAllowed)
            << static_cast<int>(c.role) << " " << static_cast<int>(c.permission);
}

TEST(RequirePermission, ReturnsTheActorWhenAllowed)
{
    // The result is the actor itself, not an optional, so a caller can go on with it without
    // another check for a missing sign-in.
    EXPECT_EQ(requirePermission(signedIn(StaffRole::cashier), Permission::sell),
        Actor(7, QStringLiteral("Lan"), StaffRole::cashier));
}
