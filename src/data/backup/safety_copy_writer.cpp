#include "data/backup/safety_copy_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace {
const QString prefix = QStringLiteral("truoc_khoi_phuc_");

void fail(const QString &what, const QString &path)
{
    throw std::runtime_error((what + QStringLiteral(": ") + path).toStdString());
}
} // namespace

void writeSafetyCopy(const QString &supportFolder, const QString &backupFileName,
                     const QByteArray &bytes)
{
    const QDir folder(QDir(supportFolder).filePath(QStringLiteral("backups")));
    if (!folder.mkpath(QStringLiteral(".")))
        fail(QStringLiteral("cannot create folder"), folder.path());

    // Only the name part: a name carrying folders must not write outside "backups".
    const QString path = folder.filePath(prefix + QFileInfo(backupFileName).fileName());
    // A crash mid-write must not leave a truncated newest copy that the retention below
    // would then keep in place of a good one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("cannot write safety copy"), path);

    QStringList copies;
    for (const QFileInfo &entry : folder.entryInfoList({prefix + QStringLiteral("*")}, QDir::Files))
        copies.append(entry.absoluteFilePath());
    std::sort(copies.begin(), copies.end(), std::greater<>());
    for (qsizetype i = kSafetyCopiesKept; i < copies.size(); ++i) {
        if (!QFile::remove(copies.at(i)))
            fail(QStringLiteral("cannot remove old safety copy"), copies.at(i));
    }
}
