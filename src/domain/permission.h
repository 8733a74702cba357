#pragma once

#include "domain/actor.h"
#include "domain/enum_values.h"
#include "domain/staff_role.h"

#include <array>
#include <optional>

// What a staff member may do. The order is fixed: it is also the order of the owner's full set.
enum class Permission {
    sell,
    voidUnpaidOrder,
    voidPaidOrder,
    approveDiscount,
    discountAnyPercent,
    viewAllOrders,
    viewReports,
    exportData,
    exportRevenueBook,
    editMenu,
    editTables,
    importMenu,
    editShopInfo,
    editPrinter,
    backup,
    restore,
    wipeData,
    manageUsers,
    changeSecurityThresholds,
    viewAuditLog,
    manageMoney,
    manageInventory,
    manageLan,
    manageLabels,
};

inline constexpr int permissionCount = 24;

// Every permission, in order.
inline constexpr auto allPermissions = enumValues<Permission, permissionCount>();

// Whether `role` holds `permission` in the fixed role matrix; false when there is no role.
bool roleCan(std::optional<StaffRole> role, Permission permission);

// The check every guarded operation runs before it writes anything.
// - An empty `actorOf` means internal work: nothing is checked and none is returned.
// - Otherwise `actorOf` is called now; when nobody is signed in it throws AppException
//   "Vui lòng đăng nhập.", and when the actor's role lacks `permission` it throws
//   AppException "Bạn không có quyền thực hiện thao tác này.".
// Returns the actor to record as the author of the write.
std::optional<Actor> requirePermission(const ActorFn &actorOf, Permission permission);
