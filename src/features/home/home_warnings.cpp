/*
 * Decides which warnings the home screen shows and words them. The two shows... functions hold the
 * role rules; the page uses them to choose what to read, and homeWarningsFor() applies them again
 * to what was read, so both sides agree.
 */
#include "features/home/home_warnings.h"

#include "services/paths.h"
#include "domain/permission.h"

namespace {

constexpr int kNamedIngredients = 4;

HomeWarning backupTrouble(const HomeWarningInputs &in)
{
    // The card is admitted by the right to view reports, which need not include the right to back
    // up; then it carries no button.
    const bool canAct = roleCan(in.role, Permission::backup);
    // A recorded error is more telling than the general sentence about two days, so it comes
    // first.
    const QString subtitle = in.autoBackup.lastError
        ? QStringLiteral("Lỗi: ") + *in.autoBackup.lastError
        : QStringLiteral("Đã quá 2 ngày chưa có bản sao lưu tự động thành công.");
    return {HomeWarning::Kind::backupTrouble, QStringLiteral("Sao lưu tự động đang gặp sự cố"),
        subtitle, canAct ? std::optional(QStringLiteral("Kiểm tra")) : std::nullopt, paths::backup,
        true};
}

HomeWarning backupReminder()
{
    return {HomeWarning::Kind::backupReminder, QStringLiteral("Hãy sao lưu dữ liệu"),
        QStringLiteral("Dữ liệu chỉ nằm trên máy này. Chưa sao lưu gần đây (hơn 7 ngày)."),
        QStringLiteral("Sao lưu ngay"), paths::backup, false};
}

HomeWarning lowStock(const HomeWarningInputs &in)
{
    const QString title = QString::number(in.lowStock.size()) + QStringLiteral(" ")
        + in.labels.lc(LabelKey::ingredient) + QStringLiteral(" sắp hết hoặc đã hết");
    // With six names the title counts 6, while the subtitle lists the first four and ends in "…".
    // With four or fewer, all are listed and nothing is added.
    QString subtitle = in.lowStock.mid(0, kNamedIngredients).join(QStringLiteral(", "));
    if (in.lowStock.size() > kNamedIngredients)
        subtitle += QStringLiteral("…");
    return {HomeWarning::Kind::lowStock, title, subtitle, QStringLiteral("Mở kho"),
        paths::inventory, true};
}

} // namespace

bool showsBackupReminder(std::optional<StaffRole> role, const AutoBackupStatus &autoBackup)
{
    return roleCan(role, Permission::backup) && !autoBackup.healthy();
}

bool showsLowStock(std::optional<StaffRole> role)
{
    return roleCan(role, Permission::manageInventory);
}

QList<HomeWarning> homeWarningsFor(const HomeWarningInputs &in)
{
    QList<HomeWarning> warnings;
    // The order of these checks is the order of the cards on screen.
    if (in.autoBackup.needsAttention && roleCan(in.role, Permission::viewReports))
        warnings.append(backupTrouble(in));
    if (showsBackupReminder(in.role, in.autoBackup) && in.reminderDue)
        warnings.append(backupReminder());
    if (showsLowStock(in.role) && !in.lowStock.isEmpty())
        warnings.append(lowStock(in));
    return warnings;
}
