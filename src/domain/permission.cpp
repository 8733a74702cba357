/*
 * Decides what each staff role may do, from one constant table with a row per permission.
 * requirePermission is the guard that throws, and it relies on roleCan, which only answers yes or
 * no. The table is indexed by the permission's number, so its length and row order are checked at
 * compile time.
 */
#include "domain/permission.h"

#include "domain/app_exception.h"

namespace {

struct MatrixRow
{
    Permission permission;
    bool owner;
    bool manager;
    bool cashier;
};

// The role matrix, fixed in the program. Rows in Permission order.
constexpr MatrixRow roleMatrix[] = {
    {Permission::sell, true, true, true},
    {Permission::voidUnpaidOrder, true, true, true},
    {Permission::voidPaidOrder, true, true, false},
    {Permission::approveDiscount, true, true, false},
    {Permission::discountAnyPercent, true, true, false},
    {Permission::viewAllOrders, true, true, false},
    {Permission::viewReports, true, true, false},
    {Permission::exportData, true, true, false},
    {Permission::exportRevenueBook, true, false, false},
    {Permission::editMenu, true, true, false},
    {Permission::editTables, true, true, false},
    {Permission::importMenu, true, true, false},
    {Permission::editShopInfo, true, true, false},
    {Permission::editPrinter, true, true, false},
    {Permission::backup, true, false, false},
    {Permission::restore, true, false, false},
    {Permission::wipeData, true, false, false},
    {Permission::manageUsers, true, false, false},
    {Permission::changeSecurityThresholds, true, false, false},
    {Permission::viewAuditLog, true, false, false},
    {Permission::manageMoney, true, true, false},
    {Permission::manageInventory, true, true, false},
    {Permission::manageLan, true, false, false},
    {Permission::manageLabels, true, false, false},
};

// A permission added without a row stops the build here, instead of letting roleCan read past the
// end of the table.
static_assert(std::size(roleMatrix) == permissionCount);

// The length check alone would miss two swapped rows, which would silently give one permission the
// rights of another.
constexpr bool rowsFollowPermissionOrder()
{
    for (int i = 0; i < permissionCount; ++i) {
        if (roleMatrix[i].permission != static_cast<Permission>(i))
            return false;
    }
    return true;
}
static_assert(rowsFollowPermissionOrder());

} // namespace

bool roleCan(std::optional<StaffRole> role, Permission permission)
{
    // No role means no rights, whatever the permission.
    if (!role)
        return false;
    const MatrixRow &row = roleMatrix[static_cast<int>(permission)];
    switch (*role) {
    case StaffRole::owner:
        return row.owner;
    case StaffRole::manager:
        return row.manager;
    case StaffRole::cashier:
        return row.cashier;
    }
    // A role value outside the enum is refused too, so a new role has no rights until it gets a
    // column and a case.
    return false;
}

AppException signInRequired()
{
    return AppException(QStringLiteral("Vui lòng đăng nhập."));
}

AppException permissionDenied()
{
    return AppException(QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
}

Actor requirePermission(const std::optional<Actor> &actor, Permission permission)
{
    // Being signed in is checked first, so someone without an actor is asked to sign in rather
    // than told they lack the right.
    if (!actor)
        throw signInRequired();
    if (!roleCan(actor->role(), permission))
        throw permissionDenied();
    // Returns the actor itself, so the caller can go on without testing the optional again.
    return *actor;
}
