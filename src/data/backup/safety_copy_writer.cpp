#include "data/backup/safety_copy_writer.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/backup_exception.h"
#include "data/backup/backup_file.h"
#include "data/backup/backup_io.h"
#include "data/backup/backup_reader.h"
#include "data/files/atomic_file_writer.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {
const QString prefix = QStringLiteral("truoc_khoi_phuc_");

// `what` is a Vietnamese sentence with %1 where the file or folder goes.
[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw AppException(what.arg(QDir::toNativeSeparators(path)));
}

// Whether the file at `path` passes the checks a backup of its kind can pass without its key:
// every check of a plain backup, the envelope's layout (its declared length included) for an
// encrypted one.
bool readsAsBackup(const QString &path, bool encrypted)
{
    try {
        if (!encrypted) {
            checkBackupFile(path);
            return true;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        readBackupHeader(file);
        return true;
    } catch (const BackupException &) {
        return false;
    }
}

// The name without the "_N" that freePath added, and N (0 for none), so that "_10" sorts
// after "_9". Backup names end in their "_yyyyMMdd_HHmm" stamp, which tells the added number
// apart from the stamp's own digits.
std::pair<QString, int> orderKey(const QString &name)
{
    static const QRegularExpression numbered(QStringLiteral("^(.*_\\d{8}_\\d{4})_(\\d{1,6})(\\.[^.]*)?$"));
    const auto m = numbered.match(name);
    if (m.hasMatch())
        return {m.captured(1) + m.captured(3), m.captured(2).toInt()};
    return {name, 0};
}

// The name itself when no copy of it exists, else the name with the next number after the
// highest one in use, so that a number freed by the retention is never taken again.
QString freePath(const QDir &folder, const QString &name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = name.chopped(suffix.size());
    int highest = QFileInfo::exists(folder.filePath(name)) ? 0 : -1;
    for (const QString &entry : folder.entryList({stem + QStringLiteral("_*") + suffix}, QDir::Files)) {
        bool ok = false;
        const int n = entry.mid(stem.size() + 1, entry.size() - stem.size() - 1 - suffix.size()).toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    if (highest < 0)
        return folder.filePath(name);
    return folder.filePath(QStringLiteral("%1_%2%3").arg(stem).arg(highest + 1).arg(suffix));
}

// Writes the copy whole through `writeBody`, then reads it back: `readsBack` says whether
// the file on disk is the copy that was meant. One that is not is removed, so the retention
// never keeps it in place of a good one, and the restore is refused.
SafetyCopy writeCopy(const QString &supportFolder, const QString &backupFileName,
    const std::function<void(AtomicFileWriter &)> &writeBody,
    const std::function<bool(const QString &)> &readsBack)
{
    const QDir folder(QDir(supportFolder).filePath(QStringLiteral("backups")));
    if (!folder.mkpath(QStringLiteral(".")))
        fail(QStringLiteral("Không tạo được thư mục %1 cho bản sao an toàn. Hãy kiểm tra quyền "
                            "ghi và dung lượng ổ đĩa."),
            folder.path());

    // Only the name part: a name carrying folders must not write outside "backups".
    const QString path = freePath(folder, prefix + QFileInfo(backupFileName).fileName());
    PlacedFile placed;
    {
        AtomicFileWriter file(path, AtomicFileWriter::Access::ownerOnly,
            QStringLiteral("Không ghi được bản sao an toàn"));
        writeBody(file);
        placed = file.commit();
    }
    if (!readsBack(path)) {
        QFile::remove(path);
        fail(QStringLiteral("Bản sao an toàn %1 đọc lại không trọn vẹn nên chưa khôi phục, dữ "
                            "liệu hiện tại được giữ nguyên."),
            path);
    }
    if (!placed.warning.isEmpty()) {
        qCWarning(lcBackup, "No older safety copy is removed for one the device did not confirm: %s",
            qUtf8Printable(path));
        return {path, placed};
    }

    QStringList copies;
    for (const QFileInfo &entry : folder.entryInfoList({prefix + QStringLiteral("*")}, QDir::Files))
        copies.append(entry.fileName());
    std::sort(copies.begin(), copies.end(),
              [](const QString &a, const QString &b) { return orderKey(a) > orderKey(b); });
    for (qsizetype i = kSafetyCopiesKept; i < copies.size(); ++i) {
        if (!QFile::remove(folder.filePath(copies.at(i))))
            fail(QStringLiteral("Không xóa được bản sao an toàn cũ %1."),
                folder.filePath(copies.at(i)));
    }
    return {path, placed};
}
} // namespace

SafetyCopy writeSafetyCopy(const QString &supportFolder, const QString &backupFileName,
                           const QByteArray &bytes)
{
    return writeCopy(
        supportFolder, backupFileName, [&](AtomicFileWriter &file) { file.write(bytes); },
        [&](const QString &path) {
            QFile written(path);
            return written.open(QIODevice::ReadOnly) && written.readAll() == bytes;
        });
}

SafetyCopy writeSafetyCopy(const QString &supportFolder, const BackupFile &backup)
{
    const auto cannotRead
        = [&] { return backupFileError(QStringLiteral("Không đọc được tệp"), backup.path()); };
    return writeCopy(
        supportFolder, backup.fileName,
        [&](AtomicFileWriter &file) {
            QFile source(backup.path());
            if (!source.open(QIODevice::ReadOnly) || !file.copyFrom(source))
                throw cannotRead();
        },
        [&](const QString &path) {
            QFile source(backup.path());
            QFile written(path);
            if (!source.open(QIODevice::ReadOnly))
                throw cannotRead();
            if (!written.open(QIODevice::ReadOnly) || !sameContent(source, written))
                return false;
            return readsAsBackup(path, backup.encrypted);
        });
}
