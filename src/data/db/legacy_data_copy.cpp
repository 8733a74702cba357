/*
 * Brings a legacy data folder over to the new one, leaving the legacy files as they are. The
 * database is copied under a staging name, then come its companions and the backups, and the last
 * rename gives it its real name. That name is what makes a later run return early, so an attempt
 * that fails midway is done again in full, replacing the files it left.
 */
#include "data/db/app_database.h"

#include "data/db/database_error.h"
#include "data/files/atomic_file_writer.h"
#include "domain/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString legacyDatabaseName = QStringLiteral("dravelo.sqlite");
const QString backupsFolderName = QStringLiteral("backups");

[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason = {})
{
    QString message = what + QStringLiteral(" ") + path;
    if (!reason.isEmpty())
        message += QStringLiteral(": ") + reason;
    throw DatabaseError(message);
}

// A missing file counts as removed; only a failed removal throws.
void removeIfPresent(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        fail(QStringLiteral("Không xóa được tệp"), path, file.errorString());
}

// Copies `from` to `to` whole, replacing a file already there; `to` is private to the user.
void copyReplacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Không đọc được tệp"), from, source.errorString());
    // Stays false when copyFrom() fails: commit() is then skipped, and the source's own error is
    // reported after the block.
    bool read = false;
    try {
        AtomicFileWriter copy(
            to, AtomicFileWriter::Access::ownerOnly, QStringLiteral("Không sao chép được vào tệp"));
        read = copy.copyFrom(source);
        if (read)
            copy.commit();
    } catch (const AppException &failure) {
        // Callers of the migration get a DatabaseError here too, with the writer's message kept.
        throw DatabaseError(failure.message());
    }
    if (!read)
        fail(QStringLiteral("Không đọc được tệp"), from, source.errorString());
}

// mkpath() also succeeds when the folder exists, so a repeated attempt passes.
void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Không tạo được thư mục"), path);
}

void copyBackupFiles(const QDir &legacyDir, const QDir &newDir)
{
    const QString legacyBackups = legacyDir.filePath(backupsFolderName);
    if (!QFileInfo(legacyBackups).isDir())
        return;
    const QString newBackups = newDir.filePath(backupsFolderName);
    makeFolder(newBackups);
    // Hidden and System widen the listing to dot files but also to sockets and pipes on Unix,
    // which isFile() below leaves out. Subfolders are not copied.
    const QFileInfoList entries
        = QDir(legacyBackups).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            copyReplacing(entry.filePath(), QDir(newBackups).filePath(entry.fileName()));
    }
}

} // namespace

void AppDatabase::migrateLegacyData(const QString &newDir, const QString &legacyDir)
{
    const QDir target(newDir);
    const QDir legacy(legacyDir);
    const QString database = target.filePath(fileName());
    const QString legacyDatabase = legacy.filePath(legacyDatabaseName);
    // An existing database is never overwritten, and without a legacy one not even the folder is
    // made.
    if (QFileInfo::exists(database) || !QFileInfo(legacyDatabase).isFile())
        return;

    makeFolder(newDir);
    const QString staging = database + QStringLiteral(".tmp");
    copyReplacing(legacyDatabase, staging);
    // The companions go straight under their final names: without the database beside
    // them they mean nothing. One left from an earlier attempt whose legacy file is gone now
    // would be replayed into the new copy, so it is removed.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // SQLite finds a companion by the database's name, so dravelo.sqlite-wal has to become the
        // new file name plus -wal.
        const QString legacyCompanion = legacyDatabase + suffix;
        if (QFileInfo(legacyCompanion).isFile())
            copyReplacing(legacyCompanion, database + suffix);
        else
            removeIfPresent(database + suffix);
    }
    copyBackupFiles(legacy, target);

    // QFile::rename() refuses to replace an existing file, so a database that appeared in the
    // meantime is kept and the migration throws.
    if (!QFile::rename(staging, database))
        fail(QStringLiteral("Không đổi tên được tệp"), staging);
}
