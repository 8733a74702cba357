/*
 * Ties the paths to the code that builds their pages. Registering builds no page: each factory
 * runs when the router navigates to its path, so a page is made anew for every visit. The
 * factories keep references to `services` and `router`, and both must therefore outlive the
 * registrations. Permissions are not checked here; they stand beside the paths in routes.cpp.
 */
#include "app/screen_catalogue.h"

#include "services/app_services.h"
#include "services/router.h"
#include "app/routes.h"
#include "app/splash_page.h"
#include "features/about/about_page.h"
#include "features/audit/audit_page.h"
#include "features/auth/auth_screens.h"
#include "features/auth/lock_button.h"
#include "features/auth/session_actions.h"
#include "features/backup/backup_page.h"
#include "features/disclaimer/disclaimer_page.h"
#include "features/history/history_page.h"
#include "features/home/home_page.h"
#include "features/money/money_categories_page.h"
#include "features/money/money_page.h"
#include "features/reports/reports_page.h"
#include "features/printer_settings/printer_settings_page.h"
#include "features/printer_settings/receipt_settings_page.h"
#include "features/sales/sales_page.h"
#include "features/inventory/inventory_page.h"
#include "features/inventory/stock_count_page.h"
#include "features/menu/menu_page.h"
#include "features/lan/lan_settings_page.h"
#include "lan/lan_providers.h"
#include "features/settings/labels_page.h"
#include "features/settings/settings_page.h"
#include "features/settings/shop_profile_page.h"
#include "features/shift/shift_page.h"
#include "features/staff/staff_page.h"

namespace {

// The page is created without a parent; StackRouter::pushEntry() gives it one when it adds the
// page to the stack, and discard() deletes it later.
void registerMenuScreens(Router &router, AppServices &services)
{
    router.registerScreen(
        paths::menu, [&services, &router] { return new MenuPage(services, router); });
}

// Both paths carry Permission::manageInventory in the route table, so a role that may open the
// stock list may open the count too.
void registerInventoryScreens(Router &router, AppServices &services)
{
    router.registerScreen(
        paths::inventory, [&services, &router] { return new InventoryPage(services, router); });
    router.registerScreen(
        paths::stockCount, [&services, &router] { return new StockCountPage(services, router); });
}

void registerReportScreens(Router &router, AppServices &services)
{
    router.registerScreen(
        paths::reports, [&services, &router] { return new ReportsPage(services, router); });
}

// PrinterScreenParts::standard() is called inside the factories, so each visit gets its own parts
// and none are made at registration.
void registerPrinterScreens(Router &router, AppServices &services)
{
    router.registerScreen(paths::printer, [&services, &router] {
        return new PrinterSettingsPage(services, router, PrinterScreenParts::standard(services));
    });
    router.registerScreen(paths::receipt, [&services, &router] {
        return new ReceiptSettingsPage(services, router, PrinterScreenParts::standard(services));
    });
}

void registerSalesScreens(Router &router, AppServices &services)
{
    router.registerScreen(
        paths::sales, [&services, &router] { return new SalesPage(services, router); });
}

// Neither path names a permission in the route table, unlike the reports page, which needs
// Permission::viewReports.
void registerHistoryAndShiftScreens(Router &router, AppServices &services)
{
    router.registerScreen(
        paths::history, [&services, &router] { return new HistoryPage(services, router); });
    router.registerScreen(
        paths::shift, [&services, &router] { return new ShiftPage(services, router); });
}

void registerLanScreens(Router &router, AppServices &services)
{
    router.registerScreen(
        paths::lan, [&services, &router] { return new LanSettingsPage(services, router); });
}

// Of these, paths::settings alone is open without a permission; the other four name their own in
// the route table. A page linked from the settings page is therefore not open to everyone who can
// see that page.
void registerAdministrationScreens(Router &router, AppServices &services)
{
    router.registerScreen(
        paths::settings, [&services, &router] { return new SettingsPage(services, router); });
    router.registerScreen(
        paths::shopProfile, [&services, &router] { return new ShopProfilePage(services, router); });
    router.registerScreen(
        paths::labels, [&services, &router] { return new LabelsPage(services, router); });
    router.registerScreen(
        paths::audit, [&services, &router] { return new AuditPage(services, router); });
    router.registerScreen(
        paths::staff, [&services, &router] { return new StaffPage(services, router); });
}

void registerBackupScreens(Router &router, AppServices &services)
{
    router.registerScreen(
        paths::backup, [&services, &router] { return new BackupPage(services, router); });
}

} // namespace

// Has to run before the first navigation: StackRouter::build() shows a bare label with the path
// when it finds no factory. A path registered here but absent from the route table is never
// reached, because StackRouter sends it to home.
void registerScreens(Router &router, AppServices &services)
{
    // The splash and disclaimer pages get no router, so they cannot navigate through one passed in
    // here; they act through `services`.
    router.registerScreen(paths::splash, [&services] { return new SplashPage(services); });
    router.registerScreen(paths::disclaimer, [&services] { return new DisclaimerPage(services); });
    // The home page receives its session widgets ready made, so it need not know how they work.
    // Changing the PIN uses push(), which keeps home underneath for back() to return to; go()
    // would drop it.
    router.registerScreen(paths::home, [&services, &router] {
        return new HomePage(services, router,
            {new SessionActions(services.session(), [&router] { router.push(paths::changePin); }),
                new LockButton(services.session())});
    });
    // Takes the router as a pointer and no services, unlike the other pages registered in this
    // function.
    router.registerScreen(paths::about, [&router] { return new AboutPage(&router); });
    registerAdministrationScreens(router, services);
    router.registerScreen(
        paths::money, [&services, &router] { return new MoneyPage(services, router); });
    router.registerScreen(paths::moneyCategories,
        [&services, &router] { return new MoneyCategoriesPage(services, router); });
    registerInventoryScreens(router, services);
    registerReportScreens(router, services);
    registerPrinterScreens(router, services);
    registerSalesScreens(router, services);
    registerHistoryAndShiftScreens(router, services);
    registerMenuScreens(router, services);
    registerAuthScreens(router, services);
    registerBackupScreens(router, services);
    registerLanScreens(router, services);
    registerAuthScreens(
        router, services, [&services] { services.lan().setLanClientMode(true); });
}
