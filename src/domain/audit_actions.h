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

// What an audit row records. Stores name the action by this type, so no row can carry a code
// without a label; the stored code is auditActionCode() ("order_voided").
enum class AuditAction {
    ownerSetup,
    loginOk,
    loginFailed,
    approvalGranted,
    approvalFailed,
    staffCreated,
    staffRenamed,
    staffRoleChanged,
    staffPinReset,
    staffPinChanged,
    staffDeactivated,
    staffReactivated,
    recoveryCodeCreated,
    recoveryUsed,
    discountApproved,
    orderVoided,
    shiftOpened,
    shiftClosed,
    moneyCreated,
    moneyEdited,
    moneyVoided,
    moneySettingChanged,
    stockReceived,
    stockWasted,
    stockReversed,
    stockCountConfirmed,
    stockSettingChanged,
    recipeChanged,
    dataExported,
    revenueBookExported,
    backupCreated,
    backupRestored,
    dataWiped,
    securitySettingChanged,
    autoBackupEnabled,
    autoBackupDisabled,
    autoBackupFailed,
    backupEncryptionEnabled,
    backupPasswordChanged,
    backupRecoveryRegenerated,
    lanServerEnabled,
    lanServerDisabled,
    lanDevicePaired,
    lanDeviceRevoked,
    labelsChanged
};

// The code stored in audit_log.action.
QString auditActionCode(AuditAction action);

// The chip label of a group: "Đăng nhập", "Nhân viên", …
QString auditCategoryLabel(AuditCategory category);

// The action codes a group covers.
QStringList auditCategoryActions(AuditCategory category);

// The Vietnamese label of a stored action code; an unknown code is returned unchanged.
QString auditActionLabel(const QString &action);

// Every known action code, in the order of the label table.
QStringList allAuditActions();
