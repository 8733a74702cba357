/*
 * Checks that the stores refuse a call when the person behind their StoreContext may not make it.
 * One table pairs calls with the permission they need; the tests run it with nobody signed in, as
 * a cashier and, for the program's own calls, as the owner, and compare the refusal's text. The
 * first two runs also count the database's rows before and after. A second table names the methods
 * left out, and a test reads the stores' headers as text to hold both tables against what is
 * declared. The last two tests use the context without the stores.
 */
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_service.h"
#include "data/db/app_database.h"
#include "data/db/tables/schema.h"
#include "data/import/menu_workbook.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/money_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/settings_repository.h"
#include "data/repositories/shift_repository.h"
#include "data/repositories/staff_repository.h"
#include "data/repositories/store_context.h"
#include "support/fake_clock.h"
#include "support/refusal.h"
#include "support/temp_database.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// These texts are compared in full with what a call is refused with, so a change of wording in the
// program has to be made here too. The first asks the person to sign in, the second says that they
// lack the permission.
const QString kSignIn = u"Vui lòng đăng nhập."_s;
const QString kDenied = u"Bạn không có quyền thực hiện thao tác này."_s;

// Every store of one context.
struct Stores
{
    // The stores share one context, so a single actor function decides for all of them. The work
    // folder goes to the backup service alone.
    Stores(const StoreContext &ctx, const QString &workFolder)
        : audit(ctx), settings(ctx), staff(ctx), menu(ctx), orders(ctx), shifts(ctx),
          inventory(ctx), money(ctx), keys(ctx, 1000), backups(ctx, &keys, u"1.1.0"_s, workFolder)
    { }

    AuditRepository audit;
    SettingsRepository settings;
    StaffRepository staff;
    MenuRepository menu;
    OrderRepository orders;
    ShiftRepository shifts;
    InventoryRepository inventory;
    MoneyRepository money;
    // Has to stay declared before `backups`, which is given its address: members are built in this
    // order and destroyed in reverse, so the keys exist for as long as the service does. For the
    // same reason a copied Stores would hold a service that points at the first one's keys.
    BackupKeyRepository keys;
    BackupService backups;
};

// A call and who may make it. With `needs` empty and programOnly false, the store checks the
// person itself: the cashier's run skips such a call, while the run with nobody signed in still
// expects it to ask for a sign-in.
struct GuardedCall
{
    // The coverage test cuts this at the dot and the bracket, so the first part has to be a store
    // name from kStoreHeaders and the second the method's name as its header spells it.
    const char *name; // "store.method", with "(…)" telling overloads apart
    // Takes the stores as an argument so that one table serves every context. The arguments in the
    // table are mostly placeholders, such as id 1 or an empty PasswordKey: the expected result is
    // the refusal, so a store has to check the person before an argument can make it fail in
    // another way.
    std::function<void(Stores &)> call;
    // The permission it needs; none for a call refused to every person's context (only the
    // program's own may make it) and for one that checks the person in its own way.
    std::optional<Permission> needs {};
    // Makes refusalFor expect the permission refusal even with nobody signed in, because signing
    // in would not help.
    bool programOnly = false;
};

// Each guarded call of the stores: every call that writes, and the guarded reads. What is
// left out, and why, is in kLeftOut; the coverage test below holds the two lists against
// the stores' headers.
const GuardedCall kGuardedCalls[] = {
    {"audit.list", [](Stores &s) { s.audit.list({}, {}, QDateTime(), QDateTime()); },
        Permission::viewAuditLog},
    {"audit.actorNames", [](Stores &s) { s.audit.actorNames(); }, Permission::viewAuditLog},
    {"settings.saveLabels", [](Stores &s) { s.settings.saveLabels(LabelSet::cafe()); },
        Permission::manageLabels},
    {"settings.setAutoLockMinutes", [](Stores &s) { s.settings.setAutoLockMinutes(5); },
        Permission::changeSecurityThresholds},
    {"settings.setCashierDiscountMaxPercent",
        [](Stores &s) { s.settings.setCashierDiscountMaxPercent(20); },
        Permission::changeSecurityThresholds},
    {"settings.savePrinterSettings",
        [](Stores &s) { s.settings.savePrinterSettings({}, PrinterRole::cashier); },
        Permission::editPrinter},
    {"settings.saveReceiptExtras", [](Stores &s) { s.settings.saveReceiptExtras({}); },
        Permission::editShopInfo},
    {"settings.updateShopProfile",
        [](Stores &s) { s.settings.updateShopProfile({.name = u"Quán"_s}); },
        Permission::editShopInfo},
    {"staff.create", [](Stores &s) { s.staff.create(u"An"_s, u"4826"_s, StaffRole::cashier); },
        Permission::manageUsers},
    {"staff.rename", [](Stores &s) { s.staff.rename(1, u"An"_s); }, Permission::manageUsers},
    {"staff.setRole", [](Stores &s) { s.staff.setRole(1, StaffRole::manager); },
        Permission::manageUsers},
    {"staff.setActive", [](Stores &s) { s.staff.setActive(1, false); }, Permission::manageUsers},
    {"staff.resetPinByOwner", [](Stores &s) { s.staff.resetPinByOwner(1, u"4826"_s); },
        Permission::manageUsers},
    {"staff.regenerateRecoveryCode", [](Stores &s) { s.staff.regenerateRecoveryCode(u"4826"_s); },
        Permission::manageUsers},
    // The person's own PIN: checked against who is signed in, not by a role's permission.
    {"staff.changePin", [](Stores &s) { s.staff.changePin(1, u"4826"_s, u"4826"_s); }},
    {"staff.confirmOwnPin", [](Stores &s) { s.staff.confirmOwnPin(1, u"4826"_s); }},
    {"menu.addCategory", [](Stores &s) { s.menu.addCategory(u"Trà"_s); }, Permission::editMenu},
    {"menu.renameCategory", [](Stores &s) { s.menu.renameCategory(1, u"Trà"_s); },
        Permission::editMenu},
    {"menu.deactivateCategory", [](Stores &s) { s.menu.deactivateCategory(1); },
        Permission::editMenu},
    {"menu.addProduct", [](Stores &s) { s.menu.addProduct(1, u"Trà đào"_s, 30000); },
        Permission::editMenu},
    {"menu.updateProduct", [](Stores &s) { s.menu.updateProduct(1, u"Trà đào"_s, 30000); },
        Permission::editMenu},
    {"menu.deactivateProduct", [](Stores &s) { s.menu.deactivateProduct(1); },
        Permission::editMenu},
    {"menu.addOption", [](Stores &s) { s.menu.addOption(1, u"Lớn"_s, 5000); },
        Permission::editMenu},
    {"menu.deactivateOption", [](Stores &s) { s.menu.deactivateOption(1); }, Permission::editMenu},
    {"menu.addTable", [](Stores &s) { s.menu.addTable(u"Bàn 9"_s); }, Permission::editTables},
    {"menu.renameTable", [](Stores &s) { s.menu.renameTable(1, u"Bàn 9"_s); },
        Permission::editTables},
    {"menu.deactivateTable", [](Stores &s) { s.menu.deactivateTable(1); }, Permission::editTables},
    {"menu.importPlan", [](Stores &s) { s.menu.importPlan(MenuImportPlan {}, true); },
        Permission::importMenu},
    {"orders.createOrder", [](Stores &s) { s.orders.createOrder(); }, Permission::sell},
    {"orders.openTakeawayWith",
        [](Stores &s) { s.orders.openTakeawayWith(Product {}, std::nullopt); }, Permission::sell},
    {"orders.setDiscount", [](Stores &s) { s.orders.setDiscount(1, std::nullopt, 0, 10, {}); },
        Permission::sell},
    {"orders.addItem", [](Stores &s) { s.orders.addItem(1, Product {}, std::nullopt); },
        Permission::sell},
    {"orders.setItemQuantity", [](Stores &s) { s.orders.setItemQuantity(1, 2); }, Permission::sell},
    {"orders.changeItemQuantity", [](Stores &s) { s.orders.changeItemQuantity(1, 1); },
        Permission::sell},
    {"orders.removeItem", [](Stores &s) { s.orders.removeItem(1); }, Permission::sell},
    {"orders.setItemNote", [](Stores &s) { s.orders.setItemNote(1, u"ít đá"_s); },
        Permission::sell},
    {"orders.pay", [](Stores &s) { s.orders.pay(1, 0, PaymentMethod::cash); }, Permission::sell},
    {"orders.voidOrder", [](Stores &s) { s.orders.voidOrder(1, u"nhầm"_s); },
        Permission::voidUnpaidOrder},
    {"orders.voidOpenOrder", [](Stores &s) { s.orders.voidOpenOrder(1, u"nhầm"_s); },
        Permission::voidUnpaidOrder},
    {"orders.history",
        [](Stores &s) { s.orders.history(u"2026-12-14"_s, std::nullopt, u"2026-12-14"_s); },
        Permission::sell},
    {"orders.getOrder", [](Stores &s) { s.orders.getOrder(1); }, Permission::sell},
    {"orders.dismissKitchenPending", [](Stores &s) { s.orders.dismissKitchenPending(1, {}); },
        Permission::sell},
    {"shifts.open", [](Stores &s) { s.shifts.open(0); }, Permission::sell},
    {"shifts.close", [](Stores &s) { s.shifts.close(1, 0, 0, {}); }, Permission::sell},
    {"shifts.summary", [](Stores &s) { s.shifts.summary(1); }, Permission::sell},
    {"shifts.current", [](Stores &s) { s.shifts.current(); }, Permission::sell},
    {"shifts.list", [](Stores &s) { s.shifts.list(u"2026-12-14"_s, u"2026-12-14"_s); },
        Permission::viewReports},
    {"inventory.startDate", [](Stores &s) { s.inventory.startDate(); },
        Permission::manageInventory},
    {"inventory.setStartDate",
        [](Stores &s) { s.inventory.setStartDate(QDateTime(QDate(2026, 12, 1), QTime(8, 0))); },
        Permission::manageInventory},
    {"inventory.setRecipe", [](Stores &s) { s.inventory.setRecipe(1, {}); },
        Permission::manageInventory},
    {"inventory.setOptionRecipe", [](Stores &s) { s.inventory.setOptionRecipe(1, {}); },
        Permission::manageInventory},
    {"inventory.addIngredient", [](Stores &s) { s.inventory.addIngredient(u"Sữa"_s, u"ml"_s, 0); },
        Permission::manageInventory},
    {"inventory.updateIngredient", [](Stores &s) { s.inventory.updateIngredient(1, 0, u"Sữa"_s); },
        Permission::manageInventory},
    {"inventory.setIngredientActive", [](Stores &s) { s.inventory.setIngredientActive(1, false); },
        Permission::manageInventory},
    {"inventory.addPack", [](Stores &s) { s.inventory.addPack(1, u"Hộp"_s, 1000); },
        Permission::manageInventory},
    {"inventory.removePack", [](Stores &s) { s.inventory.removePack(1); },
        Permission::manageInventory},
    {"inventory.receive",
        [](Stores &s) { s.inventory.receive(1, 1000, 50000, std::nullopt, {}, std::nullopt, {}); },
        Permission::manageInventory},
    {"inventory.addOpening",
        [](Stores &s) { s.inventory.addOpening(1, 1000, 50000, std::nullopt, {}); },
        Permission::manageInventory},
    {"inventory.writeOff", [](Stores &s) { s.inventory.writeOff(1, 10, u"Đổ"_s, false); },
        Permission::manageInventory},
    {"inventory.reverse", [](Stores &s) { s.inventory.reverse(1, u"Nhầm"_s); },
        Permission::manageInventory},
    {"inventory.confirmCount",
        [](Stores &s) {
            s.inventory.confirmCount({{1, 10}}, {});
        },
        Permission::manageInventory},
    {"inventory.deductForOrder", [](Stores &s) { s.inventory.deductForOrder(1, std::nullopt); },
        std::nullopt, true},
    {"inventory.prepareDeduction", [](Stores &s) { s.inventory.prepareDeduction(1, std::nullopt); },
        std::nullopt, true},
    {"inventory.prepareReturn",
        [](Stores &s) { s.inventory.prepareReturn(1, true, std::nullopt, u"Hủy"_s); }, std::nullopt,
        true},
    {"inventory.writeStock", [](Stores &s) { s.inventory.writeStock({}); }, std::nullopt, true},
    {"inventory.writeStockOrNone", [](Stores &s) { s.inventory.writeStockOrNone({}); },
        std::nullopt, true},
    {"inventory.returnForOrder",
        [](Stores &s) { s.inventory.returnForOrder(1, true, std::nullopt, u"Hủy"_s); },
        std::nullopt, true},
    {"money.setOpeningBalances",
        [](Stores &s) { s.money.setOpeningBalances(0, 0, 0, QDate(2026, 12, 1)); },
        Permission::manageMoney},
    {"money.addCategory", [](Stores &s) { s.money.addCategory(u"Điện"_s, MoneyKind::expense); },
        Permission::manageMoney},
    {"money.renameCategory", [](Stores &s) { s.money.renameCategory(1, u"Nước"_s); },
        Permission::manageMoney},
    {"money.setCategoryActive", [](Stores &s) { s.money.setCategoryActive(1, false); },
        Permission::manageMoney},
    {"money.addEntry", [](Stores &s) { s.money.addEntry(NewMoneyEntry {}); },
        Permission::manageMoney},
    {"money.updateEntry", [](Stores &s) { s.money.updateEntry(1, u"Ghi chú"_s); },
        Permission::manageMoney},
    {"money.voidEntry", [](Stores &s) { s.money.voidEntry(1, u"Nhầm"_s); },
        Permission::manageMoney},
    {"money.addAttachment", [](Stores &s) { s.money.addAttachment(1, QByteArray("png")); },
        Permission::manageMoney},
    {"money.removeAttachment", [](Stores &s) { s.money.removeAttachment(1); },
        Permission::manageMoney},
    {"keys.setup(prepared)", [](Stores &s) { s.keys.setup(PasswordKey {}); }, Permission::backup},
    {"keys.setup(password)", [](Stores &s) { s.keys.setup(u"mật khẩu sao lưu"_s); },
        Permission::backup},
    {"keys.changePassword(prepared)", [](Stores &s) { s.keys.changePassword(PasswordChange {}); },
        Permission::backup},
    {"keys.changePassword(passwords)",
        [](Stores &s) { s.keys.changePassword(u"mật khẩu cũ"_s, u"mật khẩu mới"_s); },
        Permission::backup},
    {"keys.regenerateRecoveryCode(confirmed)",
        [](Stores &s) { s.keys.regenerateRecoveryCode(PasswordKey {}); }, Permission::backup},
    {"keys.regenerateRecoveryCode(password)",
        [](Stores &s) { s.keys.regenerateRecoveryCode(u"mật khẩu"_s); }, Permission::backup},
    {"backups.createBackup", [](Stores &s) { s.backups.createBackup(); }, Permission::backup},
    {"backups.beginBackup", [](Stores &s) { s.backups.beginBackup(); }, Permission::backup},
    {"backups.recordBackup", [](Stores &s) { s.backups.recordBackup(BackupFile {}, {}, CheckedStarter {}); },
        Permission::backup},
    {"backups.restore", [](Stores &s) { s.backups.restore(BackupPreview {}); },
        Permission::restore},
    {"backups.wipeAll", [](Stores &s) { s.backups.wipeAll(); }, Permission::wipeData},
};

// The public methods of the stores that are not in kGuardedCalls, by store, with the reason.
struct LeftOut
{
    // A store may have several rows, one for each reason; the coverage test joins them by this
    // name.
    const char *store;
    // Bare names without brackets, so the overloads of a method share one entry. A name that is
    // also in kGuardedCalls, or in another row of the same store, fails the coverage test.
    QStringList methods;
    // No test reads this; it tells whoever adds a method what kind of reason is enough to leave
    // one out.
    const char *why;
};

// Public signals need a place here as well, because declaredMethods collects them along with the
// methods. `autoBackup` and `lan` appear in this table alone: they are not among the members of
// Stores, so no guarded call can reach them.
const LeftOut kLeftOut[] = {
    {"audit", {u"record"_s, u"purgeExpired"_s, u"cutoffFor"_s, u"cleanDetail"_s},
        "the row every writer adds inside its own transaction, and the program's purge"},
    {"settings",
        {u"labels"_s, u"autoLockMinutes"_s, u"cashierDiscountMaxPercent"_s,
            u"cashierDiscountMaxPercentOf"_s, u"isDisclaimerAccepted"_s, u"lastBackupAt"_s,
            u"printerSettings"_s, u"receiptExtras"_s, u"defaultLedgerTransactionText"_s},
        "reads every screen needs, signed in or not"},
    {"settings", {u"acceptDisclaimer"_s}, "accepted before anyone can sign in"},
    {"settings", {u"markBackupNow"_s}, "the program's own step after a backup"},
    {"staff", {u"listActive"_s, u"byId"_s, u"needsOwnerSetup"_s}, "the sign-in screen's reads"},
    {"staff",
        {u"authenticate"_s, u"authenticateApprover"_s, u"createFirstOwner"_s,
            u"createFirstOwnerWithRecoveryCode"_s, u"resetOwnerPinWithRecoveryCode"_s},
        "how a person gets to be signed in, or what runs before anyone exists"},
    {"menu",
        {u"watchCategories"_s, u"watchProducts"_s, u"watchOptions"_s, u"watchCategoryOptions"_s,
            u"watchTables"_s, u"optionsOf"_s, u"tableLabels"_s},
        "the menu every seller reads"},
    {"orders",
        {u"kitchenDelta"_s, u"watchOpenOrders"_s, u"watchOrder"_s, u"watchItems"_s,
            u"watchUnprintedCancels"_s, u"watchKitchenPending"_s, u"watchPaymentReads"_s},
        "the sales screen's reads"},
    {"orders", {u"markKitchenSent"_s}, "the program's own step after a kitchen ticket printed"},
    {"orders", {u"markKitchenSendStarted"_s},
        "the program's own step as a kitchen ticket is read for printing"},
    {"inventory",
        {u"hasOpenSaleMovements"_s, u"recipeOf"_s, u"optionRecipeOf"_s, u"ingredients"_s,
            u"packsOf"_s, u"lowStock"_s, u"movements"_s, u"newestMovements"_s, u"reversedIds"_s,
            u"counts"_s, u"countLines"_s},
        "reads (the guarded ones refuse as startDate does)"},
    {"inventory", {u"merge"_s, u"clean"_s, u"checkQty"_s}, "static rules without the database"},
    {"inventory", {u"saleDeductionRead"_s},
        "a statement's text and values, run by the payment, whose computation refuses"},
    {"money",
        {u"openingBalances"_s, u"currentBalances"_s, u"list"_s, u"categories"_s, u"getEntry"_s,
            u"attachments"_s},
        "reads, behind the same check as the writes"},
    {"money",
        {u"attachmentBytes"_s, u"openCashKey"_s, u"openBankKey"_s, u"openEwalletKey"_s,
            u"openDateKey"_s, u"seededKey"_s},
        "static helpers and key names"},
    {"keys", {u"isConfigured"_s, u"recipients"_s, u"passwordKey"_s, u"verifyPassword"_s},
        "reads of public key data"},
    {"keys", {u"preparePassword"_s, u"preparePasswordChange"_s, u"confirmPassword"_s, u"derives"_s},
        "key derivation off the database worker; setup and changePassword check"},
    {"backups",
        {u"finish"_s, u"maybeEncrypt"_s, u"stamp"_s, u"inspect"_s, u"privateCopy"_s, u"decrypt"_s,
            u"restoreCopyLayout"_s},
        "file work that changes no data (the layout of the shop's tables for a check's copy); "
        "restore checks"},
    {"backups", {u"draft"_s, u"build"_s}, "the automatic backup's and the safety copy's read"},
    {"autoBackup",
        {u"read"_s, u"markDirty"_s, u"enable"_s, u"disable"_s, u"runOnce"_s, u"isRunning"_s,
            u"failureMessage"_s, u"changed"_s},
        "asynchronous on the UI thread: its runs act for the program, and its own tests show "
        "that switching it needs `backup`"},
    {"lan",
        {u"deviceStore"_s, u"sharedDeviceStore"_s, u"epoch"_s, u"isClient"_s, u"clientManager"_s,
            u"server"_s, u"buildServer"_s, u"disposeServer"_s, u"setLanServerEnabled"_s,
            u"setLanClientMode"_s, u"serverChanged"_s},
        "machine settings with no person's check of their own: the LAN settings route needs "
        "manageLan, and the owner-setup screen switches a new machine to a client before "
        "anyone exists"},
};

// The stores' classes and headers, by the names the lists above use.
struct StoreHeader
{
    // The key that joins a header to the rows of the two tables above.
    const char *store;
    // Placed unescaped in a regular expression by declaredMethods, so it has to be the plain class
    // name as the header writes it.
    const char *className;
    // Relative to the source folder, which is put in front when the file is opened.
    const char *header;
};

// A store named in either table needs a row here; otherwise its names are left over at the end of
// the coverage test and fail it.
const StoreHeader kStoreHeaders[] = {
    {"audit", "AuditRepository", "src/data/repositories/audit_repository.h"},
    {"settings", "SettingsRepository", "src/data/repositories/settings_repository.h"},
    {"staff", "StaffRepository", "src/data/repositories/staff_repository.h"},
    {"menu", "MenuRepository", "src/data/repositories/menu_repository.h"},
    {"orders", "OrderRepository", "src/data/repositories/order_repository.h"},
    {"shifts", "ShiftRepository", "src/data/repositories/shift_repository.h"},
    {"inventory", "InventoryRepository", "src/data/repositories/inventory_repository.h"},
    {"money", "MoneyRepository", "src/data/repositories/money_repository.h"},
    {"keys", "BackupKeyRepository", "src/data/backup/backup_key_repository.h"},
    {"backups", "BackupService", "src/data/backup/backup_service.h"},
    {"autoBackup", "AutoBackupService", "src/data/backup/auto_backup_service.h"},
    {"lan", "LanProviders", "src/lan/lan_providers.h"},
};

// The names of the public member functions (signals included) that `header` declares for
// `className`, read from the text: one declaration starts each line at the class's indent.
QSet<QString> declaredMethods(const QString &header, const QString &className)
{
    // The folder is a string literal set when the test is built, and the header is read when it
    // runs, so the source tree has to be there at that time.
    QFile file(QStringLiteral(KORVANE_SOURCE_DIR "/") + header);
    // An unreadable header gives an empty set, the same as a class that is not found; the coverage
    // test stops on either.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Labels count only at the start of a line. For "public slots:" the first group is "public";
    // for "signals:" it stays empty, which the loop below takes as public.
    static const QRegularExpression access(u"^(public|private|protected)( slots)?:|^signals:"_s);
    // Exactly four spaces, then an optional type, then the name right before a bracket: "    void
    // addTable(" gives addTable. Deeper lines, such as wrapped parameters and the bodies of inline
    // methods, are passed over, and so are comments and return statements. A header has to keep to
    // this layout for its methods to be found.
    static const QRegularExpression declaration(
        u"^    (?![\\s/]|return\\b)(?:[\\w:<>,*& ]+?[\\s*&])?(~?\\w+)\\("_s);
    // A forward declaration such as "class MenuRepository;" has a semicolon and does not match, so
    // reading starts at the definition. The word boundary keeps out a class whose name merely
    // begins the same way.
    const QRegularExpression opening(u"^class "_s + className + u"\\b[^;]*$"_s);
    QSet<QString> names;
    bool inside = false;
    // Members of a class are private until a label says otherwise.
    bool exposed = false;
    for (const QString &line : lines) {
        if (!inside) {
            inside = opening.match(line).hasMatch();
            continue;
        }
        // Only a closing brace at the very start of a line ends the class; that of a nested type
        // is indented, and reading goes on after it.
        if (line.startsWith(u"};"_s))
            break;
        if (const auto m = access.match(line); m.hasMatch()) {
            // Written as "neither private nor protected" so that the empty group of "signals:"
            // counts as public.
            exposed = m.captured(1) != u"private"_s && m.captured(1) != u"protected"_s;
            continue;
        }
        const auto m = declaration.match(line);
        // Constructors, destructors and the call operator are no store methods to list. The last
        // shows up as "operator", since in "operator()(" that word stands right before a bracket;
        // "operator==" does not match the pattern at all.
        if (exposed && m.hasMatch() && m.captured(1) != className
            && m.captured(1) != u"~"_s + className && m.captured(1) != u"operator"_s)
            names.insert(m.captured(1));
    }
    return names;
}

// GoogleTest builds a new fixture for each test, so no test sees rows that another one wrote.
class StoreContextTest : public ::testing::Test
{
protected:
    // What the database holds, to show that a refused call wrote nothing.
    qint64 rowCount()
    {
        // The sum moves when a row is added or removed; a value changed in place leaves it as it
        // was.
        qint64 total = 0;
        for (const QString &table : tableNames()) {
            // A table's name cannot be bound as an argument, so it is quoted into the text.
            // COUNT(*) gives one row with one integer even for an empty table, which makes the two
            // first() calls valid.
            const SqlResult rows = db->select(u"SELECT COUNT(*) FROM \""_s + table + u'"');
            total += std::get<qint64>(rows.rows.first().first());
        }
        return total;
    }

    // The refusal a person's context meets for `c`.
    static QString refusalFor(const GuardedCall &c, const std::optional<Actor> &person)
    {
        // The order matters: a program-only call is denied whether or not somebody is signed in.
        // The role is not looked at here, so a caller passes a person only for calls which that
        // person's role lacks.
        if (c.programOnly || person)
            return kDenied;
        return kSignIn;
    }

    // A shop in use: its owner exists (some checks are waived on the first run only).
    void SetUp() override
    {
        // Nobody exists yet who could sign in, so the owner is created through the internal
        // context, which needs no person.
        StaffRepository(StoreContext::internal(db.db(), clock.clock()))
            .createFirstOwner(u"Chủ quán"_s, u"482615"_s);
    }

    TempDatabase db;
    FakeClock clock;
    // Qt removes the folder and what is in it when the fixture goes.
    QTemporaryDir work;
};

} // namespace

// Runs the whole table twice, once for each way of having nobody. The rows are counted around a
// full run and not around each call, so a wrong count says that some call wrote but not which; the
// refusal texts are reported by name.
TEST_F(StoreContextTest, EveryGuardedCallRefusesWhenNobodyIsSignedIn)
{
    // Declared as ActorFn and not auto, because the braced list in the loop needs both of its
    // elements to have the same type.
    const ActorFn nobody = [] { return std::optional<Actor>(); };
    // A context without any actor function is nobody signed in too, never unchecked work.
    for (const ActorFn &actorOf : {nobody, ActorFn()}) {
        // New stores for each context, since a store is given its context when it is built.
        Stores stores(StoreContext(db.db(), clock.clock(), actorOf), work.path());
        const qint64 before = rowCount();
        for (const GuardedCall &c : kGuardedCalls)
            EXPECT_EQ(refusalOf([&] { c.call(stores); }), refusalFor(c, std::nullopt)) << c.name;
        EXPECT_EQ(rowCount(), before);
    }
}

TEST_F(StoreContextTest, ACashierIsRefusedWhatTheRoleLacks)
{
    // SetUp creates no staff member with this id: the person is whatever the actor function
    // returns, and the role is what counts here.
    const Actor lan(7, u"Lan"_s, StaffRole::cashier);
    Stores stores(StoreContext(db.db(), clock.clock(), [lan] { return std::optional(lan); }),
        work.path());
    const qint64 before = rowCount();
    int refused = 0;
    for (const GuardedCall &c : kGuardedCalls) {
        // programOnly is asked first because such calls carry no permission either.
        // "staff.changePin" has none and is skipped; "inventory.writeStock" has none but is the
        // program's own, so it stays and must be refused.
        if (!c.programOnly && (!c.needs || roleCan(StaffRole::cashier, *c.needs)))
            continue; // the cashier may: what it then does is its store's own tests' business
        EXPECT_EQ(refusalOf([&] { c.call(stores); }), refusalFor(c, lan)) << c.name;
        ++refused;
    }
    // Keeps the test from passing with little checked: if the cashier's role were given many more
    // permissions, or the skip above caught too much, the loop would run few calls and still find
    // no wrong text.
    EXPECT_GT(refused, 60);
    EXPECT_EQ(rowCount(), before);
}

// These calls have no permission in the table, so no role can be what opens them. With a person
// signed in, the expected text is the permission refusal and not the request to sign in.
TEST_F(StoreContextTest, WhatOnlyTheProgramMayCallRefusesEvenTheOwner)
{
    const Actor owner(1, u"Chủ quán"_s, StaffRole::owner);
    Stores stores(StoreContext(db.db(), clock.clock(), [owner] { return std::optional(owner); }),
        work.path());
    for (const GuardedCall &c : kGuardedCalls) {
        if (c.programOnly) {
            EXPECT_EQ(refusalOf([&] { c.call(stores); }), kDenied) << c.name;
        }
    }
}

// Every public method of every store is either run by the tests above or left out with its
// reason, so a method added later is placed in one list or the other before this passes.
TEST_F(StoreContextTest, EveryMethodOfEveryStoreIsGuardedOrLeftOutOnPurpose)
{
    // Store name to method names, filled from both tables and emptied again as the headers are
    // gone through.
    QHash<QString, QSet<QString>> listed;
    for (const GuardedCall &c : kGuardedCalls) {
        // "keys.setup(prepared)" becomes "keys.setup", then store "keys" and method "setup". The
        // set folds the other overload, "keys.setup(password)", into the same entry.
        const QString name = QString::fromUtf8(c.name).section(u'(', 0, 0);
        listed[name.section(u'.', 0, 0)].insert(name.section(u'.', 1));
    }
    for (const LeftOut &l : kLeftOut) {
        for (const QString &method : l.methods) {
            // Asked before the insert below, so it also catches a name repeated within kLeftOut.
            // The [] operator makes an empty set for a store that has no guarded call, such as
            // "lan".
            EXPECT_FALSE(listed[QString::fromUtf8(l.store)].contains(method))
                << l.store << "." << method.toStdString() << " is listed twice";
            listed[QString::fromUtf8(l.store)].insert(method);
        }
    }
    for (const StoreHeader &h : kStoreHeaders) {
        const QSet<QString> declared
            = declaredMethods(QString::fromUtf8(h.header), QString::fromUtf8(h.className));
        // Ends the test here, because with nothing read from the header each listed name would be
        // reported as unknown and hide the real cause: a moved file, a renamed class or a changed
        // layout.
        ASSERT_FALSE(declared.isEmpty()) << h.header;
        // value() returns a copy, and the reference keeps it alive to the end of the loop's body,
        // so removing the store from `listed` below does not disturb it.
        const QSet<QString> &known = listed.value(QString::fromUtf8(h.store));
        for (const QString &method : declared)
            EXPECT_TRUE(known.contains(method))
                << h.className << "::" << method.toStdString()
                << " is in neither kGuardedCalls nor kLeftOut";
        // The other direction: a method renamed, removed or made private in the header is still
        // named in a table, and that entry has to go or follow.
        for (const QString &method : known)
            EXPECT_TRUE(declared.contains(method))
                << h.store << "." << method.toStdString() << " names no method of "
                << h.className;
        // Taking out each store that has a header leaves those without one. A misspelt store name
        // in a table ends up there too.
        listed.remove(QString::fromUtf8(h.store));
    }
    EXPECT_TRUE(listed.isEmpty()) << "a store without a header: " << listed.keys().join(u' ').toStdString();
}

TEST_F(StoreContextTest, ReadsWhoIsSignedInAtEveryCall)
{
    std::optional<Actor> current = Actor(1, u"Chủ quán"_s, StaffRole::owner);
    // Captures `current` by reference, so the changes below reach the same context; a copy would
    // go on answering with the owner.
    const StoreContext ctx(db.db(), clock.clock(), [&current] { return current; });
    // On success require() returns the person it let through.
    EXPECT_EQ(ctx.require(Permission::backup), current);
    current = Actor(2, u"Minh"_s, StaffRole::manager);
    EXPECT_EQ(refusalOf([&] { ctx.require(Permission::backup); }), kDenied);
    // Going from a manager to nobody changes the refusal from a missing permission to a request to
    // sign in, although the context object is the same.
    current.reset();
    EXPECT_EQ(refusalOf([&] { ctx.require(Permission::backup); }), kSignIn);
}

TEST_F(StoreContextTest, OnlyTheInternalContextChecksAndAuditsNothing)
{
    const StoreContext internal = StoreContext::internal(db.db(), clock.clock());
    // No permission makes the internal context throw, and what it returns is empty because there
    // is no person to name.
    for (Permission p : allPermissions)
        EXPECT_EQ(internal.require(p), std::nullopt);
    EXPECT_EQ(internal.actor(), std::nullopt);

    // Having nobody signed in does not make a context internal; that takes an explicit internal()
    // or asInternal().
    const StoreContext people(db.db(), clock.clock(), [] { return std::optional<Actor>(); });
    EXPECT_FALSE(people.isInternal());
    EXPECT_TRUE(people.asInternal().isInternal());

    // The same audit action goes through both contexts: the internal one must leave the count
    // alone, and the other must write its row even with nobody signed in.
    const qint64 before = rowCount();
    internal.audit(AuditAction::orderVoided);
    EXPECT_EQ(rowCount(), before);
    people.audit(AuditAction::orderVoided);
    // Asks for a single row, which relies on SetUp having created the owner through an internal
    // context, without an audit row of its own.
    const AuditLogData row = db->auditLog().select().getSingle();
    // With no person to name, the row carries the Vietnamese for "the system".
    EXPECT_EQ(row.actorName, u"Hệ thống"_s);
}
