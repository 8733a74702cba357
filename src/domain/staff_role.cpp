/*
 * Converts roles to display labels and stored indexes to roles.
 */
#include "domain/staff_role.h"

QString staffRoleLabel(StaffRole role)
{
    switch (role) {
    case StaffRole::owner:
        return QStringLiteral("Chủ");
    case StaffRole::manager:
        return QStringLiteral("Quản lý");
    case StaffRole::cashier:
        return QStringLiteral("Thu ngân");
    }
    // Reached only by a value outside the enum, which a cast can produce.
    return {};
}

std::optional<StaffRole> staffRoleFromIndex(qint64 index)
{
    if (index < 0 || index >= staffRoleCount)
        return std::nullopt;
    return static_cast<StaffRole>(index);
}
