#include "data/backup/backup_work_files.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace backup_work {
namespace {

// The glob of a QTemporaryFile pattern.
QString globOf(const QString &pattern)
{
    QString glob = pattern;
    return glob.replace(QStringLiteral("XXXXXX"), QStringLiteral("?*"));
}

// Removes the entries of `folder` matching `globs` that `removable` accepts (by their own
// status: a link is looked at, not followed).
template<class Accept> int removeMatching(const QString &folder, const QStringList &globs, Accept removable)
{
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList(
        globs, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !removable(info))
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

QString folderFor(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("backups"));
}

int removeLeftovers(const QString &workFolder)
{
    // libzip writes an archive as "<name>.XXXXXX" beside it and renames it only at the end:
    // a run killed meanwhile leaves that one, the whole plain backup, under the longer name.
    QStringList globs;
    for (const QString &pattern :
        {kDataPattern, kPlainPattern, kEncryptedPattern, kOpenedPattern, kRestorePattern,
         kCopyPattern})
        globs << globOf(pattern) << globOf(pattern) + QStringLiteral(".?*");
    return removeMatching(workFolder, globs, [](const struct stat &info) {
        return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
    });
}

} // namespace backup_work
