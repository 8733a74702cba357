/*
 * Opens the database without blocking the thread this object lives on and announces each step
 * through stateChanged. A local database is built on a pool thread, handed over in prepared(),
 * seeded and purged by a job of its own, and published by finish(); a LAN client instead takes its
 * database from lanClientSource_. Every attempt carries a generation number, so an answer that
 * arrives after a newer attempt began is dropped. opening_ holds a database still being prepared,
 * and database_ is filled only just before the state becomes ready.
 */
#include "services/database_connection.h"

#include "data/db/app_database.h"
#include "data/db/logged_failure.h"
#include "data/device/device_store.h"
#include "data/repositories/audit_repository.h"
#include "data/seed/sample_menu_seed.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "ui/run_guarded.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>

namespace {

// The database and the failure of its preparation, carried from the one-shot thread.
struct Prepared
{
    std::shared_ptr<AppDatabase> db;
    std::exception_ptr error;
};

// Makes the folder, copies a former installation's data once and builds the database object,
// then hands the object to `uiThread`, where its change notices are delivered.
Prepared prepareLocalDatabase(const QString &folder, QThread *uiThread)
{
    Prepared result;
    try {
        std::unique_ptr<AppDatabase> db = AppDatabase::openInFolder(folder);
        // An object can only be pushed away from the thread it lives in, so the move happens here,
        // before the result leaves the pool thread.
        db->moveToThread(uiThread);
        result.db = std::move(db);
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

void closeQuietly(const std::shared_ptr<AppDatabase> &db)
{
    if (!db)
        return;
    try {
        db->close();
    } catch (const std::exception &e) {
        qCWarning(
            lcDatabase, "The database could not be closed: %s", qUtf8Printable(loggedFailure(e)));
    }
}

} // namespace

DatabaseConnection::DatabaseConnection(
    QString folder, std::shared_ptr<DeviceStore> deviceStore, Clock clock, QObject *parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , deviceStore_(std::move(deviceStore))
    , clock_(std::move(clock))
{ }

DatabaseConnection::~DatabaseConnection()
{
    // Makes the number held by every pending callback stale before the databases close.
    ++generation_;
    closeQuietly(opening_);
    if (!remote_)
        closeQuietly(database_);
}

void DatabaseConnection::open()
{
    if (generation_ == 0)
        startOpening();
    else
        reopen();
}

void DatabaseConnection::reopen()
{
    // The members are emptied before loading is announced, so a listener finds no old database.
    // remote_ is taken along because it decides whether the old one is closed here.
    const std::shared_ptr<AppDatabase> old = std::exchange(database_, {});
    const std::shared_ptr<AppDatabase> unfinished = std::exchange(opening_, {});
    error_ = nullptr;
    const bool remote = std::exchange(remote_, false);
    // Listeners let go of everything built on the old database first; it closes after.
    setState(State::loading);
    closeQuietly(unfinished);
    if (!remote)
        closeQuietly(old);
    startOpening();
}

bool DatabaseConnection::isLanClient() const
{
    return deviceStore_
        && deviceStore_->get(QStringLiteral("lan_mode")) == QStringLiteral("client");
}

QString DatabaseConnection::errorText() const
{
    return error_ ? errorTextOf(error_) : QString();
}

void DatabaseConnection::startOpening()
{
    // If attempt 1 is still running when reopen() starts attempt 2, the result carrying 1 no
    // longer matches and is discarded.
    const quint64 generation = ++generation_;
    if (state_ != State::loading)
        setState(State::loading);
    if (isLanClient()) {
        if (!lanClientSource_) {
            auto error = std::make_exception_ptr(
                LanException(QStringLiteral("Chưa ghép nối với máy chủ.")));
            // Posted, so the caller of open() gets control back before the failure is announced.
            QTimer::singleShot(0, this, [this, generation, error] { finish(generation, error); });
            return;
        }
        // Waits, without limit, for the connection to the host; the LAN gate covers the
        // screens meanwhile.
        lanClientSource_(this,
            [this, generation](std::shared_ptr<AppDatabase> db, std::exception_ptr error) {
                QTimer::singleShot(0, this, [this, generation, db, error] {
                    // Compared when the posted call runs, because a reopen may come between the
                    // source's answer and this moment.
                    if (generation != generation_)
                        return;
                    if (error) {
                        finish(generation, error);
                        return;
                    }
                    remote_ = true;
                    database_ = db;
                    setState(State::ready);
                });
            });
        return;
    }
    auto *watcher = new QFutureWatcher<Prepared>(this);
    connect(watcher, &QFutureWatcher<Prepared>::finished, this, [this, watcher, generation] {
        Prepared result = watcher->result();
        watcher->deleteLater();
        prepared(generation, std::move(result.db), result.error);
    });
    watcher->setFuture(QtConcurrent::run(prepareLocalDatabase, folder_, thread()));
}

void DatabaseConnection::prepared(
    quint64 generation, std::shared_ptr<AppDatabase> db, std::exception_ptr error)
{
    if (generation != generation_) {
        // A stale result was never stored in a member, so it is closed here.
        closeQuietly(db);
        return;
    }
    if (error) {
        finish(generation, error);
        return;
    }
    db->forbidStatementsOn(thread());
    // Stored before the job starts, so reopen() and the destructor can close it midway.
    opening_ = db;
    // The object outlives the job: it is closed, which waits for its jobs, before it goes.
    AppDatabase *raw = db.get();
    const Clock clock = clock_;
    db->run(
        [raw, clock] {
            seedSampleMenuIfNeeded(*raw);
            AuditRepository(StoreContext::internal(*raw, clock)).purgeExpired();
        },
        this, [this, generation] { finish(generation, nullptr); },
        [this, generation](std::exception_ptr failure) { finish(generation, failure); });
}

void DatabaseConnection::finish(quint64 generation, std::exception_ptr error)
{
    // Must come before opening_ is taken, which may by now hold a newer attempt's database.
    if (generation != generation_)
        return;
    std::shared_ptr<AppDatabase> db = std::exchange(opening_, {});
    if (error) {
        // Null when the failure came before prepared() stored a database, which closeQuietly
        // accepts.
        closeQuietly(db);
        error_ = error;
        setState(State::failed);
        return;
    }
    database_ = std::move(db);
    setState(State::ready);
}

void DatabaseConnection::setState(State state)
{
    state_ = state;
    emit stateChanged();
}
