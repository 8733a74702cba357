#pragma once

#include "data/repositories/store_context.h"

#include <memory>
#include <mutex>

class AuditRepository;
class BackupKeyRepository;
class BackupService;
class DeviceStore;
class ExportService;
class InventoryRepository;
class MenuRepository;
class MoneyRepository;
class OrderRepository;
class ReportRepository;
class SettingsRepository;
class ShiftRepository;
class StaffRepository;

// The stores built on one database, each made when first asked for and kept until the
// database is replaced, when the whole graph is dropped and a new one is built. Each store
// receives what it needs: the database, the clock, the actor function (the signed-in person
// at the moment of each call), the audit store and the labels getter, so signing in and
// changing the shop's words never rebuild a store.
//
// A store handed out keeps the graph, and so its database, alive for as long as it is held:
// a job posted before a rebuild finishes on the objects it started with. Stores may be asked
// for from any thread.
class StoreGraph : public std::enable_shared_from_this<StoreGraph>
{
public:
    struct Inputs
    {
        std::shared_ptr<AppDatabase> database;
        Clock clock;
        ActorFn actorOf;
        LabelsFn labels;
        // The machine's own settings, given only on a LAN client: its printers live there.
        DeviceStore *deviceStore = nullptr;
        // What the backups record as the program's version, and the private folder their
        // files are built in.
        QString appVersion;
        QString backupFolder;
    };

    explicit StoreGraph(Inputs inputs);
    ~StoreGraph();

    AppDatabase &database() const { return *inputs_.database; }
    const std::shared_ptr<AppDatabase> &sharedDatabase() const { return inputs_.database; }
    // What the stores are built with: the signed-in person's context.
    const StoreContext &context() const { return context_; }

    std::shared_ptr<AuditRepository> audit();
    std::shared_ptr<SettingsRepository> settings();
    std::shared_ptr<StaffRepository> staff();
    std::shared_ptr<MenuRepository> menu();
    std::shared_ptr<OrderRepository> orders();
    std::shared_ptr<ShiftRepository> shifts();
    std::shared_ptr<InventoryRepository> inventory();
    std::shared_ptr<MoneyRepository> money();
    std::shared_ptr<BackupKeyRepository> backupKeys();
    std::shared_ptr<BackupService> backups();
    std::shared_ptr<ReportRepository> reports();
    std::shared_ptr<ExportService> exports();

private:
    // `slot`, made with `make` on first use, shared so that it keeps this graph alive.
    template<class T, class Make> std::shared_ptr<T> lazily(std::unique_ptr<T> &slot, Make make);

    Inputs inputs_;
    StoreContext context_;
    std::recursive_mutex mutex_; // a store's maker may ask for the stores it receives
    std::unique_ptr<AuditRepository> audit_;
    std::unique_ptr<SettingsRepository> settings_;
    std::unique_ptr<StaffRepository> staff_;
    std::unique_ptr<MenuRepository> menu_;
    std::unique_ptr<OrderRepository> orders_;
    std::unique_ptr<ShiftRepository> shifts_;
    std::unique_ptr<InventoryRepository> inventory_;
    std::unique_ptr<MoneyRepository> money_;
    std::unique_ptr<BackupKeyRepository> backupKeys_;
    std::unique_ptr<BackupService> backups_;
    std::unique_ptr<ReportRepository> reports_;
    std::unique_ptr<ExportService> exports_;
};
