/*
 * Keeps the status of automatic backups in key rows of one table and runs the backups that change
 * it. A run hops between threads: the UI thread claims it, the database worker reads the status
 * and drafts the data, the background lane packs and places the file, and the database worker
 * stores the outcome. Jobs carry copies or pointers of what they need; the running flag, the
 * change count and the cached dirty mark are touched outside the jobs, so they need no lock.
 * Switching on chains the same hops, ends in a first run and switches off again when that run does
 * not succeed.
 */
#include "data/backup/auto_backup_service.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/backup_exception.h"
#include "data/backup/backup_io.h"
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_service.h"
#include "data/db/app_database.h"
#include "data/db/posted_job.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"

#include <QFile>
#include <QThreadPool>

#include <cstring>

namespace {

const QString kEnabled = QStringLiteral("ab_enabled");
const QString kFolder = QStringLiteral("ab_folder");
const QString kConsentAt = QStringLiteral("ab_consent_at");
const QString kEnabledAt = QStringLiteral("ab_enabled_at");
const QString kLastOk = QStringLiteral("ab_last_ok");
const QString kLastAttempt = QStringLiteral("ab_last_attempt");
const QString kLastError = QStringLiteral("ab_last_error");
const QString kFail = QStringLiteral("ab_fail");
const QString kDirty = QStringLiteral("ab_dirty");

const QString kOne = QStringLiteral("1");

// A missing row and a value that does not come back as text (NULL or a number) both give none, so
// callers treat a damaged row like an absent one.
std::optional<QString> get(AppDatabase &db, const QString &key)
{
    const SqlResult result = db.select(
        QStringLiteral("SELECT \"value\" FROM \"security_secrets\" WHERE \"key\" = ?1"), {key});
    if (result.rows.isEmpty())
        return std::nullopt;
    if (const auto *text = std::get_if<QString>(&result.rows.first().first()))
        return *text;
    return std::nullopt;
}

std::optional<QDateTime> timeOf(const std::optional<QString> &text)
{
    return text ? parseAutoBackupTime(*text) : std::nullopt;
}

// Limits the audit rows of a long series of failures: counts 3, 24, 48 and 72 answer true, while
// 1, 2, 4 and 23 answer false. The caller passes a count of at least 1; 0 would answer true, as 0
// % 24 is 0.
bool failsOften(int n)
{
    return n == 3 || n % 24 == 0;
}

} // namespace

// ---- The synchronous steps

AutoBackupState auto_backup::readState(AppDatabase &db)
{
    AutoBackupState state;
    // A missing row is an empty optional, which is unequal to "1", so both no row and "0" read as
    // off.
    state.enabled = get(db, kEnabled) == kOne;
    state.folder = get(db, kFolder);
    state.consentAt = timeOf(get(db, kConsentAt));
    state.enabledAt = timeOf(get(db, kEnabledAt));
    state.lastOk = timeOf(get(db, kLastOk));
    state.lastAttempt = timeOf(get(db, kLastAttempt));
    state.lastError = get(db, kLastError);
    bool number = false;
    // The empty text used for a missing row does not parse as a number, so `number` stays false
    // and the count becomes 0, as for unreadable text.
    const int failures = get(db, kFail).value_or(QString()).toInt(&number);
    state.failures = number ? failures : 0;
    state.dirty = get(db, kDirty) == kOne;
    return state;
}

// The conflict clause turns an insert into an update, so storing a key again leaves one row for
// it. When a statement throws, the entries after it are not run.
void auto_backup::putState(
    AppDatabase &db, const QList<std::pair<QString, std::optional<QString>>> &entries)
{
    for (const auto &[key, value] : entries) {
        if (value)
            db.execute(QStringLiteral("INSERT INTO \"security_secrets\" (\"key\", \"value\") "
                                      "VALUES (?1, ?2) ON CONFLICT(\"key\") DO UPDATE SET "
                                      "\"value\" = excluded.\"value\""),
                {key, *value});
        else
            db.execute(
                QStringLiteral("DELETE FROM \"security_secrets\" WHERE \"key\" = ?1"), {key});
    }
}

// Up to and including the header check, a problem throws and becomes the run's failure. Once the
// copy has passed, trouble with old backups is logged instead, because the new backup already
// exists.
auto_backup::Placed auto_backup::writeToDestination(const QString &path, bool encrypted,
    BackupDestination &destination, const QDateTime &now)
{
    if (!encrypted)
        throw DestinationException(QStringLiteral(
            "Từ chối ghi tệp KHÔNG mã hóa ra ngoài máy. Hãy kiểm tra cài đặt mã hóa."));
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Không đọc được bản sao lưu vừa tạo ") + path
            + QStringLiteral(". Hãy kiểm tra ổ đĩa."));
    destination.check();
    QStringList taken;
    for (const RemoteBackup &backup : destination.list())
        taken.append(backup.name);
    // The plain name is tried first, then suffixes from 1 upwards: if the plain name and suffix 1
    // are both in the list, the loop ends with suffix 2. This keeps an earlier backup with the
    // same name from being the target.
    QString name = autoBackupName(now);
    for (int suffix = 1; taken.contains(name); ++suffix)
        name = autoBackupName(now, suffix);
    const PlacedFile placed = destination.put(name, source);

    // The comparison uses what the destination gives back, not what was sent to it. The source was
    // handed to `put` for reading, so it must go back to its start or the comparison would begin
    // in the wrong place.
    const std::unique_ptr<QIODevice> written = destination.read(name);
    if (!source.seek(0) || !sameContent(source, *written)) {
        // A failed removal is caught here so that the mismatch below stays the error the run
        // reports.
        try {
            destination.remove(name);
        } catch (const std::exception &e) {
            qCWarning(lcBackup, "A backup copy that differs from its source stays: %s", e.what());
        }
        throw DestinationException(
            QStringLiteral("Kiểm tra lại thất bại: tệp vừa ghi khác với bản gốc."));
    }
    // The returned header is dropped; the call is there for the exception that ends the run when
    // the header cannot be read.
    readBackupHeader(*written);

    // The warning goes back with the name, so the run still counts as a success, but it returns
    // before the retention step.
    if (!placed.warning.isEmpty()) {
        qCWarning(lcBackup, "No old automatic backup is removed for one the device did not confirm: %s",
            qUtf8Printable(name));
        return Placed {name, placed.warning};
    }
    // Old backups go by the retention rule; nothing of it may fail the run.
    try {
        // The destination is listed again, so the retention rule sees the new file along with the
        // older ones. The inner try lets the loop go on to the next file when one cannot be
        // removed.
        for (const QString &old : backupsToDelete(destination.list(), now)) {
            try {
                destination.remove(old);
            } catch (const std::exception &e) {
                qCWarning(lcBackup, "An old automatic backup could not be removed: %s", e.what());
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcBackup, "The old automatic backups could not be listed: %s", e.what());
    }
    return Placed {name, {}};
}

// ---- The service

AutoBackupService::AutoBackupService(const StoreContext &ctx,
    std::shared_ptr<const BackupKeyRepository> keys, QString appVersion, QString workFolder,
    Lane background, DestinationFactory destinations, QObject *parent)
    : QObject(parent)
    , ctx_(ctx)
    , keys_(std::move(keys))
    , backups_(std::make_shared<BackupService>(
          ctx.asInternal(), keys_.get(), std::move(appVersion), std::move(workFolder)))
    , background_(std::move(background))
    , destinations_(std::move(destinations))
{
    // The lambda holds a plain pointer to the pool, which stays valid because `ownLane_` belongs
    // to the service and the destructor waits for its tasks.
    if (!background_) {
        ownLane_ = std::make_unique<QThreadPool>();
        background_ = [pool = ownLane_.get()](std::function<void()> task) {
            pool->start(std::move(task));
        };
    }
    if (!destinations_)
        destinations_ = [](const QString &folder) {
            return std::make_unique<FolderDestination>(folder);
        };
}

// The wait happens in the destructor's body, before the members are destroyed. A lane given by the
// caller is not waited for here.
AutoBackupService::~AutoBackupService()
{
    // A lane of its own ends with the service: its last task may still hold the service's
    // files and stores.
    if (ownLane_)
        ownLane_->waitForDone();
}

// `job` runs on the database worker and must not touch the service's fields; `onDone` and the
// failure handler may. The wrapper makes an empty `onFailure` allowed, since calling an empty
// std::function would throw.
template<class Job, class Done>
void AutoBackupService::onDatabase(Job job, Done onDone, Failure onFailure)
{
    ctx_.db().run(std::move(job), this, std::move(onDone),
        [onFailure = std::move(onFailure)](std::exception_ptr error) {
            if (onFailure)
                onFailure(error);
        });
}

// The background counterpart of onDatabase, with the same rules for `job` and the same tolerance
// of an empty `onFailure`. A job here must not use the database connection.
template<class Job, class Done>
void AutoBackupService::inBackground(Job job, Done onDone, Failure onFailure)
{
    postThrough(background_, this, std::move(job), std::move(onDone),
        [onFailure = std::move(onFailure)](std::exception_ptr error) {
            if (onFailure)
                onFailure(error);
        });
}

// Besides answering, this refreshes `dirtyMarked_` from the stored row before `onDone` runs.
// runOnce reads through here, so the cached mark also follows rows that enable has just written.
void AutoBackupService::read(std::function<void(AutoBackupState)> onDone, Failure onFailure)
{
    onDatabase([db = &ctx_.db()] { return auto_backup::readState(*db); },
        [this, onDone = std::move(onDone)](const AutoBackupState &state) {
            dirtyMarked_ = state.dirty;
            if (onDone)
                onDone(state);
        },
        std::move(onFailure));
}

void AutoBackupService::markDirty(std::function<void(bool)> onDone, Failure onFailure)
{
    // Counted before the early return below, because a run in progress compares this number to
    // learn of changes. If it started at 5 and one change arrives, it finds 6 and keeps the dirty
    // row, even though that change wrote nothing.
    ++changeCount_;
    // The row is already stored, so a burst of changes costs one write rather than one for each
    // change.
    if (dirtyMarked_) {
        if (onDone)
            onDone(true);
        return;
    }
    onDatabase(
        [db = &ctx_.db()] {
            // Checked in the same job as the write, so a dirty row is not stored while automatic
            // backup is off.
            if (!auto_backup::readState(*db).enabled)
                return false;
            auto_backup::putState(*db, {{kDirty, kOne}});
            return true;
        },
        [this, onDone = std::move(onDone)](bool marked) {
            if (marked) {
                dirtyMarked_ = true;
                emit changed();
            }
            if (onDone)
                onDone(marked);
        },
        std::move(onFailure));
}

// The steps are nested because each must succeed before the next: permission and encryption on the
// database worker, the folder check on the background lane, the stored settings, then the first
// run. A refusal in the first two leaves the stored status untouched.
void AutoBackupService::enable(const QString &folder,
    std::function<void(const AutoBackupResult &)> onDone, Failure onFailure)
{
    const StoreContext ctx = ctx_;
    onDatabase(
        [ctx, keys = keys_] {
            ctx.require(Permission::backup);
            if (!keys || !keys->isConfigured())
                throw AppException(QStringLiteral("Hãy bật mã hóa tệp sao lưu trước. Bản sao ra "
                                                  "ngoài máy luôn phải được mã hóa."));
        },
        [this, folder, onDone, onFailure] {
            inBackground(
                [destinations = destinations_, folder] {
                    // The folder's own exception type is turned into AppException with the same
                    // message, which is the type callers of enable expect for a refusal.
                    try {
                        destinations(folder)->check();
                    } catch (const DestinationException &e) {
                        throw AppException(e.message());
                    }
                },
                [this, folder, onDone, onFailure] {
                    onDatabase(
                        [ctx = ctx_, folder] {
                            // One time serves as both consent and switch-on time. Clearing the
                            // last success makes overdue checks count from this moment and not
                            // from a backup made under earlier settings, and the dirty row stays
                            // until a run has covered the data.
                            const QString now = autoBackupTimeText(ctx.now());
                            auto_backup::putState(ctx.db(),
                                {{kEnabled, kOne}, {kFolder, folder}, {kConsentAt, now},
                                    {kEnabledAt, now}, {kLastOk, std::nullopt},
                                    {kLastError, std::nullopt}, {kFail, QStringLiteral("0")},
                                    {kDirty, kOne}});
                        },
                        [this, folder, onDone, onFailure] {
                            emit changed();
                            // The settings must be stored first, since runOnce reads the folder
                            // and the enabled row back from the database.
                            runOnce(
                                [this, folder, onDone, onFailure](const AutoBackupResult &result) {
                                    finishEnable(folder, result, onDone, onFailure);
                                },
                                onFailure);
                        },
                        onFailure);
                },
                onFailure);
        },
        onFailure);
}

// Ends enable in one of two ways: success writes the audit row and then answers, while a result
// that is not ok, including a skipped one, takes the settings back and answers through
// `onFailure`.
void AutoBackupService::finishEnable(const QString &folder, const AutoBackupResult &result,
    std::function<void(const AutoBackupResult &)> onDone, Failure onFailure)
{
    if (result.ok) {
        onDatabase(
            [ctx = ctx_, folder] {
                ctx.audit(AuditAction::autoBackupEnabled,
                    AuditRecord {.detail = QStringLiteral("Thư mục: ") + folder});
            },
            [onDone, result] {
                if (onDone)
                    onDone(result);
            },
            onFailure);
        return;
    }
    const QString message
        = result.message.value_or(QStringLiteral("Không tạo được bản sao lưu đầu tiên."));
    // The enabled, folder and dirty rows are undone, while the last error and the failure count
    // stay readable. The caller hears of the refusal after the rows are stored.
    onDatabase(
        [db = &ctx_.db()] {
            auto_backup::putState(
                *db, {{kEnabled, QStringLiteral("0")}, {kFolder, std::nullopt}, {kDirty, std::nullopt}});
        },
        [this, message, onFailure] {
            dirtyMarked_ = false;
            emit changed();
            if (onFailure)
                onFailure(std::make_exception_ptr(AppException(message)));
        },
        onFailure);
}

// The job answers whether it changed anything, so when it was already off there is no audit row
// and no `changed` signal, yet `onDone` is still called. The permission is checked first in either
// case.
void AutoBackupService::disable(std::function<void()> onDone, Failure onFailure)
{
    onDatabase(
        [ctx = ctx_] {
            ctx.require(Permission::backup);
            if (!auto_backup::readState(ctx.db()).enabled)
                return false;
            auto_backup::putState(ctx.db(), {{kEnabled, QStringLiteral("0")}, {kDirty, std::nullopt}});
            ctx.audit(AuditAction::autoBackupDisabled);
            return true;
        },
        [this, onDone = std::move(onDone)](bool switchedOff) {
            if (switchedOff) {
                dirtyMarked_ = false;
                emit changed();
            }
            if (onDone)
                onDone();
        },
        std::move(onFailure));
}

// `running_` is the claim on a run. It is cleared on the paths that end the run, before the
// callback, so a callback may start another run.
void AutoBackupService::runOnce(std::function<void(AutoBackupResult)> onDone, Failure onFailure)
{
    if (running_) {
        onDone(AutoBackupResult::alreadyRunning());
        return;
    }
    // Set before the asynchronous read, not after it; otherwise a second call made while the read
    // is pending would start a second run.
    running_ = true;
    read(
        [this, onDone, onFailure](const AutoBackupState &state) {
            if (!state.enabled || !state.folder) {
                running_ = false;
                onDone(AutoBackupResult::switchedOff());
                return;
            }
            writeBackup(state, onDone, onFailure);
        },
        [this, onFailure](std::exception_ptr error) {
            running_ = false;
            if (onFailure)
                onFailure(error);
        });
}

void AutoBackupService::writeBackup(const AutoBackupState &state,
    std::function<void(AutoBackupResult)> onDone, Failure onFailure)
{
    // Taken before the draft is queued. A change during the draft, the packing or the writing
    // therefore makes the counts differ, and the data stays marked.
    const qint64 changesAtStart = changeCount_;
    const int failuresBefore = state.failures;
    // Shared by the draft step and the background step, so an exception from either is stored as a
    // failed backup and answered through `onDone`.
    auto failed = [this, failuresBefore, onDone, onFailure](std::exception_ptr error) {
        recordFailure(error, failuresBefore, onDone, onFailure);
    };
    // The data is read on the database worker; packing, encryption and the folder's work run
    // on the background lane.
    onDatabase(
        [keys = keys_, backups = backups_] {
            // Encryption may have been switched off since enable checked it. The exception goes
            // through `failed`, so it counts as a failed run.
            if (!keys || !keys->isConfigured())
                throw DestinationException(QStringLiteral("Chưa bật mã hóa tệp sao lưu."));
            return backups->draft();
        },
        [this, folder = *state.folder, changesAtStart, onDone, onFailure, failed](
            const BackupDraft &draft) {
            inBackground(
                [backups = backups_, draft, clock = ctx_.clock(), destinations = destinations_,
                    folder] {
                    const BackupFile file = backups->finish(draft);
                    const std::unique_ptr<BackupDestination> destination = destinations(folder);
                    // Read after the file is packed, and used for the name, the retention rule and
                    // the stored times, so these agree with each other.
                    const QDateTime now = clock();
                    const auto placed = auto_backup::writeToDestination(
                        file.path(), file.encrypted, *destination, now);
                    return Written {placed.name, now, placed.warning};
                },
                [this, changesAtStart, onDone, onFailure](const Written &written) {
                    // Evaluated on the UI thread, where the count lives, and handed to the
                    // database job as a plain value.
                    const bool unchanged = changeCount_ == changesAtStart;
                    onDatabase(
                        [db = &ctx_.db(), written, unchanged] {
                            const QString at = autoBackupTimeText(written.at);
                            QList<std::pair<QString, std::optional<QString>>> entries {
                                {kLastOk, at}, {kLastAttempt, at}, {kLastError, std::nullopt},
                                {kFail, QStringLiteral("0")}};
                            if (unchanged)
                                entries.append({kDirty, std::nullopt});
                            auto_backup::putState(*db, entries);
                        },
                        [this, written, changesAtStart, onDone] {
                            // A change that came during the run keeps the data marked, so
                            // the next start or exit runs again.
                            if (changeCount_ == changesAtStart)
                                dirtyMarked_ = false;
                            running_ = false;
                            emit changed();
                            onDone(AutoBackupResult::written(written.name, written.warning));
                        },
                        [this, onFailure](std::exception_ptr error) {
                            // The file is already in place here, so a failure to store the success
                            // goes to `onFailure` and does not raise the failure count.
                            running_ = false;
                            if (onFailure)
                                onFailure(error);
                        });
                },
                failed);
        },
        failed);
}

// `error` must hold an exception, as rethrowing a null pointer is undefined. The specific types
// come before std::exception so that their own message is used without the "unknown error" prefix.
QString AutoBackupService::failureMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DestinationException &e) {
        return e.message();
    } catch (const BackupException &e) {
        return e.message();
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("Lỗi không xác định khi sao lưu tự động: ")
            + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Lỗi không xác định khi sao lưu tự động: ")
            + QStringLiteral("không rõ nguyên nhân");
    }
}

void AutoBackupService::recordFailure(std::exception_ptr error, int failuresBefore,
    std::function<void(AutoBackupResult)> onDone, Failure onFailure)
{
    const QString message = failureMessage(error);
    // Built on the count read when the run began: 2 before gives 3, which is stored and audited; 3
    // before gives 4, which is stored without an audit row.
    const int n = failuresBefore + 1;
    onDatabase(
        [ctx = ctx_, message, n] {
            auto_backup::putState(ctx.db(),
                {{kLastAttempt, autoBackupTimeText(ctx.now())}, {kLastError, message},
                    {kFail, QString::number(n)}});
            if (failsOften(n))
                ctx.audit(AuditAction::autoBackupFailed,
                    AuditRecord {.detail = QStringLiteral("Lỗi liên tiếp ") + QString::number(n)
                            + QStringLiteral(" lần: ") + message,
                        .outcome = QStringLiteral("failed")});
        },
        [this, message, onDone] {
            running_ = false;
            emit changed();
            onDone(AutoBackupResult::failed(message));
        },
        [this, onFailure](std::exception_ptr failure) {
            running_ = false;
            if (onFailure)
                onFailure(failure);
        });
}
