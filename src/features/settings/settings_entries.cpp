/*
 * Holds the entries of the settings hub in a fixed order and picks out those open to a given role.
 * An entry joins its texts and icon with an optional permission and a target, which is either a
 * route with its path or something opened without one. Only the permission decides whether
 * settingsEntriesFor() passes an entry on.
 */
#include "features/settings/settings_entries.h"

#include "services/paths.h"

// Values are given by position: title, subtitle, icon, permission, target, path. A path is set
// exactly for the SettingsTarget::route entries; the other two leave it empty. std::nullopt as
// permission opens an entry to every role.
const QList<SettingsEntry> &allSettingsEntries()
{
    static const QList<SettingsEntry> entries = {
        {QStringLiteral("Nhật ký thao tác"),
            QStringLiteral("Ai đã làm gì: đăng nhập, hủy đơn, sao lưu, đổi quyền..."),
            AppIcon::historyDocument, Permission::viewAuditLog, SettingsTarget::route,
            paths::audit},
        {QStringLiteral("Nhân viên và bảo mật"),
            QStringLiteral("Thêm nhân viên, đặt lại PIN, mã khôi phục, tự khóa"), AppIcon::badge,
            Permission::manageUsers, SettingsTarget::route, paths::staff},
        {QStringLiteral("Thông tin quán"), QStringLiteral("Tên, địa chỉ, số điện thoại của quán"),
            AppIcon::storefront, Permission::editShopInfo, SettingsTarget::route,
            paths::shopProfile},
        {QStringLiteral("Mẫu phiếu in"),
            QStringLiteral("Wifi, mã QR chuyển khoản, câu cảm ơn và xem trước phiếu"),
            AppIcon::longReceipt, Permission::editShopInfo, SettingsTarget::route,
            paths::receipt},
        {QStringLiteral("Danh mục thu chi"),
            QStringLiteral("Thêm, đổi tên, ẩn danh mục; số dư đầu kỳ của sổ"),
            AppIcon::categories, Permission::manageMoney, SettingsTarget::route,
            paths::moneyCategories},
        {QStringLiteral("Máy in"),
            QStringLiteral("Máy in nhiệt qua mạng hoặc máy in đã cài trên máy này"), AppIcon::printer,
            Permission::editPrinter, SettingsTarget::route, paths::printer},
        {QStringLiteral("Sao lưu và khôi phục dữ liệu"),
            QStringLiteral("Lưu dữ liệu ra tệp, khôi phục, xóa toàn bộ dữ liệu"),
            AppIcon::backupCloud, Permission::backup, SettingsTarget::route, paths::backup},
        {QStringLiteral("Máy chủ LAN"),
            QStringLiteral("Nhiều máy trong quán dùng chung dữ liệu: máy chủ, tablet, thu hồi máy"),
            AppIcon::network, Permission::manageLan, SettingsTarget::route, paths::lan},
        {QStringLiteral("Tên gọi theo ngành"),
            QStringLiteral(
                "Đổi chữ \"món, bàn, bếp…\" cho hợp quán: quần áo, tạp hóa, nhà hàng, spa"),
            AppIcon::label, Permission::manageLabels, SettingsTarget::route, paths::labels},
        {QStringLiteral("Giới thiệu"), {}, AppIcon::info, std::nullopt, SettingsTarget::route,
            paths::about},
        {QStringLiteral("Miễn trừ trách nhiệm"), {}, AppIcon::gavel, std::nullopt,
            SettingsTarget::disclaimerDialog, {}},
        {QStringLiteral("Giấy phép mã nguồn mở"), {}, AppIcon::document, std::nullopt,
            SettingsTarget::openSourceNotices, {}},
    };
    return entries;
}

// Copies the entries that pass, in list order. The three without a permission pass for an absent
// role too; a role granted only editShopInfo gets five, those three plus the shop information and
// the receipt template.
QList<SettingsEntry> settingsEntriesFor(std::optional<StaffRole> role)
{
    QList<SettingsEntry> allowed;
    for (const SettingsEntry &entry : allSettingsEntries()) {
        // The missing permission is tested first, because dereferencing an empty optional is
        // undefined.
        if (!entry.permission || roleCan(role, *entry.permission))
            allowed.append(entry);
    }
    return allowed;
}
