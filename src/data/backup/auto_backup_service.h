#pragma once

#include "data/backup/auto_backup_state.h"
#include "data/backup/backup_destination.h"
#include "data/repositories/store_context.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>

class BackupKeyRepository;
class BackupService;
class QThreadPool;

// Automatic backups of this machine: their status, kept as "ab_*" rows of the machine-local
// security store, and the run that writes one encrypted backup into the folder the owner
// chose, reads it back byte for byte and deletes old automatic backups by the retention rule.
// Automatic backups are always encrypted: a run writes nothing when encryption is off or the
// backup came out plain.
//
// Every operation is asynchronous and is called on the UI thread: the data is read on the
// database worker and the file is packed, encrypted and written on the background lane, so
// neither the UI nor the live queries wait for a slow drive. Answers come back on the UI
// thread. The runs themselves act for the program (no permission check, no "backup_created"
// row); switching on and off needs the signed-in person's `backup` permission.
//
// Two runs never overlap: a run asked for while another one is anywhere between its first
// and last step answers "Đang có một lần sao lưu chạy." at once.
class AutoBackupService : public QObject
{
    Q_OBJECT

public:
    using DestinationFactory = std::function<std::unique_ptr<BackupDestination>(const QString &)>;
    // Runs a task holding no connection off the UI thread.
    using Lane = std::function<void(std::function<void()>)>;
    using Failure = std::function<void(std::exception_ptr)>;

    // `ctx` is the people's context (permissions and audit rows of enable, disable and of
    // repeated failures); `keys` says whether and for whom to encrypt; backups are built in
    // `workFolder`. Without `background` a lane of its own is used (waited for when the
    // service ends); without
    // `destinations` a folder destination is made for every use.
    AutoBackupService(const StoreContext &ctx, std::shared_ptr<const BackupKeyRepository> keys,
        QString appVersion, QString workFolder, Lane background = {},
        DestinationFactory destinations = {}, QObject *parent = nullptr);
    ~AutoBackupService() override;

    // The stored status.
    void read(std::function<void(AutoBackupState)> onDone, Failure onFailure = {});

    // Records that watched data changed; answers false only when automatic backup is off.
    void markDirty(std::function<void(bool)> onDone = {}, Failure onFailure = {});

    // Switches automatic backup on into `folder` with a first run; a refusal reaches
    // `onFailure` as AppException: "Vui lòng đăng nhập." / "Bạn không có quyền thực hiện thao
    // tác này.", "Hãy bật mã hóa tệp sao lưu trước. Bản sao ra ngoài máy luôn phải được mã
    // hóa.", the folder check's message (nothing stored then), or the first run's message
    // (or "Không tạo được bản sao lưu đầu tiên."), after which it is off again. Audited as
    // "auto_backup_enabled" ("Thư mục: <folder>"). `onDone` gets the first run's result, whose
    // warning the person is told.
    void enable(const QString &folder, std::function<void(const AutoBackupResult &)> onDone,
        Failure onFailure);

    // Switches it off (the folder and its files stay); nothing happens when it is off.
    // Needs `backup`. Audited as "auto_backup_disabled".
    void disable(std::function<void()> onDone, Failure onFailure);

    // One automatic backup. A failed backup is an answer (not ok, with its message), stored
    // as the last error; the third and every 24th failure in a row are audited as
    // "auto_backup_failed". Only a failure to read or store the status reaches `onFailure`.
    void runOnce(std::function<void(AutoBackupResult)> onDone, Failure onFailure = {});

    bool isRunning() const { return running_; }

    // The message a failed run stores for `error`.
    static QString failureMessage(std::exception_ptr error);

signals:
    // The stored status changed.
    void changed();

private:
    struct Written
    {
        QString name;
        QDateTime at;
        QString warning;
    };

    void writeBackup(const AutoBackupState &state, std::function<void(AutoBackupResult)> onDone,
        Failure onFailure);
    void recordSuccess(const Written &written, std::function<void(AutoBackupResult)> onDone,
        Failure onFailure);
    void recordFailure(std::exception_ptr error, int failuresBefore,
        std::function<void(AutoBackupResult)> onDone, Failure onFailure);
    void finishEnable(const QString &folder, const AutoBackupResult &result,
        std::function<void(const AutoBackupResult &)> onDone, Failure onFailure);
    // Runs `job` on the background lane, its outcome back on the UI thread while this lives.
    template<class Job, class Done> void inBackground(Job job, Done onDone, Failure onFailure);
    template<class Job, class Done> void onDatabase(Job job, Done onDone, Failure onFailure);

    StoreContext ctx_;
    std::shared_ptr<const BackupKeyRepository> keys_;
    std::shared_ptr<const BackupService> backups_;
    std::unique_ptr<QThreadPool> ownLane_;
    Lane background_;
    DestinationFactory destinations_;
    bool running_ = false;
    qint64 changeCount_ = 0;
    bool dirtyMarked_ = false;
};

// The synchronous steps, for the lanes above and for tests.
namespace auto_backup {

// The nine rows, read one by one; a time or count that does not parse reads as none or 0.
AutoBackupState readState(AppDatabase &db);
// Each entry is its own statement, in order: a text inserts or updates its row, none deletes it.
void putState(AppDatabase &db, const QList<std::pair<QString, std::optional<QString>>> &entries);

// What a run placed at the destination: the name, and the write's warning when the device did
// not confirm it (else empty).
struct Placed
{
    QString name;
    QString warning;
};

// Copies the backup file at `path` (encrypted; a plain one is refused before the folder is
// touched) to `destination` under a free automatic name for `now`, reads it back and compares
// it byte for byte (deleting it on a mismatch), checks its header, then deletes old backups by
// the retention rule, whose failures are ignored. Nothing is deleted for a file the device did
// not confirm: a power cut may take it, and the older backups are then what is left. Streams
// both ways: memory stays small whatever the size.
Placed writeToDestination(const QString &path, bool encrypted, BackupDestination &destination,
    const QDateTime &now);

} // namespace auto_backup
