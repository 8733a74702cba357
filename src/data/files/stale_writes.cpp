/*
 * Sweeps a folder in one pass: the glob and then the caller's predicate narrow the names, and the
 * survivors are checked by status before being unlinked.
 */
#include "data/files/stale_writes.h"

#include "domain/log_categories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

int removeStaleWrites(const QString &folder, const QString &glob,
    const std::function<bool(const QString &name)> &isOwn)
{
    // With the clock at 10,000 s the cutoff is 6,400: a file last written at 6,400 goes, one at
    // 6,401 stays.
    const qint64 quiet = QDateTime::currentSecsSinceEpoch() - kStaleWriteSeconds;
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList({glob}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isOwn(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // Its own status, never what a link points at.
        struct stat info;
        // An entry that vanished since the listing fails lstat and is passed over without a
        // warning.
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_mtim.tv_sec > quiet)
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
        else
            qCWarning(lcFiles, "A file left by an unfinished write could not be removed: %s",
                qUtf8Printable(dir.filePath(name)));
    }
    return removed;
}
