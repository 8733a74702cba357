#pragma once

#include "domain/actor.h"
#include "domain/app_exception.h"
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

// The refusal for a guarded call made while nobody is signed in: "Vui lòng đăng nhập.".
AppException signInRequired();
// The refusal for a role that lacks a permission: "Bạn không có quyền thực hiện thao tác này.".
AppException permissionDenied();

// The check every guarded operation runs before it reads or writes anything: refuses with
// signInRequired() when there is no `actor` and with permissionDenied() when the actor's role
// lacks `permission`. Returns the actor to record as the author of the write.
Actor requirePermission(const std::optional<Actor> &actor, Permission permission);
