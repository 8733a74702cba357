#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The filter groups of the audit log. Every action code belongs to exactly one group.
enum class AuditCategory { login, staff, orders, money, inventory, data };

inline constexpr AuditCategory allAuditCategories[] = {
    AuditCategory::login, AuditCategory::staff,     AuditCategory::orders,
    AuditCategory::money, AuditCategory::inventory, AuditCategory::data,
};

// The chip label of a group: "Đăng nhập", "Nhân viên", …
QString auditCategoryLabel(AuditCategory category);

// The action codes a group covers.
QStringList auditCategoryActions(AuditCategory category);

// The Vietnamese label of an action code; an unknown code is returned unchanged.
QString auditActionLabel(const QString &action);

// Every known action code, in the order of the label table.
QStringList allAuditActions();
