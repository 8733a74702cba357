#include "data/backup/backup_destination.h"

#include "data/backup/backup_io.h"
#include "data/files/atomic_file_writer.h"
#include "data/files/stale_writes.h"
#include "domain/app_exception.h"
#include "domain/write_failure.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProbeName = QStringLiteral(".korvane_probe");
const QString kTmpSuffix = QStringLiteral(".tmp");
constexpr int kNewestKept = 3;
constexpr int kDaysKept = 7;

const QRegularExpression &namePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:korvane|dravelo)_auto_(\\d{4})(\\d{2})(\\d{2})_(\\d{2})(\\d{2})(\\d{2})"
                       "(?:_(\\d+))?\\.(?:korvane|dravelo)$"));
    return pattern;
}

QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Flushes `file` to the device, as the rename after it must not overtake the data.
bool syncToDevice(QFile &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

void throwInvalidName(const QString &prefix, const QString &name)
{
    throw std::invalid_argument((prefix + name).toStdString());
}

QString notRegular(const QString &path)
{
    return QLatin1Char('"') + QFileInfo(path).fileName() + QStringLiteral("\" không phải tệp thường");
}

} // namespace

QString autoBackupName(const QDateTime &time, int suffix)
{
    const QDate d = time.date();
    const QTime t = time.time();
    QString name = QStringLiteral("korvane_auto_") + pad(d.year(), 4) + pad(d.month(), 2)
        + pad(d.day(), 2) + QLatin1Char('_') + pad(t.hour(), 2) + pad(t.minute(), 2)
        + pad(t.second(), 2);
    if (suffix != 0)
        name += QLatin1Char('_') + QString::number(suffix);
    return name + QStringLiteral(".korvane");
}

std::optional<QDateTime> parseAutoBackupName(const QString &name)
{
    const QRegularExpressionMatch match = namePattern().match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    const qint64 seconds = match.captured(4).toLongLong() * 3600
        + match.captured(5).toLongLong() * 60 + match.captured(6).toLongLong();
    // The calendar's roll-over: month 13 is January of the next year, day 0 the last day of
    // the month before, second 60 the next minute.
    QDate date = QDate(year, 1, 1);
    if (!date.isValid())
        return std::nullopt;
    date = date.addMonths(month - 1).addDays(day - 1).addDays(seconds / 86400);
    const QDateTime time(date, QTime::fromMSecsSinceStartOfDay(int(seconds % 86400) * 1000));
    if (!time.isValid() || date.year() != year || date.month() != month || date.day() != day)
        return std::nullopt;
    return time;
}

bool isAutoBackupName(const QString &name)
{
    return parseAutoBackupName(name).has_value();
}

QStringList backupsToDelete(const QList<RemoteBackup> &backups, const QDateTime &now)
{
    QList<RemoteBackup> sorted;
    for (const RemoteBackup &backup : backups)
        if (isAutoBackupName(backup.name))
            sorted.append(backup);
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const RemoteBackup &a, const RemoteBackup &b) { return a.time > b.time; });
    if (sorted.isEmpty() || now < sorted.first().time.addSecs(-86400))
        return {};

    QList<bool> kept(sorted.size(), false);
    for (qsizetype i = 0; i < sorted.size() && i < kNewestKept; ++i)
        kept[i] = true;
    QList<QDate> daysKept;
    const QDate today = now.date();
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QDate day = sorted.at(i).time.date();
        const qint64 age = day.daysTo(today);
        if (age >= 0 && age < kDaysKept && !daysKept.contains(day)) {
            daysKept.append(day);
            kept[i] = true;
        }
    }
    QStringList doomed;
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (!kept.at(i))
            doomed.append(sorted.at(i).name);
    return doomed;
}

// ---- FolderDestination

QString FolderDestination::filePath(const QString &name) const
{
    return QDir(path_).filePath(name);
}

void FolderDestination::fail(const QString &prefix, const QString &detail) const
{
    // A full drive is named as such whatever step met it.
    const QString why = isDiskFullReason(detail) ? diskFullAdvice() : detail;
    throw DestinationException(prefix + QStringLiteral(" (") + path_ + QStringLiteral("): ") + why);
}

QString FolderDestination::missingText() const
{
    return QStringLiteral("Không tìm thấy thư mục \"") + path_ + QStringLiteral("\"");
}

void FolderDestination::check()
{
    if (!QFileInfo(path_).isDir())
        throw DestinationException(
            missingText() + QStringLiteral(". Hãy cắm lại ổ đĩa hoặc chọn thư mục khác."));
    const QString prefix = QStringLiteral("Không ghi được vào thư mục");
    QFile probe(filePath(kProbeName));
    createFresh(probe, prefix);
    const bool written = probe.write(QByteArray(1, '\x01')) == 1 && syncToDevice(probe);
    const QString error = probe.errorString();
    probe.close();
    if (!written) {
        QFile::remove(probe.fileName());
        fail(prefix, error);
    }
    if (!probe.remove())
        fail(prefix, probe.errorString());
}

QList<RemoteBackup> FolderDestination::list()
{
    if (!QFileInfo(path_).isDir())
        throw DestinationException(missingText() + QLatin1Char('.'));
    const QString prefix = QStringLiteral("Không liệt kê được thư mục");
    // The system's own listing: it reports why it failed, and lstat tells links apart.
    const QByteArray folder = QFile::encodeName(path_);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        fail(prefix, systemError(errno));
    QList<RemoteBackup> found;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                fail(prefix, systemError(error));
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        const std::optional<QDateTime> time = parseAutoBackupName(name);
        if (!time)
            continue;
        struct stat info;
        const QByteArray full = QFile::encodeName(filePath(name));
        if (::lstat(full.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        found.append(RemoteBackup {name, *time});
    }
    return found;
}

void FolderDestination::refuseTaken(const QString &path, const QString &prefix) const
{
    switch (fileEntryAt(path)) {
    case FileEntry::missing:
        return;
    case FileEntry::regular: // another machine's write into the same folder, or a fresh leftover
        fail(prefix, AtomicFileWriter::inUseDetail(path));
    case FileEntry::other:
        fail(prefix, notRegular(path));
    }
}

void FolderDestination::createFresh(QFile &file, const QString &prefix) const
{
    // A probe a killed check left goes once it is an hour quiet; a newer one may be another
    // machine's, checking the same folder right now.
    ::removeStaleWrites(path_, kProbeName, [](const QString &) { return true; });
    refuseTaken(file.fileName(), prefix);
    // Exclusive creation: a link planted under the name after the look above is not followed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(prefix, file.errorString());
    // The mode asked at creation passes through the umask: set it whole. A folder without
    // modes (a FAT drive) keeps its own, which is no reason to fail the backup.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::unique_ptr<QIODevice> FolderDestination::read(const QString &name)
{
    if (!isAutoBackupName(name))
        throwInvalidName(QStringLiteral("Tên tệp không hợp lệ: "), name);
    auto file = std::make_unique<QFile>(filePath(name));
    if (!file->open(QIODevice::ReadOnly))
        fail(QStringLiteral("Không đọc được tệp sao lưu"), file->errorString());
    return file;
}

PlacedFile FolderDestination::put(const QString &name, QIODevice &content)
{
    if (!isAutoBackupName(name))
        throwInvalidName(QStringLiteral("Tên tệp không hợp lệ: "), name);
    if (!QFileInfo(path_).isDir())
        throw DestinationException(missingText() + QLatin1Char('.'));
    const QString target = filePath(name);
    if (fileEntryAt(target) != FileEntry::missing)
        throw DestinationException(
            QStringLiteral("Tệp \"") + name + QStringLiteral("\" đã tồn tại."));
    removeStaleWrites();

    const QString prefix = QStringLiteral("Không ghi được tệp sao lưu");
    refuseTaken(target + kTmpSuffix, prefix);
    PlacedFile placed;
    try {
        // The failures name the file the backup was to become: the work file beside it means
        // nothing to the person.
        AtomicFileWriter file(target, AtomicFileWriter::Access::ownerOnly, prefix,
            AtomicFileWriter::Target::neverReplaced);
        reached(PutStage::tmpOpened);
        if (!file.copyFrom(content))
            fail(prefix, content.errorString());
        reached(PutStage::tmpWritten);
        file.sync();
        reached(PutStage::tmpFlushed);
        placed = file.commit();
    } catch (const AppException &e) {
        throw DestinationException(e.message());
    }
    reached(PutStage::renamed);
    return placed;
}

void FolderDestination::removeStaleWrites() const
{
    // Only the temporary names of automatic backups, and only once an hour quiet: another
    // machine may be backing up to the same shared folder right now.
    ::removeStaleWrites(path_, QStringLiteral("korvane_auto_*.korvane") + kTmpSuffix,
        [](const QString &name) { return isAutoBackupName(name.chopped(kTmpSuffix.size())); });
}

void FolderDestination::remove(const QString &name)
{
    if (!isAutoBackupName(name))
        throwInvalidName(QStringLiteral("Từ chối xóa tệp không phải của Korvane: "), name);
    QFile file(filePath(name));
    if (!file.remove())
        fail(QStringLiteral("Không xóa được tệp cũ"), file.errorString());
}
