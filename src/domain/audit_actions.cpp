#include "domain/audit_actions.h"

#include <QHash>

namespace {

struct ActionInfo
{
    const char16_t *code;
    const char *label;
};

using enum AuditCategory;

// The labels, in the order the audit screen's legend lists them.
const ActionInfo actionTable[] = {
    {u"owner_setup", "Thiết lập tài khoản Chủ"},
    {u"login_ok", "Đăng nhập"},
    {u"login_failed", "Đăng nhập sai PIN"},
    {u"approval_granted", "Duyệt thao tác bằng PIN"},
    {u"approval_failed", "Duyệt thao tác sai PIN"},
    {u"staff_created", "Thêm nhân viên"},
    {u"staff_renamed", "Đổi tên nhân viên"},
    {u"staff_role_changed", "Đổi vai trò"},
    {u"staff_pin_reset", "Đặt lại PIN cho nhân viên"},
    {u"staff_pin_changed", "Đổi PIN"},
    {u"staff_deactivated", "Ngừng hoạt động nhân viên"},
    {u"staff_reactivated", "Kích hoạt lại nhân viên"},
    {u"recovery_code_created", "Tạo mã khôi phục"},
    {u"recovery_used", "Dùng mã khôi phục"},
    {u"discount_approved", "Duyệt giảm giá vượt ngưỡng"},
    {u"order_voided", "Hủy đơn"},
    {u"shift_opened", "Mở ca làm việc"},
    {u"shift_closed", "Chốt ca làm việc"},
    {u"money_created", "Lập phiếu thu/chi"},
    {u"money_edited", "Sửa phiếu thu/chi"},
    {u"money_voided", "Hủy phiếu thu/chi"},
    {u"money_setting_changed", "Đổi danh mục / số dư đầu kỳ thu chi"},
    {u"stock_received", "Nhập kho / tồn đầu"},
    {u"stock_wasted", "Hủy kho / dùng nội bộ"},
    {u"stock_reversed", "Đảo phiếu kho"},
    {u"stock_count_confirmed", "Xác nhận kiểm kê"},
    {u"stock_setting_changed", "Đổi nguyên liệu / cài đặt kho"},
    {u"recipe_changed", "Sửa công thức món"},
    {u"data_exported", "Xuất dữ liệu"},
    {u"revenue_book_exported", "Xuất Sổ doanh thu S1a"},
    {u"backup_created", "Tạo bản sao lưu"},
    {u"backup_restored", "Khôi phục dữ liệu"},
    {u"data_wiped", "Xóa toàn bộ dữ liệu"},
    {u"security_setting_changed", "Đổi cài đặt bảo mật"},
    {u"auto_backup_enabled", "Bật sao lưu tự động"},
    {u"auto_backup_disabled", "Tắt sao lưu tự động"},
    {u"auto_backup_failed", "Sao lưu tự động lỗi liên tiếp"},
    {u"backup_encryption_enabled", "Bật mã hóa tệp sao lưu"},
    {u"backup_password_changed", "Đổi mật khẩu sao lưu"},
    {u"backup_recovery_regenerated", "Tạo mã khôi phục sao lưu mới"},
    {u"lan_server_enabled", "Bật máy chủ LAN"},
    {u"lan_server_disabled", "Tắt máy chủ LAN"},
    {u"lan_device_paired", "Ghép nối máy khách (LAN)"},
    {u"lan_device_revoked", "Thu hồi máy khách (LAN)"},
    {u"labels_changed", "Đổi tên gọi theo ngành nghề"},
};

// The codes of a group in the order the filter lists them.
const QHash<AuditCategory, QStringList> &categoryOrder()
{
    static const QHash<AuditCategory, QStringList> order = [] {
        const auto list = [](std::initializer_list<const char16_t *> codes) {
            QStringList result;
            for (const char16_t *code : codes)
                result.append(QString::fromUtf16(code));
            return result;
        };
        return QHash<AuditCategory, QStringList>{
            {login, list({u"login_ok", u"login_failed", u"approval_granted", u"approval_failed"})},
            {staff, list({u"owner_setup", u"staff_created", u"staff_renamed", u"staff_role_changed",
                          u"staff_pin_reset", u"staff_pin_changed", u"staff_deactivated",
                          u"staff_reactivated", u"recovery_code_created", u"recovery_used",
                          u"security_setting_changed"})},
            {orders, list({u"discount_approved", u"order_voided", u"shift_opened", u"shift_closed"})},
            {money, list({u"money_created", u"money_edited", u"money_voided",
                          u"money_setting_changed"})},
            {inventory, list({u"stock_received", u"stock_wasted", u"stock_reversed",
                              u"stock_count_confirmed", u"stock_setting_changed",
                              u"recipe_changed"})},
            {data, list({u"data_exported", u"revenue_book_exported", u"backup_created",
                         u"backup_restored", u"data_wiped", u"backup_encryption_enabled",
                         u"backup_password_changed", u"backup_recovery_regenerated",
                         u"auto_backup_enabled", u"auto_backup_disabled", u"auto_backup_failed",
                         u"labels_changed", u"lan_server_enabled", u"lan_server_disabled",
                         u"lan_device_paired", u"lan_device_revoked"})},
        };
    }();
    return order;
}

} // namespace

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
    return categoryOrder().value(category);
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
