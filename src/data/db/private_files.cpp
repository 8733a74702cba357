/*
 * Keeps a folder tree and single files readable by their owner alone. Both entry points end in
 * tighten(), which compares a path's mode with the wanted one and writes only on a difference.
 * preparePrivateFolder() applies it to a whole tree, ensurePrivateFile() to one file that it first
 * creates if missing.
 */
#include "data/db/private_files.h"

#include "domain/app_exception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPrivateFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Qt reports each owner permission twice (as the owner and as the user); compare on the
// owner, group and other bits alone.
QFileDevice::Permissions modeBits(QFileDevice::Permissions permissions)
{
    constexpr QFileDevice::Permissions relevant = QFileDevice::ReadOwner
        | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return permissions & relevant;
}

void tighten(const QString &path, QFileDevice::Permissions wanted)
{
    if (modeBits(QFile::permissions(path)) != wanted)
        QFile::setPermissions(path, wanted);
}

} // namespace

void preparePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw AppException(
            QStringLiteral("Không tạo được thư mục dữ liệu %1. Hãy kiểm tra quyền ghi và dung "
                           "lượng ổ đĩa.")
                .arg(QDir::toNativeSeparators(folder)));
    // The iterator below leaves out the folder itself, so it is tightened here first.
    tighten(folder, kPrivateFolder);
    // Hidden is needed for dot files, which AllEntries alone leaves out.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        if (entry.isSymLink())
            continue; // never follow a link out of the data folder
        tighten(entry.filePath(), entry.isDir() ? kPrivateFolder : kPrivateFile);
    }
}

void ensurePrivateFile(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // NewOnly makes the open fail when the file has appeared since the check, so existing
        // content is never truncated; the check below then tightens that file as well.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    if (QFileInfo::exists(path))
        tighten(path, kPrivateFile);
}
