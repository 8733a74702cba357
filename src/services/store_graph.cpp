/*
 * Builds the stores of one database on demand. Each accessor passes its own slot and a maker to
 * lazily(), which fills the slot once under the mutex and returns a pointer that shares ownership
 * of the whole graph. The stores are built on the one context_, made in the constructor from the
 * inputs.
 */
#include "services/store_graph.h"

#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_service.h"
#include "data/db/app_database.h"
#include "data/reports/report_repository.h"
#include "data/export/export_service.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/money_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/settings_repository.h"
#include "data/repositories/shift_repository.h"
#include "data/repositories/staff_repository.h"

// `inputs` is moved from first, so the context reads the member inputs_, which has to stay
// declared before context_. The database is dereferenced here and must not be null.
StoreGraph::StoreGraph(Inputs inputs)
    : inputs_(std::move(inputs))
    , context_(*inputs_.database, inputs_.clock, inputs_.actorOf, inputs_.labels)
{ }

// Defined here because the unique_ptr members need the complete store types, which the header only
// declares.
StoreGraph::~StoreGraph() = default;

template<class T, class Make>
std::shared_ptr<T> StoreGraph::lazily(std::unique_ptr<T> &slot, Make make)
{
    std::lock_guard lock(mutex_);
    // If `make` throws, the slot stays empty and the next call tries again.
    if (!slot)
        slot = make();
    // The result points at the store but counts references on the graph. The graph itself must be
    // owned by a shared_ptr, or shared_from_this() throws.
    return std::shared_ptr<T>(shared_from_this(), slot.get());
}

std::shared_ptr<AuditRepository> StoreGraph::audit()
{
    return lazily(audit_, [this] { return std::make_unique<AuditRepository>(context_); });
}

std::shared_ptr<SettingsRepository> StoreGraph::settings()
{
    return lazily(settings_,
        [this] { return std::make_unique<SettingsRepository>(context_, inputs_.deviceStore); });
}

std::shared_ptr<StaffRepository> StoreGraph::staff()
{
    return lazily(staff_, [this] { return std::make_unique<StaffRepository>(context_); });
}

std::shared_ptr<MenuRepository> StoreGraph::menu()
{
    return lazily(menu_, [this] { return std::make_unique<MenuRepository>(context_); });
}

std::shared_ptr<OrderRepository> StoreGraph::orders()
{
    return lazily(orders_,
        [this] { return std::make_unique<OrderRepository>(context_, inputs_.deviceStore); });
}

std::shared_ptr<ShiftRepository> StoreGraph::shifts()
{
    return lazily(shifts_, [this] { return std::make_unique<ShiftRepository>(context_); });
}

std::shared_ptr<InventoryRepository> StoreGraph::inventory()
{
    return lazily(inventory_, [this] { return std::make_unique<InventoryRepository>(context_); });
}

std::shared_ptr<MoneyRepository> StoreGraph::money()
{
    return lazily(money_, [this] { return std::make_unique<MoneyRepository>(context_); });
}

std::shared_ptr<BackupKeyRepository> StoreGraph::backupKeys()
{
    return lazily(backupKeys_, [this] { return std::make_unique<BackupKeyRepository>(context_); });
}

std::shared_ptr<BackupService> StoreGraph::backups()
{
    return lazily(backups_, [this] {
        // backupKeys() locks the mutex again on the same thread, hence the recursive one. Only the
        // raw pointer is passed on: a shared one kept inside the graph would hold the graph alive
        // forever. backups_ is declared after backupKeys_, so it is destroyed first.
        return std::make_unique<BackupService>(
            context_, backupKeys().get(), inputs_.appVersion, inputs_.backupFolder);
    });
}

std::shared_ptr<ReportRepository> StoreGraph::reports()
{
    return lazily(reports_, [this] { return std::make_unique<ReportRepository>(context_); });
}

std::shared_ptr<ExportService> StoreGraph::exports()
{
    return lazily(exports_, [this] { return std::make_unique<ExportService>(context_); });
}
