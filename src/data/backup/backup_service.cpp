#include "data/backup/backup_service.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/backup_exception.h"
#include "data/backup/backup_io.h"
#include "data/backup/backup_json.h"
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_limits.h"
#include "data/backup/backup_tables.h"
#include "data/backup/backup_work_files.h"
#include "data/backup/disk_reserve.h"
#include "data/backup/ordered_worker.h"
#include "data/backup/restore_copy.h"
#include "data/backup/restore_rows.h"
#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/db/tables/schema.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/settings_repository.h"
#include "domain/log_categories.h"
#include "domain/permission.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <rapidjson/writer.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

// How many rows the next read of a table takes so that the piece stays near kPieceBytes,
// going by the rows just read; small first, while nothing is known of them.
qint64 nextChunkRows(const SqlResult &chunk)
{
    qint64 bytes = 0;
    for (const auto &values : chunk.rows)
        for (const SqlValue &value : values)
            bytes += heldBytes(value);
    const qint64 perRow = chunk.rows.isEmpty() ? 1 : std::max<qint64>(1, bytes / chunk.rows.size());
    return std::clamp<qint64>(kPieceBytes / perRow, 1, kReadChunk);
}
// The level the whole file is compressed at: libzip's own default (9) costs twice the time
// for a file barely smaller.
constexpr int kDeflateLevel = 6;

const QString kInvalid = invalidRestoreDataText();

QString quotedName(const QString &name) { return quoteIdentifier(name); }

// The JSON text's bytes on their way to the compressors, in pieces.
class DeflatingStream
{
public:
    using Ch = char;
    explicit DeflatingStream(ParallelDeflate &out) : out_(out) { buffer_.reserve(kSize); }
    void Put(char c)
    {
        buffer_.push_back(c);
        if (buffer_.size() >= kSize)
            Flush();
    }
    void Flush()
    {
        out_.write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    static constexpr size_t kSize = 64 * 1024;
    ParallelDeflate &out_;
    std::string buffer_;
};

using JsonWriter = rapidjson::Writer<DeflatingStream>;

void writeString(JsonWriter &w, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

// Rows of a select of "rowid, *" as JSON objects, without the rowid.
void writeRows(JsonWriter &w, const SqlResult &chunk)
{
    QList<QByteArray> names;
    for (qsizetype c = 1; c < chunk.columns.size(); ++c)
        names.append(chunk.columns.at(c).toUtf8());
    for (const auto &values : chunk.rows) {
        w.StartObject();
        for (qsizetype c = 1; c < values.size(); ++c) {
            const QByteArray &name = names.at(c - 1);
            w.Key(name.constData(), rapidjson::SizeType(name.size()));
            const SqlValue &v = values.at(c);
            if (const auto *i = std::get_if<qint64>(&v))
                w.Int64(*i);
            else if (const auto *s = std::get_if<QString>(&v))
                writeString(w, *s);
            else if (isNull(v))
                w.Null();
            else
                throw BackupException(QStringLiteral("Dữ liệu có kiểu không được hỗ trợ khi sao lưu."));
        }
        w.EndObject();
    }
}

// Whether the file holds its tables in backup-list order, so one pass inserts parents
// before children.
bool inListOrder(const QList<int> &order)
{
    return std::is_sorted(order.begin(), order.end());
}

} // namespace

qint64 BackupPreview::count(const QString &table) const
{
    const qsizetype i = backupTableNames().indexOf(table);
    return i < 0 || i >= counts.size() ? 0 : counts.at(i);
}

qint64 BackupPreview::shownCount(const QString &table) const
{
    const qsizetype i = backupTableNames().indexOf(table);
    return count(table) - (i < 0 || i >= hiddenCounts.size() ? 0 : hiddenCounts.at(i));
}

QList<BackupRow> BackupPreview::rows(const QString &table) const
{
    QList<BackupRow> out;
    const qsizetype i = backupTableNames().indexOf(table);
    if (i < 0 || !source || !fileOrder.contains(int(i)))
        return out;
    streamBackupRows(source->path(), dataSha256, int(i),
                     [&](int, const BackupRow &row) { out.append(row); });
    return out;
}

BackupService::BackupService(const StoreContext &ctx, const BackupKeyRepository *keys,
                             QString appVersion, QString workFolder)
    : ctx_(ctx)
    , keys_(keys)
    , appVersion_(std::move(appVersion))
    , workFolder_(std::move(workFolder))
{
}

QString BackupService::stamp(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("%1%2%3_%4%5")
        .arg(local.date().year())
        .arg(local.date().month(), 2, 10, QLatin1Char('0'))
        .arg(local.date().day(), 2, 10, QLatin1Char('0'))
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

void BackupService::makeWorkFolder() const
{
    if (!QDir().mkpath(workFolder_))
        throw backupWriteError(QStringLiteral("Không tạo được thư mục sao lưu"), workFolder_);
    QFile::setPermissions(workFolder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner);
}

QString BackupService::newWorkFile(const QString &pattern) const
{
    makeWorkFolder();
    QTemporaryFile file(QDir(workFolder_).filePath(pattern));
    file.setAutoRemove(false);
    if (!file.open())
        throw backupWriteError(
            QStringLiteral("Không tạo được tệp trong thư mục"), workFolder_, file.errorString());
    return file.fileName(); // QTemporaryFile makes it 0600
}

std::shared_ptr<const BackupContent> BackupService::privateCopy(
    const QString &path, const std::optional<RestoreCopyLayout> &layout, const Cancellation &cancel) const
{
    const auto tooLarge = [] { return BackupException(backup_limits::fileTooLargeText()); };
    const qint64 size = QFileInfo(path).size();
    if (size > backup_limits::kEnvelopeFile)
        throw tooLarge();
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        throw backupFileError(QStringLiteral("Không đọc được tệp"), path, source.errorString());
    // Its first bytes and its archive's directory tell a file that is no backup: refused
    // before a byte of it is copied.
    if (!mayHoldSomeBackup(source))
        throw BackupException(notABackupText());
    // The copy shares the disk with the shop's own work, which keeps its room; an encrypted
    // file is opened into a second file as large beside it.
    makeWorkFolder();
    const qint64 room = isEncryptedBackup(source) ? 2 * size : size;
    if (!DiskReserve(layout ? layout->shopFile : QString()).leavesRoom(workFolder_, room))
        throw BackupException(noRoomToCopyText());
    const auto copy = BackupContent::temporary(newWorkFile(backup_work::kRestorePattern));
    QFile target(copy->path());
    const qint64 copied = target.open(QIODevice::WriteOnly)
        ? copyInPieces(source, target, cancel, backup_limits::kEnvelopeFile)
        : -1;
    if (copied < 0 || !target.flush()) {
        cancel.check();
        if (target.error() == QFileDevice::NoError)
            throw backupFileError(QStringLiteral("Không đọc được tệp"), path, source.errorString());
        throw workFileError(copy->path(), target.errorString());
    }
    if (copied > backup_limits::kEnvelopeFile) // it grew since it was measured
        throw tooLarge();
    return copy;
}

QString BackupService::noRoomToCopyText() const
{
    return QStringLiteral("Không sao chép được tệp vào thư mục ") + QDir::toNativeSeparators(workFolder_)
        + QStringLiteral(": ổ đĩa không còn đủ chỗ cho tệp này mà vẫn chừa chỗ cho dữ liệu bán hàng. "
                         "Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi thử lại.");
}

BackupFile BackupService::createBackup() const
{
    const BackupDraft started = beginBackup();
    const BackupFile file = finish(started);
    auditBackup(file, file.fileName, ctx_.startedBy(started.startedBy, Permission::backup));
    return file;
}

BackupDraft BackupService::beginBackup() const
{
    const CheckedStarter starter = ctx_.requireStarter(Permission::backup);
    BackupDraft started = draft();
    started.startedBy = starter;
    return started;
}

void BackupService::recordBackup(const BackupFile &file, const QString &placedPath,
                                 const CheckedStarter &startedBy) const
{
    const std::optional<Actor> by = ctx_.startedBy(startedBy, Permission::backup);
    // The reminder to back up counts from this file: its time goes with its audit row, in one
    // step of the save, whatever screen is open by then.
    db().transaction([&] {
        auditBackup(file, placedPath, by);
        SettingsRepository(ctx_).markBackupNow();
    });
}

void BackupService::auditBackup(const BackupFile &file, const QString &placedPath,
                                const std::optional<Actor> &by) const
{
    audit(AuditAction::backupCreated,
          QFileInfo(placedPath).fileName()
              + (file.encrypted ? QStringLiteral(" (mã hóa)") : QStringLiteral(" (KHÔNG mã hóa)")),
          by);
}

BackupFile BackupService::build() const
{
    return package(draft());
}

BackupFile BackupService::finish(const BackupDraft &draft) const
{
    return encryptFor(package(draft), draft.recipients);
}

BackupDraft BackupService::draft() const
{
    const qint64 cutoff = AuditRepository::cutoffFor(ctx_.now()).toSecsSinceEpoch();
    const auto data = BackupContent::temporary(newWorkFile(backup_work::kDataPattern));
    QList<qint64> counts;
    DeflatedData deflated;
    {
        // Three stages run side by side: this thread reads the rows, one thread writes them
        // as JSON text, others compress and hash the text.
        ParallelDeflate out(data->path(), kDeflateLevel);
        DeflatingStream stream(out);
        JsonWriter w(stream);
        OrderedWorker writer(4);
        // One read transaction: the tables agree with each other as of one moment.
        db().transaction([&] {
            writer.post([&w] {
                w.StartObject();
                w.Key("tables");
                w.StartObject();
            });
            for (const QString &table : backupTableNames()) {
                writer.post([&w, table] {
                    writeString(w, table);
                    w.StartArray();
                });
                const bool audit = table == QStringLiteral("audit_log");
                const QString sql = QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid > ?1%2 "
                                                   "ORDER BY rowid LIMIT ?2")
                                        .arg(quotedName(table),
                                             audit ? QStringLiteral(" AND at >= ?3") : QString());
                qint64 last = std::numeric_limits<qint64>::min();
                qint64 count = 0;
                qint64 limit = 16; // grows to kReadChunk on short rows
                for (;;) {
                    SqlArgs args {last, limit};
                    if (audit)
                        args.append(cutoff);
                    SqlResult chunk = db().select(sql, args);
                    const qsizetype rows = chunk.rows.size();
                    if (rows > 0)
                        last = std::get<qint64>(chunk.rows.constLast().at(0));
                    count += rows;
                    const bool more = rows == limit;
                    limit = nextChunkRows(chunk);
                    writer.post([&w, chunk = std::move(chunk)] { writeRows(w, chunk); });
                    if (!more)
                        break;
                }
                writer.post([&w] { w.EndArray(); });
                counts.append(count);
            }
            writer.post([&w, &stream] {
                w.EndObject();
                w.EndObject();
                stream.Flush();
            });
            writer.finish();
        });
        deflated = out.finish();
    }
    return BackupDraft {data, deflated, deflated.sha256, counts, ctx_.now(),
                        keys_ ? keys_->recipients() : QList<BackupRecipient> {}};
}

BackupFile BackupService::package(const BackupDraft &draft) const
{
    const QDateTime &createdAt = draft.createdAt;
    const QList<qint64> &counts = draft.counts;
    rapidjson::StringBuffer manifestText;
    {
        rapidjson::Writer<rapidjson::StringBuffer> w(manifestText);
        auto str = [&](const QString &s) {
            const QByteArray u = s.toUtf8();
            w.String(u.constData(), rapidjson::SizeType(u.size()));
        };
        w.StartObject();
        w.Key("format"); str(QStringLiteral("dravelo-backup"));
        w.Key("formatVersion"); w.Int(1);
        w.Key("schemaVersion"); w.Int(AppDatabase::schemaVersion);
        w.Key("appVersion"); str(appVersion_);
        w.Key("createdAt"); str(backup_json::isoUtc(createdAt));
        w.Key("dataSha256"); str(draft.dataSha256);
        w.Key("counts");
        w.StartObject();
        for (qsizetype i = 0; i < counts.size(); ++i) {
            str(backupTableNames().at(i));
            w.Int64(counts.at(i));
        }
        w.EndObject();
        w.EndObject();
    }
    const auto tooLarge = [] {
        return BackupException(QStringLiteral("Dữ liệu quá lớn để ghi vào một tệp sao lưu."));
    };
    if (!backup_limits::readerAccepts(draft.deflated.size, 0))
        throw tooLarge();
    const QString zipPath = newWorkFile(backup_work::kPlainPattern);
    auto zip = BackupContent::temporary(zipPath);
    writeBackupZip(zipPath,
                   QByteArray(manifestText.GetString(), qsizetype(manifestText.GetSize())),
                   draft.data->path(), draft.deflated);
    if (!backup_limits::readerAccepts(draft.deflated.size, QFileInfo(zipPath).size()))
        throw tooLarge();

    BackupFile file;
    file.encrypted = false;
    file.fileName = QStringLiteral("korvane_backup_") + stamp(createdAt) + QStringLiteral(".korvane");
    file.content = zip;
    file.manifest = BackupManifest {AppDatabase::schemaVersion, appVersion_,
                                    createdAt.toLocalTime(), 0};
    return file;
}

BackupFile BackupService::maybeEncrypt(const BackupFile &file) const
{
    return encryptFor(file, keys_ ? keys_->recipients() : QList<BackupRecipient> {});
}

BackupFile BackupService::encryptFor(const BackupFile &file,
                                     const QList<BackupRecipient> &recipients) const
{
    if (recipients.isEmpty())
        return file;
    const QString path = newWorkFile(backup_work::kEncryptedPattern);
    auto content = BackupContent::temporary(path);
    {
        QFile in(file.path());
        QFile out(path);
        if (!in.open(QIODevice::ReadOnly))
            throw backupFileError(
                QStringLiteral("Không đọc được tệp"), file.path(), in.errorString());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw workFileError(path, out.errorString());
        try {
            encryptBackup(in, out, recipients, file.manifest.appVersion, file.manifest.createdAt,
                          file.manifest.schemaVersion);
        } catch (const AppException &) {
            if (out.error() != QFileDevice::NoError)
                throw workFileError(path, out.errorString());
            throw;
        }
        if (!out.flush())
            throw workFileError(path, out.errorString());
    }
    BackupFile encrypted = file;
    encrypted.encrypted = true;
    encrypted.content = content;
    return encrypted;
}

BackupPreview BackupService::inspect(const QString &path) const
{
    return inspect(BackupContent::borrowed(path));
}

BackupPreview BackupService::inspect(std::shared_ptr<const BackupContent> content,
                                     const Cancellation &cancel) const
{
    return inspect(std::move(content), restoreCopyLayout(), cancel);
}

std::optional<RestoreCopyLayout> BackupService::restoreCopyLayout() const
{
    if (!db().replacesItsFile())
        return std::nullopt;
    try {
        return RestoreCopy::layoutOf(db());
    } catch (const std::exception &e) {
        qCWarning(lcBackup, "A restore of the file checked now will write in place: %s", e.what());
        return std::nullopt;
    }
}

BackupPreview BackupService::inspect(std::shared_ptr<const BackupContent> content,
                                     const std::optional<RestoreCopyLayout> &layout,
                                     const Cancellation &cancel) const
{
    // Where the database is a file of this machine, the rows go into a copy of their own while
    // the file is checked, so that the restore, once confirmed, writes them no more.
    std::shared_ptr<RestoreCopy> copy;
    if (layout)
        copy = std::make_shared<RestoreCopy>(*layout, newWorkFile(backup_work::kCopyPattern),
                                             declaredDataSize(content->path()));
    CheckedBackup checked;
    if (copy) {
        copy->fill([&](const BackupRowSink &rows) { checked = checkBackupFile(content->path(), cancel, rows); });
        if (!copy->usable())
            copy.reset();
    } else {
        checked = checkBackupFile(content->path(), cancel);
    }
    BackupPreview preview;
    preview.manifest = checked.manifest;
    preview.counts = checked.counts;
    preview.hiddenCounts = checked.hiddenCounts;
    preview.source = std::move(content);
    preview.dataSha256 = checked.dataSha256;
    preview.fileOrder = checked.fileOrder;
    preview.copy = std::move(copy);
    return preview;
}

std::shared_ptr<const BackupContent> BackupService::decrypt(
    const QString &path, const std::optional<QString> &password,
    const std::optional<QString> &recoveryCode) const
{
    const bool withPassword = password && !password->isEmpty();
    const bool withCode = recoveryCode && !recoveryCode->trimmed().isEmpty();
    if (!withPassword && !withCode)
        throw BackupException(QStringLiteral("Cần nhập mật khẩu hoặc mã khôi phục sao lưu."));
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupException(
            QStringLiteral("Tệp sao lưu mã hóa bị hỏng hoặc không đúng định dạng."));
    // Unverified plaintext goes only to a private file that is removed unless the tag holds.
    auto content = BackupContent::temporary(newWorkFile(backup_work::kOpenedPattern));
    QFile out(content->path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw workFileError(content->path(), out.errorString());
    try {
        if (withPassword)
            decryptBackupWithPassword(in, out, *password);
        else
            decryptBackupWithRecoveryCode(in, out, *recoveryCode);
    } catch (const AppException &) {
        if (out.error() != QFileDevice::NoError)
            throw workFileError(content->path(), out.errorString());
        throw;
    }
    if (!out.flush())
        throw workFileError(content->path(), out.errorString());
    return content;
}

PlacedFile BackupService::restore(const BackupPreview &preview, const SafetyWriter &safetyWriter) const
{
    ctx_.require(Permission::restore);
    if (!preview.source) // a preview that no inspect made
        throw BackupException(kInvalid);
    PlacedFile safetyCopyPlaced;
    if (safetyWriter) {
        // The plain copy of the data is gone before the safety copy is written when it is
        // encrypted: only the encrypted file waits on the disk.
        const BackupFile safetyCopy = maybeEncrypt(build());
        safetyCopyPlaced = safetyWriter(safetyCopy);
    }
    const bool inPlace = !restoreFromCopy(preview);
    if (inPlace)
        restoreInPlace(preview);
    db().markAllTablesUpdated();
    audit(AuditAction::backupRestored,
          QStringLiteral("Bản sao lưu ngày ")
              + backup_json::isoLocal({preview.manifest.createdAt, preview.manifest.createdAtMicros}));
    // Every restored row went through the log: a second copy of the data on the disk, which the
    // next restore would need the room of.
    if (inPlace)
        giveBackLogRoom();
    return safetyCopyPlaced;
}

bool BackupService::restoreFromCopy(const BackupPreview &preview) const
{
    if (!preview.copy || !preview.copy->usable())
        return false;
    try {
        preview.copy->replace(db(), AuditRepository::cutoffFor(ctx_.now()).toSecsSinceEpoch());
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcBackup, "The restore writes in place: its copy could not take the database's place: %s",
                  e.what());
        return false;
    }
}

void BackupService::restoreInPlace(const BackupPreview &preview) const
{
    // A statement of many rows keeps what undoes it halfway in a statement journal: in
    // memory it costs little, as a temporary file a great deal. Only this connection's
    // temporary storage changes, and only while the restore runs. It is a speed-up only: a
    // connection that does not let its settings change (a LAN host's, for a client's
    // statements) restores all the same.
    std::optional<qint64> previousTempStore;
    try {
        const SqlResult tempStore = db().select(QStringLiteral("PRAGMA temp_store"));
        const qint64 previous = tempStore.rows.isEmpty() ? 0 : std::get<qint64>(tempStore.rows.at(0).at(0));
        db().execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
        previousTempStore = previous;
    } catch (const SqlError &e) {
        if (e.code() != SQLITE_AUTH)
            throw;
    }
    const auto restoreTempStore = qScopeGuard([&] {
        if (!previousTempStore)
            return;
        try {
            db().execute(QStringLiteral("PRAGMA temp_store = %1").arg(*previousTempStore));
        } catch (const std::exception &) {
            // The connection keeps memory for temporary data; nothing is lost.
        }
    });
    try {
        db().transaction([&] {
            clearAll();
            bool haveProfile = false;
            AuditMerge merge(db(), AuditRepository::cutoffFor(ctx_.now()).toSecsSinceEpoch());
            auto sink = [&](const RowRun &run) {
                haveProfile |= insertRestoredRun(db(), run, [&](const RowRun &log) {
                    for (qsizetype i = 0; i < log.rows.size(); ++i)
                        merge.add(log.row(i));
                    merge.flush();
                });
            };
            const QString path = preview.source->path();
            if (inListOrder(preview.fileOrder)) {
                streamRunsReadingAhead(
                    [&](const BackupRowSink &rows) {
                        streamBackupRows(path, preview.dataSha256, std::nullopt, rows);
                    },
                    packedOnRestore, sink);
            } else {
                for (int table = 0; table < kBackupTableCount; ++table)
                    if (preview.fileOrder.contains(table))
                        streamBackupRows(path, preview.dataSha256, table,
                                         [&](int rowTable, const BackupRow &row) {
                                             RowRun one;
                                             one.start(rowTable, row, false);
                                             one.add(row);
                                             sink(one);
                                         });
            }
            if (!haveProfile)
                insertDefaultShopProfile(db());
            markSeeded(db());
            if (!enforcesForeignKeys()
                && !db().select(QStringLiteral("PRAGMA foreign_key_check")).rows.isEmpty())
                throw BackupException(QStringLiteral(
                    "Dữ liệu sao lưu không nhất quán (sai liên kết giữa các bảng)."));
        });
    } catch (...) {
        giveBackLogRoom();
        throw refusalOf(std::current_exception());
    }
}

BackupException BackupService::refusalOf(const std::exception_ptr &failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackupException &e) {
        return e;
    } catch (const SqlError &e) {
        // The machine's failures (a full disk, a failing one) are not the file's; what SQLite
        // refuses of the rows themselves is.
        if (!e.advice().isEmpty())
            return BackupException(machineFailureText(e));
        return BackupException(kInvalid);
    } catch (const std::exception &) {
        return BackupException(kInvalid);
    }
}

void BackupService::giveBackLogRoom() const
{
    // The rows of a restore in place, kept or rolled back, went through the write-ahead log,
    // which keeps its size on the disk until it is folded in, which may be when the program
    // closes: on a disk the restore may have filled, the shop needs that room now. Only where
    // the database is a file of this machine.
    if (!db().replacesItsFile())
        return;
    try {
        db().select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const std::exception &e) {
        qCWarning(lcBackup, "The log of a refused restore keeps its room until it is folded in: %s",
                  e.what());
    }
}

bool BackupService::enforcesForeignKeys() const
{
    try {
        const SqlResult result = db().select(QStringLiteral("PRAGMA foreign_keys"));
        return !result.rows.isEmpty() && result.rows.at(0).at(0) == SqlValue(qint64(1));
    } catch (const SqlError &e) {
        if (e.code() != SQLITE_AUTH)
            throw;
        return false; // not the client's to ask on a LAN host: the links are checked after
    }
}

QString BackupService::machineFailureText(const SqlError &error) const
{
    QString file;
    try {
        for (const auto &row : db().select(QStringLiteral("PRAGMA database_list")).rows) {
            const auto *name = row.size() > 2 ? std::get_if<QString>(&row.at(1)) : nullptr;
            const auto *path = row.size() > 2 ? std::get_if<QString>(&row.at(2)) : nullptr;
            if (name && path && *name == QStringLiteral("main"))
                file = *path;
        }
    } catch (const std::exception &) {
        // The sentence goes without the file's name.
    }
    const QString where = file.isEmpty() ? QString() : QStringLiteral(" (tệp ") + file + u')';
    const QString what = error.code() == SQLITE_FULL
        ? QStringLiteral("Không khôi phục được vì ổ đĩa đã đầy khi ghi dữ liệu") + where
            + QStringLiteral(". Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi thử lại.")
        : QStringLiteral("Không khôi phục được vì không ghi được dữ liệu") + where
            + QStringLiteral(". ") + error.advice();
    return what + QStringLiteral(" Dữ liệu hiện tại được giữ nguyên.");
}

void BackupService::wipeAll() const
{
    ctx_.require(Permission::wipeData);
    db().transaction([&] {
        clearAll();
        db().execute(QStringLiteral("DELETE FROM \"shop_profile\""));
        insertDefaultShopProfile(db());
        markSeeded(db());
    });
    db().markAllTablesUpdated();
    audit(AuditAction::dataWiped);
}

void BackupService::clearAll() const
{
    const QStringList &tables = restoredTableNames();
    for (auto it = tables.crbegin(); it != tables.crend(); ++it) {
        if (*it == QStringLiteral("app_settings")) {
            db().execute(QStringLiteral("DELETE FROM \"app_settings\" WHERE NOT ") + deviceSettingCondition());
        } else {
            db().execute(QStringLiteral("DELETE FROM ") + quotedName(*it));
        }
    }
}

void BackupService::audit(AuditAction action, const std::optional<QString> &detail,
                          const std::optional<Actor> &by) const
{
    ctx_.audit(action, AuditRecord {.by = by, .detail = detail});
}
