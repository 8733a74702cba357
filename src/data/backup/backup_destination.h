#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "data/files/atomic_file_writer.h"

#include <exception>
#include <memory>
#include <optional>

class QFile;
class QIODevice;

// A failed read, write, listing or delete at a backup destination: one complete Vietnamese
// sentence that the automatic backup stores as its last error and the screens show unchanged.
class DestinationException : public std::exception
{
public:
    explicit DestinationException(QString message)
        : message_(std::move(message))
        , utf8_(message_.toUtf8())
    {
    }

    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// One automatic backup found at a destination: its file name and the local time its name
// carries (the suffix that tells two backups of one second apart is not part of it).
struct RemoteBackup
{
    QString name;
    QDateTime time;
};

// "korvane_auto_YYYYMMDD_HHMMSS[_n].korvane" of a local time; the suffix only when not 0.
QString autoBackupName(const QDateTime &time, int suffix = 0);
// The local time an automatic-backup name carries, or none when the name is not one. Both
// "korvane" and "dravelo" are recognised as prefix and as extension. Fields out of range
// roll over as a calendar does, and the name is kept only when the date did not change by it
// (30 February is refused; 10:61 on the same day reads as 11:01).
std::optional<QDateTime> parseAutoBackupName(const QString &name);
bool isAutoBackupName(const QString &name);

// The names of the old automatic backups to delete, newest first: everything but the 3
// newest and the newest of each day from today back to 6 days before. Nothing when the clock
// stands more than a day before the newest backup (it was set back). Only names of the
// automatic scheme are ever returned. Pure: touches no file.
QStringList backupsToDelete(const QList<RemoteBackup> &backups, const QDateTime &now);

// Where automatic backups go. It only ever reads, writes, lists or deletes files whose names
// follow the automatic scheme; every other file is invisible to it and safe from it.
//
// Synchronous file work that may be slow (a USB stick, a network share): run it on the
// background lane, never on the UI thread or the database worker.
class BackupDestination
{
public:
    virtual ~BackupDestination() = default;

    // Proves that the destination exists and takes writes. DestinationException otherwise.
    virtual void check() = 0;
    // The automatic backups there, in listing order.
    virtual QList<RemoteBackup> list() = 0;
    // One automatic backup, open for reading from its start (seekable).
    virtual std::unique_ptr<QIODevice> read(const QString &name) = 0;
    // Writes a new automatic backup with `content` from its current position to its end,
    // copied in pieces so that memory stays small whatever the size; never replaces one. A
    // reader never sees the file under its name before it is complete. What the write still
    // has to tell once the file is there (its warning when the device did not confirm the
    // name) comes back.
    virtual PlacedFile put(const QString &name, QIODevice &content) = 0;
    // Deletes one automatic backup.
    virtual void remove(const QString &name) = 0;
};

// A folder the person chose (a USB drive, a network share, a synced cloud folder), by its
// path exactly as picked. Names outside the automatic scheme are refused with
// std::invalid_argument before the disk is touched. File-system errors become
// DestinationException "<what failed> (<folder>): <the system's reason>".
class FolderDestination : public BackupDestination
{
public:
    explicit FolderDestination(QString path) : path_(std::move(path)) {}

    const QString &path() const { return path_; }

    // Writes and deletes the one-byte probe ".korvane_probe". 'Không tìm thấy thư mục
    // "<path>". Hãy cắm lại ổ đĩa hoặc chọn thư mục khác.' when the folder is missing.
    void check() override;
    // The regular files directly in the folder with automatic names (no sub-folders, no
    // links). 'Không tìm thấy thư mục "<path>".' when it is missing.
    QList<RemoteBackup> list() override;
    std::unique_ptr<QIODevice> read(const QString &name) override;
    // Writes through AtomicFileWriter with its never-replacing target: "<name>.tmp", created
    // private to the user, written, synced and renamed to `name` with a rename that refuses an
    // existing target, then the folder synced; the ".tmp" is removed when anything fails. A
    // folder that refuses its sync after the rename leaves the file written: its warning
    // (AtomicFileWriter::unconfirmedText) comes back. 'Tệp "<name>" đã tồn tại.' when the name
    // is taken (the file is left untouched).
    //
    // Anyone who may write to the folder (a shared folder, a USB stick, another machine backing
    // up into it) can have names in it, so a file is never opened or renamed through a link
    // and nothing another writer may still be writing is removed: the temporary files of
    // automatic backups that a killed run left there (regular files named
    // "korvane_auto_….korvane.tmp" that nothing wrote to for an hour) go first, and a
    // "<name>.tmp" still standing after that fails the write, as does a write where what would
    // be renamed, or what came to stand under `name`, is not a regular file.
    PlacedFile put(const QString &name, QIODevice &content) override;
    void remove(const QString &name) override;

protected:
    // The points of a write, for tests that break it there.
    enum class PutStage { tmpOpened, tmpWritten, tmpFlushed, renamed };
    // Called at each point of put; the folder's own form does nothing.
    virtual void reached(PutStage) {}

private:
    QString filePath(const QString &name) const;
    [[noreturn]] void fail(const QString &prefix, const QString &detail) const;
    // Fails with `prefix` when anything stands at `path`: what another writer may still be
    // writing, or what is no regular file, is never this one's to remove.
    void refuseTaken(const QString &path, const QString &prefix) const;
    // Opens the probe, new and private, once a killed check's is gone (removeStaleWrites).
    void createFresh(QFile &file, const QString &prefix) const;
    void removeStaleWrites() const;
    QString missingText() const;

    QString path_;
};
