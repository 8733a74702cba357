/*
 * Turns a role and the shop's words into the tiles of the home screen. Candidates are listed with
 * the permission they need, and those the role passes are returned in list order.
 */
#include "features/home/home_tiles.h"

#include "services/paths.h"
#include "domain/permission.h"

QList<HomeTile> homeTilesFor(std::optional<StaffRole> role, const LabelSet &labels)
{
    struct Candidate
    {
        HomeTile tile;
        // Empty when any role may open the area.
        std::optional<Permission> needs;
    };
    const QList<Candidate> all = {
        {{QStringLiteral("Bán hàng"), AppIcon::pointOfSale, paths::sales}, std::nullopt},
        {{labels.of(LabelKey::menu), AppIcon::menuBook, paths::menu}, Permission::editMenu},
        {{QStringLiteral("Ca làm việc"), AppIcon::schedule, paths::shift}, std::nullopt},
        {{QStringLiteral("Kho"), AppIcon::inventory, paths::inventory},
            Permission::manageInventory},
        {{QStringLiteral("Thu chi"), AppIcon::wallet, paths::money}, Permission::manageMoney},
        {{QStringLiteral("Lịch sử"), AppIcon::receipt, paths::history}, std::nullopt},
        {{QStringLiteral("Báo cáo"), AppIcon::barChart, paths::reports}, Permission::viewReports},
        {{QStringLiteral("Cài đặt"), AppIcon::settings, paths::settings}, std::nullopt},
    };
    QList<HomeTile> tiles;
    // Needed before the loop: candidates without a permission would otherwise be offered even when
    // there is no role.
    if (!role)
        return tiles;
    for (const Candidate &candidate : all) {
        if (!candidate.needs || roleCan(role, *candidate.needs))
            tiles.append(candidate.tile);
    }
    return tiles;
}
