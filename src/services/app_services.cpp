#include "services/app_services.h"

#include "services/store_graph.h"
#include "data/db/app_database.h"
#include "data/device/device_store.h"
#include "data/backup/auto_backup_scheduler.h"
#include "data/backup/auto_backup_service.h"
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_work_files.h"
#include "data/backup/safety_copy_writer.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/settings_repository.h"
#include "data/repositories/staff_repository.h"
#include "domain/app_exception.h"
#include "lan/lan_providers.h"
#include "ui/run_guarded.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace {

// A reminder to back up comes after a week without a manual backup.
constexpr qint64 kBackupReminderSeconds = 7 * 24 * 60 * 60;

bool isActiveOwner(const StaffUser &user)
{
    return user.isActive && user.role == StaffRole::owner;
}

} // namespace

AppServices::AppServices(AppServicesOptions options, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , lan_(new LanProviders(options_.deviceStore ? options_.deviceStore : DeviceStore::memory(), this))
    , selectedOrder_(this)
    , session_(
          selectedOrder_,
          [this](
              qint64 id, QObject *context, std::function<void(std::optional<StaffUser>)> onRead) {
              const std::shared_ptr<StoreGraph> graph = this->graph();
              if (!graph)
                  return;
              graph->database().run([staff = graph->staff(), id] { return staff->byId(id); },
                  context, std::move(onRead), [](const std::exception_ptr &) {});
          },
          this)
    , connection_(options_.dataFolder, options_.deviceStore, options_.clock, this)
    , jobs_(
          [self = QPointer<AppServices>(this)](std::function<void()> task) {
              if (self)
                  self->runJob(std::move(task));
          },
          [self = QPointer<AppServices>(this)](std::function<void()> task) {
              if (self)
                  self->backgroundJobs_.start(std::move(task));
          },
          closing_,
          [self = QPointer<AppServices>(this)](std::function<void()> task) {
              if (self)
                  self->runJob(std::move(task), AppDatabase::Turn::aheadOfReReads);
          })
    , fileSaves_(std::make_unique<FileSaves>(jobs_, session_))
{
    if (!options_.timers)
        options_.timers = qtTimerFactory();
    noDatabaseJobs_.setMaxThreadCount(1);
    backgroundJobs_.setMaxThreadCount(qMax(2, QThread::idealThreadCount() / 2));
    wireLan();
    connect(
        &connection_, &DatabaseConnection::stateChanged, this, &AppServices::onDataStateChanged);
    connect(&session_, &SessionController::changed, this, &AppServices::redirectInputsChanged);
}

AppServices::~AppServices()
{
    // Long background work (a workbook being read, a backup being copied) stops at its next
    // step instead of keeping the closing program, and its single-instance lock, alive. The
    // window asks before it closes while a file is saved; a save cut off anyway is logged.
    fileSaves_.reset();
    closing_.cancel();
    dropDatabaseValues();
    noDatabaseJobs_.waitForDone();
    backgroundJobs_.waitForDone();
}

void AppServices::start()
{
    connection_.open();
}

void AppServices::reload()
{
    connection_.reopen();
}

void AppServices::runJob(std::function<void()> task, AppDatabase::Turn turn)
{
    const std::shared_ptr<AppDatabase> db = database();
    if (db && db->post(task, turn))
        return;
    // No database open: the job can only fail, but it must still report that to its screen.
    noDatabaseJobs_.start(std::move(task));
}

// ---- The data

std::shared_ptr<StoreGraph> AppServices::graph() const
{
    QMutexLocker lock(&graphMutex_);
    return graph_;
}

std::shared_ptr<StoreGraph> AppServices::stores() const
{
    std::shared_ptr<StoreGraph> current = graph();
    if (!current)
        throw AppException(QStringLiteral("Dữ liệu chưa sẵn sàng. Vui lòng thử lại."));
    return current;
}

std::shared_ptr<AppDatabase> AppServices::database() const
{
    const std::shared_ptr<StoreGraph> current = graph();
    return current ? current->sharedDatabase() : nullptr;
}

std::function<PlacedFile(const BackupFile &)> AppServices::safetyBackupWriter() const
{
    return [folder = options_.dataFolder](const BackupFile &file) {
        return writeSafetyCopy(folder, file).placed;
    };
}

void AppServices::replaceData(const OutcomeNotice &notice, std::function<void()> replace,
    std::function<void()> onDone, std::function<void(std::exception_ptr)> onFailure)
{
    jobs_.db(
        notice,
        [this, replace = std::move(replace)] {
            replace();
            // Queued to this object, which outlives the screen, before the screen's answer: the
            // follow-ups never depend on the screen, and the screen sees them done.
            QMetaObject::invokeMethod(this, [this] {
                selectedOrder_.clear();
                reloadLabels();
            });
        },
        std::move(onDone), std::move(onFailure));
}

// ---- LAN sharing

void AppServices::wireLan()
{
    // A change of role, and a client's connection to another host, rebuilds everything on the
    // data. A reconnection to the same host keeps the database: the screens stay as they were.
    connect(&lan_->epoch(), &LanEpoch::changed, this, [this] { connection_.reopen(); });
    LanClientManager &client = lan_->clientManager();
    // Whoever was signed in belongs to the staff of the data left behind: the next person signs
    // in on the list of the data now used.
    connect(&client, &LanClientManager::pairingChanged, this, [this] { session_.lock(); });
    connection_.setLanClientSource([&client](QObject *context, auto ready) {
        client.ensureConnected(
            context, [ready, &client](LanConnection *connection, std::exception_ptr error) {
                ready(connection ? client.database() : nullptr, error);
            });
    });
}

void AppServices::buildLanServer(const std::shared_ptr<StoreGraph> &graph)
{
    if (connection_.isLanClient())
        return;
    const std::weak_ptr<StoreGraph> weak = graph;
    auto audit = [this, weak](AuditAction action, const QString &detail) {
        const std::shared_ptr<StoreGraph> current = weak.lock();
        if (!current)
            return;
        // The row is written on the worker; the action it records stands either way.
        // The job holds the context alone, not the graph: the last hold on a database must
        // never be let go on its own worker.
        current->database().run(
            [context = current->context(), action, detail] {
                AuditRepository(context).record(action, AuditRecord {.detail = detail});
            },
            this, [] {}, [](const std::exception_ptr &) {});
    };
    auto shopName = [this] {
        const auto *profile = shopProfile_.get();
        return profile && profile->value() ? profile->value()->name : QString();
    };
    lan_->buildServer(graph->database(), std::move(audit), std::move(shopName));
}

void AppServices::disconnectLanClients(const QString &reason)
{
    if (LanServer *server = lan_->server())
        server->disconnectClients(reason);
    if (lanClientsDisconnector_)
        lanClientsDisconnector_(reason);
}

void AppServices::onDataStateChanged()
{
    if (connection_.state() == DatabaseConnection::State::ready)
        buildOnDatabase();
    else
        dropDatabaseValues();
    emit dataStateChanged();
    emit redirectInputsChanged();
}

void AppServices::buildOnDatabase()
{
    const std::shared_ptr<AppDatabase> db = connection_.database();
    {
        QMutexLocker lock(&graphMutex_);
        graph_ = std::make_shared<StoreGraph>(StoreGraph::Inputs {db, options_.clock, actorFn(),
            labelsFn(), connection_.isLanClient() ? options_.deviceStore.get() : nullptr,
            appVersion(), backup_work::folderFor(options_.dataFolder)});
    }
    AppDatabase &database = *db;
    staffList_ = std::make_unique<LiveQuery<QList<StaffUser>>>(
        database, QStringList {QStringLiteral("staff_users")}, [&database] {
            const auto &staff = database.staffUsers();
            return staff.select().orderBy({staff.id.asc()}).get();
        });
    connect(staffList_.get(), &LiveQueryBase::changed, this, &AppServices::redirectInputsChanged);
    shopProfile_ = std::make_unique<LiveQuery<ShopProfileData>>(database,
        QStringList {QStringLiteral("shop_profile")},
        [&database] { return database.shopProfile().select().getSingle(); });
    readDisclaimer();
    reloadLabels();
    buildAutoBackup();
    buildLanServer(graph());
    emit sharedValuesRebuilt();
}

void AppServices::dropDatabaseValues()
{
    lan_->disposeServer(); // its sessions end before the database they use goes
    autoBackupScheduler_.reset();
    autoBackup_.reset();
    autoBackupState_ = {};
    overdueTimer_.reset();
    staffList_.reset();
    shopProfile_.reset();
    disclaimerAccepted_.reset();
    disclaimerError_.clear();
    QMutexLocker lock(&graphMutex_);
    graph_.reset();
}

// ---- Disclaimer

void AppServices::readDisclaimer()
{
    const std::shared_ptr<StoreGraph> current = graph();
    current->database().run(
        [settings = current->settings()] { return settings->isDisclaimerAccepted(); }, this,
        [this, current](bool accepted) {
            if (current != graph())
                return;
            disclaimerAccepted_ = accepted;
            emit redirectInputsChanged();
        },
        [this, current](const std::exception_ptr &error) {
            if (current != graph())
                return;
            disclaimerError_ = noticeTextFor(error);
            emit dataStateChanged();
            emit redirectInputsChanged();
        });
}

void AppServices::acceptDisclaimer(QObject *context, std::function<void(bool ok)> onDone)
{
    const std::shared_ptr<StoreGraph> current = graph();
    if (!current) {
        onDone(false);
        return;
    }
    QPointer<QObject> guard(context);
    current->database().run([settings = current->settings()] { settings->acceptDisclaimer(); },
        this,
        [this, current, guard, onDone] {
            if (current == graph()) {
                disclaimerAccepted_ = true;
                emit redirectInputsChanged();
            }
            if (guard)
                onDone(true);
        },
        [guard, onDone](const std::exception_ptr &) {
            if (guard)
                onDone(false);
        });
}

// ---- Owner setup

std::optional<bool> AppServices::needsOwnerSetup() const
{
    if (!staffList_ || staffList_->isLoading() || staffList_->error() || !staffList_->value())
        return std::nullopt;
    const QList<StaffUser> &staff = *staffList_->value();
    return std::none_of(staff.cbegin(), staff.cend(), isActiveOwner);
}

void AppServices::setSetupHold(bool held)
{
    if (held == setupHeld_)
        return;
    setupHeld_ = held;
    emit redirectInputsChanged();
}

// ---- Words

LabelsFn AppServices::labelsFn() const
{
    return [words = words_] {
        QMutexLocker lock(&words->mutex);
        return words->labels;
    };
}

LabelSet AppServices::labels() const
{
    return labelsFn()();
}

void AppServices::setLabels(const LabelSet &labels)
{
    {
        QMutexLocker lock(&words_->mutex);
        words_->labels = labels;
    }
    emit labelsChanged();
}

void AppServices::reloadLabels()
{
    const std::shared_ptr<StoreGraph> current = graph();
    if (!current)
        return;
    // A failed read keeps the words in force: the café words until a read succeeds.
    current->database().run([settings = current->settings()] { return settings->labels(); }, this,
        [this](const LabelSet &labels) { setLabels(labels); }, [](const std::exception_ptr &) {});
}

// ---- Home screen sources

std::unique_ptr<LiveQuery<bool>> AppServices::watchBackupReminder() const
{
    const std::shared_ptr<StoreGraph> current = graph();
    // A client's data lives on its host, whose backups are the host's to make.
    if (!current || connection_.isLanClient())
        return nullptr;
    return std::make_unique<LiveQuery<bool>>(current->database(),
        QStringList {QStringLiteral("orders"), QStringLiteral("app_settings")},
        [current, settings = current->settings()] {
            // Whether any order exists; EXISTS stops at the first row instead of counting all.
            const SqlResult any = current->database().select(
                QStringLiteral("SELECT EXISTS (SELECT 1 FROM orders)"));
            if (std::get<qint64>(any.rows.first().first()) == 0)
                return false;
            const std::optional<QDateTime> last = settings->lastBackupAt();
            return !last || last->secsTo(current->context().now()) > kBackupReminderSeconds;
        });
}

std::function<QStringList()> AppServices::lowStockReader() const
{
    const std::shared_ptr<StoreGraph> current = graph();
    if (!current)
        return [] { return QStringList(); };
    return [store = current->inventory()] {
        QStringList names;
        for (const Ingredient &row : store->lowStock())
            names << row.name;
        return names;
    };
}

// ---- Automatic backups

void AppServices::buildAutoBackup()
{
    const std::shared_ptr<StoreGraph> current = graph();
    autoBackup_ = std::make_unique<AutoBackupService>(current->context(), current->backupKeys(),
        appVersion(), backup_work::folderFor(options_.dataFolder),
        [pool = &backgroundJobs_](std::function<void()> task) { pool->start(std::move(task)); });
    connect(autoBackup_.get(), &AutoBackupService::changed, this, &AppServices::readAutoBackup);
    readAutoBackup();
    if (connection_.isLanClient())
        return;
    autoBackupScheduler_ = std::make_unique<AutoBackupScheduler>(
        *autoBackup_, current->database(), options_.clock);
    autoBackupScheduler_->start();
}

void AppServices::readAutoBackup()
{
    if (!autoBackup_)
        return;
    autoBackup_->read(
        [this](const AutoBackupState &state) {
            autoBackupState_ = state;
            aimOverdueTimer();
            emit autoBackupChanged();
        },
        [](std::exception_ptr) {});
}

void AppServices::aimOverdueTimer()
{
    // A till left open with nothing written must still turn to "needs attention" on time. The
    // wait is capped, so a machine that slept or had its clock set catches up within the hour.
    constexpr qint64 kLongestWaitMs = 3600 * 1000;
    overdueTimer_.reset();
    const std::optional<QDateTime> from = autoBackupState_.overdueFrom();
    if (!from)
        return;
    const qint64 left = options_.clock().msecsTo(*from);
    if (left <= 0)
        return; // overdue already: the status says so
    const QPointer<AppServices> self(this);
    overdueTimer_ = options_.timers(std::min(left, kLongestWaitMs), [self] {
        // Aimed again from the event loop, never from inside the timer being replaced.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (!self)
                    return;
                self->aimOverdueTimer();
                emit self->autoBackupChanged();
            },
            Qt::QueuedConnection);
    });
}

AutoBackupStatus AppServices::autoBackupStatus() const
{
    return {autoBackupState_.enabled, autoBackupState_.needsAttention(options_.clock()),
        autoBackupState_.lastError};
}


void AppServices::setLanClientsDisconnector(std::function<void(const QString &)> disconnector)
{
    lanClientsDisconnector_ = std::move(disconnector);
}

// ---- Start-up

std::optional<PackageInfo> AppServices::packageInfo()
{
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return std::nullopt;
    return PackageInfo {version, QStringLiteral(KORVANE_BUILD_NUMBER)};
}

QString AppServices::appVersion()
{
    const std::optional<PackageInfo> info = packageInfo();
    return info ? info->version : QStringLiteral("1.1.0");
}

RedirectState AppServices::redirectState() const
{
    RedirectState state;
    state.disclaimerAccepted = disclaimerAccepted_;
    state.needsOwnerSetup = needsOwnerSetup();
    state.setupHeld = setupHeld_;
    if (const std::optional<StaffUser> user = session_.user()) {
        state.role = user->role;
        state.mustChangePin = user->mustChangePin;
    }
    return state;
}

bool AppServices::startupFailed() const
{
    return connection_.state() == DatabaseConnection::State::failed || !disclaimerError_.isEmpty();
}

QString AppServices::startupError() const
{
    if (connection_.state() == DatabaseConnection::State::failed)
        return connection_.errorText();
    return disclaimerError_;
}
