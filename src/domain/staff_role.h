#pragma once

#include <QString>

#include <optional>

// The three staff roles, in their stored order: staff_users.role holds the index.
enum class StaffRole { owner = 0, manager = 1, cashier = 2 };

inline constexpr int staffRoleCount = 3;

// "Chủ", "Quản lý" or "Thu ngân", as lists, messages and dialogs show the role.
QString staffRoleLabel(StaffRole role);

// The role stored at `index`, or none when the index is outside the enum.
std::optional<StaffRole> staffRoleFromIndex(qint64 index);
