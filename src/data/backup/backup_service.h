#pragma once

#include "data/backup/backup_envelope.h"
#include "data/backup/backup_file.h"
#include "data/backup/backup_reader.h"
#include "data/backup/parallel_deflate.h"
#include "data/backup/restore_copy.h"
#include "data/repositories/store_context.h"
#include "domain/audit_actions.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BackupException;
class BackupKeyRepository;
class SqlError;

// The part of a backup that needs the database: the data read in one read transaction and
// compressed (on other threads while it is read) into a private work file, when it was
// read, and whom to encrypt for. `BackupService::finish` turns it into the file without
// touching the database, so packing and encryption run off the database worker.
struct BackupDraft
{
    std::shared_ptr<const BackupContent> data; // "data.json" as a raw Deflate stream
    DeflatedData deflated; // its sizes and checksums
    QString dataSha256;
    QList<qint64> counts; // per table of the backup list
    QDateTime createdAt;
    QList<BackupRecipient> recipients; // empty: the file stays unencrypted
    // Who started the backup, as beginBackup checked them; nobody for the program's own.
    CheckedStarter startedBy {};
};

// A backup file checked by BackupService::inspect: what it says about itself and how many
// rows it holds. The rows stay in the file and are streamed again by a restore, so a year
// of a busy shop never sits in memory.
struct BackupPreview
{
    BackupManifest manifest;
    QList<qint64> counts; // per table of the backup list, in list order
    QList<qint64> hiddenCounts; // of those, the rows hidden from the screens

    // The number of rows of `table` in the file; 0 for a table the file lacks or that is not
    // one of the backup's tables.
    qint64 count(const QString &table) const;
    // The same without the rows hidden from the screens (is_active 0): what the shop sees.
    qint64 shownCount(const QString &table) const;
    // The rows of one table in file order, read from the file now. For small files: screens
    // show counts, tests look at rows.
    QList<BackupRow> rows(const QString &table) const;

    // The checked file (kept while the preview lives when it is a temporary one).
    std::shared_ptr<const BackupContent> source;
    QString dataSha256;
    QList<int> fileOrder; // tables of the backup list in file order
    // The rows already written into a database file of their own, when this machine's
    // database is a file a restore can replace, the disk kept its reserve for the shop's own
    // work and the copy holds the whole file; else null.
    std::shared_ptr<RestoreCopy> copy;
};

// Writes the shop's business data into a backup file, checks a chosen file, restores one
// and wipes the business data. Staff accounts, the machine's security store, device
// settings and (except for merging) the audit log are never written or cleared.
//
// Every operation is synchronous and may take long on a large shop: it runs on the database
// worker, never on the UI thread. Files are built in `workFolder` (created private when
// missing) and streamed, so memory stays bounded whatever the amount of data.
class BackupService
{
public:
    // Writes the safety copy whole or throws; what its write still has to tell comes back.
    using SafetyWriter = std::function<PlacedFile(const BackupFile &)>;

    // A person's context checks and audits every operation; the internal context (automatic
    // backups) checks no permission and writes no audit row. `keys` is optional: without it
    // backups go unencrypted.
    BackupService(const StoreContext &ctx, const BackupKeyRepository *keys, QString appVersion,
                  QString workFolder);

    // A backup of the current data, encrypted when backup encryption is set up, audited as
    // "backup_created". Needs `backup`, checked before anything is read. Throws
    // BackupException "Dữ liệu có kiểu không được hỗ trợ khi sao lưu." for a stored value
    // that is not an integer, a text or null; nothing is audited then.
    BackupFile createBackup() const;

    // createBackup in three steps, so that only the first and the last hold the database:
    // beginBackup (needs `backup`; reads the data), finish (no connection: packs and
    // encrypts; any thread), recordBackup (once the file is there: the "backup_created" audit
    // row naming it as it was placed at `placedPath`, and the time of the last backup,
    // together). The record names the person beginBackup checked (`startedBy` of its draft),
    // whoever is signed in by then, so a lock or another person's sign-in meanwhile never turns
    // a placed file into a failure.
    BackupDraft beginBackup() const;
    BackupFile finish(const BackupDraft &draft) const;
    void recordBackup(const BackupFile &file, const QString &placedPath,
                      const CheckedStarter &startedBy) const;

    // The database half of a backup without permission check (automatic backups, safety
    // copy).
    BackupDraft draft() const;

    // The plain backup without permission check or audit row (the safety copy uses it).
    BackupFile build() const;
    // `file` wrapped in the envelope for the stored recipients, or unchanged when encryption
    // is not set up. The name does not change.
    BackupFile maybeEncrypt(const BackupFile &file) const;

    // Checks a plain backup file (see checkBackupFile) into a preview. Changes nothing of the
    // data; with a `layout` (where the database is a file of this machine) the file's rows are
    // written meanwhile into a copy that the preview holds, as far as the disk keeps its
    // reserve (see RestoreCopy): rows the copy refuses refuse the file with the restore's own
    // sentence. Touches no connection: for the background lane. Throws WorkCancelled soon
    // after `cancel` is asked for.
    BackupPreview inspect(std::shared_ptr<const BackupContent> content,
                          const std::optional<RestoreCopyLayout> &layout,
                          const Cancellation &cancel = {}) const;
    // The same with the layout read first from the database: on the database worker.
    BackupPreview inspect(const QString &path) const;
    BackupPreview inspect(std::shared_ptr<const BackupContent> content,
                          const Cancellation &cancel = {}) const;
    // What a check's copy needs of this machine's database, or none where a restore writes in
    // place (a LAN client; a database that cannot be read). On the database worker.
    std::optional<RestoreCopyLayout> restoreCopyLayout() const;

    // A private copy of the file a person chose, made in the work folder (".restore_…", removed
    // when its last holder lets it go) in pieces, never whole in memory. The file is looked at
    // before a byte is copied: one larger than any backup is refused with BackupException "Tệp
    // quá lớn để là bản sao lưu của Korvane.", one that may hold no backup (mayHoldSomeBackup:
    // neither the encrypted envelope nor an archive listing a backup's manifest) with
    // notABackupText(), and one whose copy (with its opened form,
    // when it is encrypted) would leave the disk less than the shop's DiskReserve (of the shop
    // file `layout` names, the margin alone without one) with a sentence that says so. Throws AppException naming the file when it
    // cannot be read or copied, and WorkCancelled when `cancel` is asked for meanwhile; nothing
    // is left behind then. Needs no database.
    std::shared_ptr<const BackupContent> privateCopy(const QString &path,
                                                     const std::optional<RestoreCopyLayout> &layout,
                                                     const Cancellation &cancel = {}) const;

    // Opens an encrypted backup file with the password (when given and not empty) or else
    // the recovery code, into a private temporary file of the work folder. Throws
    // BackupException "Cần nhập mật khẩu hoặc mã khôi phục sao lưu." with neither, and the
    // envelope's messages.
    std::shared_ptr<const BackupContent> decrypt(const QString &path,
                                                 const std::optional<QString> &password,
                                                 const std::optional<QString> &recoveryCode) const;

    // Replaces the business data by the previewed file, after handing a backup of the current
    // data to `safetyWriter` (when given; its failure stops the restore): by putting the
    // preview's copy in the place of the database's file when it has one, else in one
    // transaction. Device settings stay, the audit log is merged, the shop profile is the
    // file's or the default one, the sample menu is marked seeded. Needs `restore`, checked
    // first. Throws BackupException "Dữ liệu sao lưu không nhất quán (sai liên kết giữa các
    // bảng)." or "Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ liệu hiện tại
    // được giữ nguyên." for the file's faults, and for the machine's (a full or failing disk)
    // a sentence that says so and names the database file; the data is then unchanged.
    // Audited as "backup_restored". Returns what the safety copy's write still has to tell (its
    // warning when the device did not confirm it), for the person.
    PlacedFile restore(const BackupPreview &preview, const SafetyWriter &safetyWriter = {}) const;

    // Deletes the business data in one transaction; staff, the audit log, the security
    // store and device settings stay; the shop profile goes back to its default and the
    // sample menu does not return. Needs `wipeData`. Audited as "data_wiped".
    void wipeAll() const;

    // "yyyyMMdd_HHmm" of a local time.
    static QString stamp(const QDateTime &time);

private:
    BackupFile package(const BackupDraft &draft) const;
    BackupFile encryptFor(const BackupFile &file, const QList<BackupRecipient> &recipients) const;
    // The "backup_created" row naming the file as placed at `placedPath`.
    void auditBackup(const BackupFile &file, const QString &placedPath,
                     const std::optional<Actor> &by) const;
    // Puts the previewed file's copy in the place of the database's file; false, with nothing
    // changed, when there is no usable copy or it could not take the place.
    bool restoreFromCopy(const BackupPreview &preview) const;
    void restoreInPlace(const BackupPreview &preview) const;
    void clearAll() const;
    void audit(AuditAction action, const std::optional<QString> &detail = {},
               const std::optional<Actor> &by = {}) const;
    // Whether the connection refuses each row whose parent is missing as it goes in, so that
    // a restore that inserted every row needs no check of the links afterwards.
    bool enforcesForeignKeys() const;
    // What a refused restore in place tells the person, for what refused it.
    BackupException refusalOf(const std::exception_ptr &failure) const;
    // Folds the database's log in and gives its room on the disk back, after a restore in place
    // (kept or refused).
    void giveBackLogRoom() const;
    // What a restore that the machine stopped (a full or failing disk) tells the person.
    QString machineFailureText(const SqlError &error) const;
    void makeWorkFolder() const;
    QString newWorkFile(const QString &pattern) const;
    QString noRoomToCopyText() const;
    AppDatabase &db() const { return ctx_.db(); }

    StoreContext ctx_;
    const BackupKeyRepository *keys_;
    QString appVersion_;
    QString workFolder_;
};
