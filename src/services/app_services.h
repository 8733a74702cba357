#pragma once

#include "services/auto_backup_status.h"
#include "services/database_connection.h"
#include "services/file_saves.h"
#include "services/redirect_state.h"
#include "data/backup/auto_backup_scheduler.h"
#include "data/backup/auto_backup_state.h"
#include "data/files/atomic_file_writer.h"
#include "data/db/live_query.h"
#include "data/db/tables/table_names.h"
#include "data/repositories/labels_getter.h"
#include "data/repositories/selected_order.h"
#include "data/repositories/session_controller.h"
#include "domain/label_set.h"
#include "ui/jobs.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>

class AutoBackupScheduler;
struct BackupFile;
class AutoBackupService;
class DeviceStore;
class LanProviders;
class PlatformServices;
class StoreGraph;

// The program's version information, as the about page shows it.
struct PackageInfo
{
    QString version;
    QString buildNumber;
};

struct AppServicesOptions
{
    // Where the local database lives; the application-support folder in the program.
    QString dataFolder;
    // This machine's own settings (LAN role, a client's printers).
    std::shared_ptr<DeviceStore> deviceStore;
    Clock clock = systemClock;
    // The platform's dialogs and printers; may be null in tests that need none.
    PlatformServices *platform = nullptr;
    // The timers aimed at a moment of `clock` (the automatic backups turning overdue); the
    // event loop's own when empty.
    TimerFactory timers;
};

// The program's one service graph: the database and everything built on it (stores, the
// values screens share), the session and the selected order, which outlive the database.
//
// The data opens in the background (DatabaseConnection); once it is ready the graph is built
// and the shared values are read. When the data is opened again ("Thử lại", later a change of
// the LAN role) everything built on the old database is dropped first and built again on the
// new one; the session and the selected order stay.
//
// Its jobs() run database work on the current database's worker, and other work on a pool of
// its own that it waits for when it ends.
// Everything here belongs to the UI thread, except the stores and the functions handed to
// them (actor, labels), which the database worker calls.
class AppServices : public QObject
{
    Q_OBJECT

public:
    explicit AppServices(AppServicesOptions options, QObject *parent = nullptr);
    ~AppServices() override;

    // Starts opening the data. Call once, when the window exists.
    void start();
    // Drops the data and everything built on it, then opens it again from the start.
    void reload();

    // ---- The data

    DatabaseConnection::State dataState() const { return connection_.state(); }
    // Why the data could not be opened, while it failed.
    QString dataError() const { return connection_.errorText(); }
    // The open database, or null while the data is not ready.
    std::shared_ptr<AppDatabase> database() const;

    // The stores of the open database (stores()->orders(), …). Throws AppException while the
    // data is not ready (no screen but the start screen exists then).
    std::shared_ptr<StoreGraph> stores() const;

    // Writes the copy a restore makes of the current data first, into the data folder's
    // "backups" (see writeSafetyCopy), copied from the backup's file in pieces. Needs no
    // database.
    std::function<PlacedFile(const BackupFile &file)> safetyBackupWriter() const;

    // ---- Work off the UI thread

    // The lanes every screen posts its work to: db() on the current database's worker (a job
    // posted while no database is open runs elsewhere and fails, so its screen still hears),
    // background() on this object's pool.
    const Jobs &jobs() const { return jobs_; }

    // Every file a person saves from a screen, from its read to its record (see FileSaves).
    FileSaves &fileSaves() const { return *fileSaves_; }

    // ---- What every store receives

    const Clock &clock() const { return options_.clock; }
    ActorFn actorFn() const { return session_.actorFn(); }
    // The shop's current words, at the moment of each call; any thread.
    LabelsFn labelsFn() const;
    LabelSet labels() const;
    PlatformServices *platform() const { return options_.platform; }
    DeviceStore *deviceStore() const { return options_.deviceStore.get(); }

    // ---- LAN sharing

    // This machine's LAN role, the host's server and the client's connection manager.
    LanProviders &lan() const { return *lan_; }
    // Ends every LAN client's session with `reason` before a restore or a wipe replaces the
    // data under them; sharing and pairings stay, and the clients reconnect by themselves.
    // Nothing happens when this machine shares nothing.
    void disconnectLanClients(const QString &reason);

    // Runs `replace` (a restore or a wipe: it replaces the data under everyone) on the database
    // worker. After it succeeded, what must follow happens here, whatever became of the screen
    // that asked: the selected order is cleared (an order of the new data may carry its id, and
    // the cart would follow that one) and the shop's words are read again. Then `onDone`, or
    // `onFailure` with the failure (nothing followed; the data is as it was), runs whatever
    // became of that screen, and tells the person through `notice` (Jobs' outliving form).
    void replaceData(const OutcomeNotice &notice, std::function<void()> replace,
        std::function<void()> onDone, std::function<void(std::exception_ptr)> onFailure);

    // ---- State that outlives the database

    SessionController &session() { return session_; }
    SelectedOrderId &selectedOrder() { return selectedOrder_; }

    // Held while the first owner is created and shown the recovery code, so the owner setup
    // screen stays in front although an owner then exists.
    bool setupHeld() const { return setupHeld_; }
    void setSetupHold(bool held);

    // ---- Values the screens share

    // Whether the disclaimer of the current version was accepted; none while it is read
    // (or the data opens) and when reading it failed.
    std::optional<bool> disclaimerAccepted() const { return disclaimerAccepted_; }
    // Stores the acceptance, then makes the value true; `onDone(ok)` follows on the UI
    // thread, while `context` exists. A failed write leaves the value as it was.
    void acceptDisclaimer(QObject *context, std::function<void(bool ok)> onDone);

    // Every staff account, inactive ones included, by id; null while the data is not ready.
    const LiveQuery<QList<StaffUser>> *staffList() const { return staffList_.get(); }
    // Whether no active owner exists; none while the staff list loads or when it failed.
    std::optional<bool> needsOwnerSetup() const;

    // The shop profile row; null while the data is not ready.
    const LiveQuery<ShopProfileData> *shopProfile() const { return shopProfile_.get(); }

    // Reads the shop's words again (after the labels screen saved them).
    void reloadLabels();

    // A watch of the backup reminder, owned by the caller: true when orders exist and no
    // manual backup was recorded in the last 7 days (a time that cannot be read counts as
    // none). It follows every change of the orders and of the settings; null while the data
    // is not ready, and on a LAN client.
    std::unique_ptr<LiveQuery<bool>> watchBackupReminder() const;

    // The names of the ingredients running out, emptiest first; read on the database worker.
    std::function<QStringList()> lowStockReader() const;

    // How automatic backups stand, as last read (off until the first read), at the clock's
    // time. autoBackupChanged also comes when the status turns overdue with nothing written.
    AutoBackupStatus autoBackupStatus() const;

    // ---- Automatic backups and the LAN server

    // This machine's automatic backups; null while the data is not ready.
    AutoBackupService *autoBackup() const { return autoBackup_.get(); }
    // What the automatic-backup service last read; the default (off) until then.
    const AutoBackupState &autoBackupState() const { return autoBackupState_; }
    // When automatic backups run by themselves; null while the data is not ready and on a
    // LAN client, whose data is the host's.
    AutoBackupScheduler *autoBackupScheduler() const { return autoBackupScheduler_.get(); }

    // Whether this machine works as a LAN client.
    bool isLanClient() const { return connection_.isLanClient(); }
    // Also hands every reason given to disconnectLanClients to `observer`, so a screen's test
    // can see what the clients were told without a second machine.
    void setLanClientsDisconnector(std::function<void(const QString &reason)> observer);

    // Tells the screens that backup encryption changed (see backupEncryptionChanged).
    void notifyBackupEncryptionChanged() { emit backupEncryptionChanged(); }

    // The program's version information; none when it cannot be read.
    static std::optional<PackageInfo> packageInfo();
    // The version the backups record: the program's, "1.1.0" when it cannot be read.
    static QString appVersion();

    // What the router's redirect reads now.
    RedirectState redirectState() const;

    // True while the start screen has a failure to show: the data could not be opened, or the
    // disclaimer could not be read.
    bool startupFailed() const;
    QString startupError() const;

signals:
    // The data began opening, became ready or failed; also when the start failure changed.
    void dataStateChanged();
    // A value the redirect reads changed: disclaimer, owner existence, session, setup hold.
    void redirectInputsChanged();
    // The shop's words changed.
    void labelsChanged();
    // The shop profile, staff list or another shared live value was rebuilt with the data.
    void sharedValuesRebuilt();
    // The automatic backups' stored status was read again.
    void autoBackupChanged();
    // Backup encryption was switched on: whoever shows whether it is on reads it again.
    void backupEncryptionChanged();

private:
    void onDataStateChanged();
    void wireLan();
    void buildLanServer(const std::shared_ptr<StoreGraph> &graph);
    void buildOnDatabase();
    void dropDatabaseValues();
    void readDisclaimer();
    void setLabels(const LabelSet &labels);
    void runJob(std::function<void()> task, AppDatabase::Turn turn = AppDatabase::Turn::inOrder);
    void buildAutoBackup();
    void readAutoBackup();
    void aimOverdueTimer();
    std::shared_ptr<StoreGraph> graph() const;

    AppServicesOptions options_;
    LanProviders *lan_;
    SelectedOrderId selectedOrder_;
    SessionController session_;
    DatabaseConnection connection_;

    mutable QMutex graphMutex_; // the worker reads the graph through the job runner
    std::shared_ptr<StoreGraph> graph_;

    std::optional<bool> disclaimerAccepted_;
    QString disclaimerError_;
    bool setupHeld_ = false;
    std::unique_ptr<LiveQuery<QList<StaffUser>>> staffList_;
    std::unique_ptr<LiveQuery<ShopProfileData>> shopProfile_;

    struct Words
    {
        mutable QMutex mutex;
        LabelSet labels;
    };
    std::shared_ptr<Words> words_ = std::make_shared<Words>();

    std::unique_ptr<AutoBackupService> autoBackup_;
    std::unique_ptr<AutoBackupScheduler> autoBackupScheduler_;
    AutoBackupState autoBackupState_;
    std::unique_ptr<OneShotTimer> overdueTimer_; // fires when autoBackupState_ turns overdue
    std::function<void(const QString &)> lanClientsDisconnector_;

    QThreadPool noDatabaseJobs_; // jobs posted while no database is open, one at a time
    // Work holding no database connection. A render still running when the program ends
    // finishes here, while fonts and the rest of the application still exist.
    QThreadPool backgroundJobs_;
    Cancellation closing_; // asked for when the services go
    Jobs jobs_;
    std::unique_ptr<FileSaves> fileSaves_;
};
