#include "data/backup/backup_destination.h"

#include "data/backup/backup_io.h"
#include "data/files/atomic_file_writer.h"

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

// What stands under a path, the path itself when it is a link.
enum class Entry { missing, regular, other };

Entry entryAt(const QString &path)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT ? Entry::missing : Entry::other;
    return S_ISREG(info.st_mode) ? Entry::regular : Entry::other;
}

QString notRegular(const QString &path)
{
    return QLatin1Char('"') + QFileInfo(path).fileName() + QStringLiteral("\" không phải tệp thường");
}

// Renames `from` to `to` unless something stands under `to`: 0, or the system's error. The
// rename itself, never a copy (QFile::rename copies when the rename fails, opening the target
// through whatever stands there by then).
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: look, then rename.
    if (entryAt(to) != Entry::missing)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// Copies `from` (from its position to its end) into `to` in pieces; whether all went over.
bool copyAll(QIODevice &from, QIODevice &to)
{
    constexpr qint64 kPiece = 1 << 20;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    for (;;) {
        const qint64 n = from.read(piece.get(), kPiece);
        if (n <= 0)
            return n == 0;
        if (!writeCompletely(to, QByteArrayView(piece.get(), n)))
            return false;
    }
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
    throw DestinationException(prefix + QStringLiteral(" (") + path_ + QStringLiteral("): ") + detail);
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

void FolderDestination::createFresh(QFile &file, const QString &prefix) const
{
    const QString path = file.fileName();
    switch (entryAt(path)) {
    case Entry::missing:
        break;
    case Entry::regular: // left by a run that was interrupted
        if (!QFile::remove(path))
            fail(prefix, QStringLiteral("không xóa được tệp cũ \"%1\"").arg(QFileInfo(path).fileName()));
        break;
    case Entry::other:
        fail(prefix, notRegular(path));
    }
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

void FolderDestination::put(const QString &name, QIODevice &content)
{
    if (!isAutoBackupName(name))
        throwInvalidName(QStringLiteral("Tên tệp không hợp lệ: "), name);
    if (!QFileInfo(path_).isDir())
        throw DestinationException(missingText() + QLatin1Char('.'));
    const QString target = filePath(name);
    if (entryAt(target) != Entry::missing)
        throw DestinationException(
            QStringLiteral("Tệp \"") + name + QStringLiteral("\" đã tồn tại."));

    const QString prefix = QStringLiteral("Không ghi được tệp sao lưu");
    const QString tmpPath = target + kTmpSuffix;
    QFile tmp(tmpPath);
    bool created = false;
    try {
        createFresh(tmp, prefix);
        created = true;
        reached(PutStage::tmpOpened);
        // The failure names the file the backup was to become: the work file beside it
        // means nothing to the person.
        if (!copyAll(content, tmp))
            throw DestinationException(writeFailureText(prefix, target, tmp.errorString()));
        reached(PutStage::tmpWritten);
        if (!syncToDevice(tmp)) {
            const QString reason
                = tmp.error() != QFileDevice::NoError ? tmp.errorString() : qt_error_string(errno);
            throw DestinationException(writeFailureText(prefix, target, reason));
        }
        tmp.close();
        reached(PutStage::tmpFlushed);
        // Only the file written above is renamed, never a link put in its place meanwhile.
        if (entryAt(tmpPath) != Entry::regular)
            fail(prefix, notRegular(tmpPath));
        // A file that appeared meanwhile under the same name is never replaced.
        if (const int error = renameNoReplace(tmpPath, target))
            fail(prefix, systemError(error));
    } catch (...) {
        tmp.close();
        if (created && entryAt(tmpPath) == Entry::regular)
            QFile::remove(tmpPath);
        throw;
    }
    // A link swapped in between the look and the rename would now stand as the backup: its
    // name goes (the link alone, never what it points at) and the write failed.
    if (entryAt(target) != Entry::regular) {
        QFile::remove(target);
        fail(prefix, notRegular(target));
    }
    reached(PutStage::renamed);
}

void FolderDestination::remove(const QString &name)
{
    if (!isAutoBackupName(name))
        throwInvalidName(QStringLiteral("Từ chối xóa tệp không phải của Korvane: "), name);
    QFile file(filePath(name));
    if (!file.remove())
        fail(QStringLiteral("Không xóa được tệp cũ"), file.errorString());
}
