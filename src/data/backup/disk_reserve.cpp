/*
 * Compares the free space of a disk with the shop's reserve, asking the file system afresh at each
 * call.
 */
#include "data/backup/disk_reserve.h"

#include "data/backup/backup_limits.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

DiskReserve::DiskReserve(QString shopFile)
    : shopFile_(std::move(shopFile))
{
}

qint64 DiskReserve::bytes() const
{
    // QFileInfo gives a missing file the size 0, so a database without a log counts alone.
    const qint64 shop = shopFile_.isEmpty()
        ? 0
        : QFileInfo(shopFile_).size() + QFileInfo(shopFile_ + QStringLiteral("-wal")).size();
    return shop + backup_limits::kRestoreReserveMargin;
}

bool DiskReserve::leavesRoom(const QString &folder, qint64 more) const
{
    struct statvfs info;
    if (::statvfs(QFile::encodeName(QFileInfo(folder).absoluteFilePath()).constData(), &info) != 0)
        return false;
    // f_bavail leaves out the blocks that only root may use.
    const qint64 free = qint64(info.f_bavail) * qint64(info.f_frsize);
    return free - more >= bytes();
}
