#include "data/db/app_database.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/settings_repository.h"
#include "data/repositories/shift_repository.h"
#include "data/repositories/staff_repository.h"
#include "data/repositories/store_context.h"
#include "support/fake_clock.h"
#include "support/refusal.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kSignIn = u"Vui lòng đăng nhập."_s;
const QString kDenied = u"Bạn không có quyền thực hiện thao tác này."_s;

// Every store of one context.
struct Stores
{
    explicit Stores(const StoreContext &ctx)
        : audit(ctx), settings(ctx), staff(ctx), menu(ctx), orders(ctx), shifts(ctx),
          inventory(ctx)
    { }

    AuditRepository audit;
    SettingsRepository settings;
    StaffRepository staff;
    MenuRepository menu;
    OrderRepository orders;
    ShiftRepository shifts;
    InventoryRepository inventory;
};

struct GuardedCall
{
    const char *name;
    std::function<void(Stores &)> call;
};

// Each guarded call of the stores. Left out on purpose, because they are how a person gets to
// be signed in or must work before anyone is: authenticate, authenticateApprover,
// createFirstOwner, resetOwnerPinWithRecoveryCode, acceptDisclaimer; and the steps the program
// runs for itself after a print or a backup: markKitchenSent, markBackupNow.
const GuardedCall kGuardedCalls[] = {
    {"audit.list", [](Stores &s) { s.audit.list({}, {}, QDateTime(), QDateTime()); }},
    {"audit.actorNames", [](Stores &s) { s.audit.actorNames(); }},
    {"settings.saveLabels", [](Stores &s) { s.settings.saveLabels(LabelSet::cafe()); }},
    {"settings.setAutoLockMinutes", [](Stores &s) { s.settings.setAutoLockMinutes(5); }},
    {"settings.setCashierDiscountMaxPercent",
        [](Stores &s) { s.settings.setCashierDiscountMaxPercent(20); }},
    {"settings.savePrinterSettings",
        [](Stores &s) { s.settings.savePrinterSettings({}, PrinterRole::cashier); }},
    {"settings.saveReceiptExtras", [](Stores &s) { s.settings.saveReceiptExtras({}); }},
    {"settings.updateShopProfile",
        [](Stores &s) { s.settings.updateShopProfile({.name = u"Quán"_s}); }},
    {"staff.create", [](Stores &s) { s.staff.create(u"An"_s, u"4826"_s, StaffRole::cashier); }},
    {"staff.rename", [](Stores &s) { s.staff.rename(1, u"An"_s); }},
    {"staff.setRole", [](Stores &s) { s.staff.setRole(1, StaffRole::manager); }},
    {"staff.setActive", [](Stores &s) { s.staff.setActive(1, false); }},
    {"staff.resetPinByOwner", [](Stores &s) { s.staff.resetPinByOwner(1, u"4826"_s); }},
    {"staff.changePin", [](Stores &s) { s.staff.changePin(1, u"4826"_s, u"4826"_s); }},
    {"menu.addCategory", [](Stores &s) { s.menu.addCategory(u"Trà"_s); }},
    {"menu.renameCategory", [](Stores &s) { s.menu.renameCategory(1, u"Trà"_s); }},
    {"menu.deactivateCategory", [](Stores &s) { s.menu.deactivateCategory(1); }},
    {"menu.addProduct", [](Stores &s) { s.menu.addProduct(1, u"Trà đào"_s, 30000); }},
    {"menu.updateProduct", [](Stores &s) { s.menu.updateProduct(1, u"Trà đào"_s, 30000); }},
    {"menu.deactivateProduct", [](Stores &s) { s.menu.deactivateProduct(1); }},
    {"menu.addOption", [](Stores &s) { s.menu.addOption(1, u"Lớn"_s, 5000); }},
    {"menu.deactivateOption", [](Stores &s) { s.menu.deactivateOption(1); }},
    {"menu.addTable", [](Stores &s) { s.menu.addTable(u"Bàn 9"_s); }},
    {"menu.renameTable", [](Stores &s) { s.menu.renameTable(1, u"Bàn 9"_s); }},
    {"menu.deactivateTable", [](Stores &s) { s.menu.deactivateTable(1); }},
    {"orders.createOrder", [](Stores &s) { s.orders.createOrder(); }},
    {"orders.setDiscount", [](Stores &s) { s.orders.setDiscount(1, std::nullopt, 0, 10, {}); }},
    {"orders.setItemQuantity", [](Stores &s) { s.orders.setItemQuantity(1, 2); }},
    {"orders.setItemNote", [](Stores &s) { s.orders.setItemNote(1, u"ít đá"_s); }},
    {"orders.pay", [](Stores &s) { s.orders.pay(1, PaymentMethod::cash); }},
    {"orders.voidOrder", [](Stores &s) { s.orders.voidOrder(1, u"nhầm"_s); }},
    {"orders.history", [](Stores &s) { s.orders.history(u"2026-12-14"_s, std::nullopt, u"2026-12-14"_s); }},
    {"orders.getOrder", [](Stores &s) { s.orders.getOrder(1); }},
    {"shifts.open", [](Stores &s) { s.shifts.open(0); }},
    {"shifts.close", [](Stores &s) { s.shifts.close(1, 0, 0, {}); }},
    {"shifts.summary", [](Stores &s) { s.shifts.summary(1); }},
    {"shifts.current", [](Stores &s) { s.shifts.current(); }},
    {"shifts.list", [](Stores &s) { s.shifts.list(u"2026-12-14"_s, u"2026-12-14"_s); }},
    {"inventory.startDate", [](Stores &s) { s.inventory.startDate(); }},
    {"inventory.setStartDate",
        [](Stores &s) { s.inventory.setStartDate(QDateTime(QDate(2026, 12, 1), QTime(8, 0))); }},
    {"inventory.setRecipe", [](Stores &s) { s.inventory.setRecipe(1, {}); }},
    {"inventory.setOptionRecipe", [](Stores &s) { s.inventory.setOptionRecipe(1, {}); }},
};

class StoreContextTest : public ::testing::Test
{
protected:
    // What the database holds, to show that a refused call wrote nothing.
    qint64 rowCount()
    {
        qint64 total = 0;
        for (const char *table : {"audit_log", "staff_users", "categories", "products",
                 "dining_tables", "orders", "shifts", "app_settings", "recipe_lines"}) {
            const SqlResult rows = db->select(u"SELECT COUNT(*) FROM "_s + QLatin1StringView(table));
            total += std::get<qint64>(rows.rows.first().first());
        }
        return total;
    }

    TempDatabase db;
    FakeClock clock;
};

} // namespace

TEST_F(StoreContextTest, EveryGuardedCallRefusesWhenNobodyIsSignedIn)
{
    const ActorFn nobody = [] { return std::optional<Actor>(); };
    // A context without any actor function is nobody signed in too, never unchecked work.
    for (const ActorFn &actorOf : {nobody, ActorFn()}) {
        Stores stores(StoreContext(db.db(), clock.clock(), actorOf));
        const qint64 before = rowCount();
        for (const GuardedCall &c : kGuardedCalls)
            EXPECT_EQ(refusalOf([&] { c.call(stores); }), kSignIn) << c.name;
        EXPECT_EQ(rowCount(), before);
    }
}

TEST_F(StoreContextTest, ACashierIsRefusedWhatTheRoleLacks)
{
    const ActorFn cashier = [] { return std::optional(Actor(7, u"Lan"_s, StaffRole::cashier)); };
    Stores stores(StoreContext(db.db(), clock.clock(), cashier));
    for (const char *name : {"audit.list", "settings.updateShopProfile", "staff.create",
             "menu.addCategory", "shifts.list", "inventory.setRecipe"}) {
        const auto c = std::find_if(std::begin(kGuardedCalls), std::end(kGuardedCalls),
            [name](const GuardedCall &g) { return qstrcmp(g.name, name) == 0; });
        ASSERT_NE(c, std::end(kGuardedCalls)) << name;
        EXPECT_EQ(refusalOf([&] { c->call(stores); }), kDenied) << name;
    }
}

TEST_F(StoreContextTest, ReadsWhoIsSignedInAtEveryCall)
{
    std::optional<Actor> current = Actor(1, u"Chủ quán"_s, StaffRole::owner);
    const StoreContext ctx(db.db(), clock.clock(), [&current] { return current; });
    EXPECT_EQ(ctx.require(Permission::backup), current);
    current = Actor(2, u"Minh"_s, StaffRole::manager);
    EXPECT_EQ(refusalOf([&] { ctx.require(Permission::backup); }), kDenied);
    current.reset();
    EXPECT_EQ(refusalOf([&] { ctx.require(Permission::backup); }), kSignIn);
}

TEST_F(StoreContextTest, OnlyTheInternalContextChecksAndAuditsNothing)
{
    const StoreContext internal = StoreContext::internal(db.db(), clock.clock());
    for (Permission p : allPermissions)
        EXPECT_EQ(internal.require(p), std::nullopt);
    EXPECT_EQ(internal.actor(), std::nullopt);

    const StoreContext people(db.db(), clock.clock(), [] { return std::optional<Actor>(); });
    EXPECT_FALSE(people.isInternal());
    EXPECT_TRUE(people.asInternal().isInternal());

    internal.audit(AuditAction::orderVoided);
    EXPECT_EQ(rowCount(), 0);
    people.audit(AuditAction::orderVoided);
    const AuditLogData row = db->auditLog().select().getSingle();
    EXPECT_EQ(row.actorName, u"Hệ thống"_s);
}
