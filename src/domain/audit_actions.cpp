#include "domain/audit_actions.h"

#include <QHash>

namespace {

struct ActionInfo
{
    AuditAction action;
    const char16_t *code;
    const char *label;
};

using enum AuditCategory;
using enum AuditAction;

// The labels, in the order the audit screen's legend lists them; one row per AuditAction.
const ActionInfo actionTable[] = {
    {ownerSetup, u"owner_setup", "Thiết lập tài khoản Chủ"},
    {loginOk, u"login_ok", "Đăng nhập"},
    {loginFailed, u"login_failed", "Đăng nhập sai PIN"},
    {approvalGranted, u"approval_granted", "Duyệt thao tác bằng PIN"},
    {approvalFailed, u"approval_failed", "Duyệt thao tác sai PIN"},
    {staffCreated, u"staff_created", "Thêm nhân viên"},
    {staffRenamed, u"staff_renamed", "Đổi tên nhân viên"},
    {staffRoleChanged, u"staff_role_changed", "Đổi vai trò"},
    {staffPinReset, u"staff_pin_reset", "Đặt lại PIN cho nhân viên"},
    {staffPinChanged, u"staff_pin_changed", "Đổi PIN"},
    {staffDeactivated, u"staff_deactivated", "Ngừng hoạt động nhân viên"},
    {staffReactivated, u"staff_reactivated", "Kích hoạt lại nhân viên"},
    {recoveryCodeCreated, u"recovery_code_created", "Tạo mã khôi phục"},
    {recoveryUsed, u"recovery_used", "Dùng mã khôi phục"},
    {discountApproved, u"discount_approved", "Duyệt giảm giá vượt ngưỡng"},
    {orderVoided, u"order_voided", "Hủy đơn"},
    {shiftOpened, u"shift_opened", "Mở ca làm việc"},
    {shiftClosed, u"shift_closed", "Chốt ca làm việc"},
    {moneyCreated, u"money_created", "Lập phiếu thu/chi"},
    {moneyEdited, u"money_edited", "Sửa phiếu thu/chi"},
    {moneyVoided, u"money_voided", "Hủy phiếu thu/chi"},
    {moneySettingChanged, u"money_setting_changed", "Đổi danh mục / số dư đầu kỳ thu chi"},
    {stockReceived, u"stock_received", "Nhập kho / tồn đầu"},
    {stockWasted, u"stock_wasted", "Hủy kho / dùng nội bộ"},
    {stockReversed, u"stock_reversed", "Đảo phiếu kho"},
    {stockCountConfirmed, u"stock_count_confirmed", "Xác nhận kiểm kê"},
    {stockSettingChanged, u"stock_setting_changed", "Đổi nguyên liệu / cài đặt kho"},
    {recipeChanged, u"recipe_changed", "Sửa công thức món"},
    {dataExported, u"data_exported", "Xuất dữ liệu"},
    {revenueBookExported, u"revenue_book_exported", "Xuất Sổ doanh thu S1a"},
    {backupCreated, u"backup_created", "Tạo bản sao lưu"},
    {backupRestored, u"backup_restored", "Khôi phục dữ liệu"},
    {dataWiped, u"data_wiped", "Xóa toàn bộ dữ liệu"},
    {securitySettingChanged, u"security_setting_changed", "Đổi cài đặt bảo mật"},
    {autoBackupEnabled, u"auto_backup_enabled", "Bật sao lưu tự động"},
    {autoBackupDisabled, u"auto_backup_disabled", "Tắt sao lưu tự động"},
    {autoBackupFailed, u"auto_backup_failed", "Sao lưu tự động lỗi liên tiếp"},
    {backupEncryptionEnabled, u"backup_encryption_enabled", "Bật mã hóa tệp sao lưu"},
    {backupPasswordChanged, u"backup_password_changed", "Đổi mật khẩu sao lưu"},
    {backupRecoveryRegenerated, u"backup_recovery_regenerated", "Tạo mã khôi phục sao lưu mới"},
    {lanServerEnabled, u"lan_server_enabled", "Bật máy chủ LAN"},
    {lanServerDisabled, u"lan_server_disabled", "Tắt máy chủ LAN"},
    {lanDevicePaired, u"lan_device_paired", "Ghép nối máy khách (LAN)"},
    {lanDeviceRevoked, u"lan_device_revoked", "Thu hồi máy khách (LAN)"},
    {labelsChanged, u"labels_changed", "Đổi tên gọi theo ngành nghề"},
};

static_assert(std::size(actionTable) == size_t(labelsChanged) + 1);

// The actions of a group in the order the filter lists them.
const QHash<AuditCategory, QList<AuditAction>> &categoryOrder()
{
    static const QHash<AuditCategory, QList<AuditAction>> order {
        {login, {loginOk, loginFailed, approvalGranted, approvalFailed}},
        {staff, {ownerSetup, staffCreated, staffRenamed, staffRoleChanged, staffPinReset, staffPinChanged, staffDeactivated, staffReactivated, recoveryCodeCreated, recoveryUsed, securitySettingChanged}},
        {orders, {discountApproved, orderVoided, shiftOpened, shiftClosed}},
        {money, {moneyCreated, moneyEdited, moneyVoided, moneySettingChanged}},
        {inventory, {stockReceived, stockWasted, stockReversed, stockCountConfirmed, stockSettingChanged, recipeChanged}},
        {data, {dataExported, revenueBookExported, backupCreated, backupRestored, dataWiped, backupEncryptionEnabled, backupPasswordChanged, backupRecoveryRegenerated, autoBackupEnabled, autoBackupDisabled, autoBackupFailed, labelsChanged, lanServerEnabled, lanServerDisabled, lanDevicePaired, lanDeviceRevoked}},
    };
    return order;
}

} // namespace

QString auditActionCode(AuditAction action)
{
    for (const ActionInfo &info : actionTable) {
        if (info.action == action)
            return QString::fromUtf16(info.code);
    }
    return {};
}

QString auditCategoryLabel(AuditCategory category)
{
    switch (category) {
    case login:
        return QStringLiteral("Đăng nhập");
    case staff:
        return QStringLiteral("Nhân viên");
    case orders:
        return QStringLiteral("Đơn hàng");
    case money:
        return QStringLiteral("Thu chi");
    case inventory:
        return QStringLiteral("Kho");
    case data:
        return QStringLiteral("Dữ liệu");
    }
    return {};
}

QStringList auditCategoryActions(AuditCategory category)
{
    QStringList codes;
    for (AuditAction action : categoryOrder().value(category))
        codes.append(auditActionCode(action));
    return codes;
}

QString auditActionLabel(const QString &action)
{
    for (const ActionInfo &info : actionTable) {
        if (action == QStringView(info.code))
            return QString::fromUtf8(info.label);
    }
    return action;
}

QStringList allAuditActions()
{
    QStringList codes;
    for (const ActionInfo &info : actionTable)
        codes.append(QString::fromUtf16(info.code));
    return codes;
}
