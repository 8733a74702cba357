#include "data/backup/backup_file.h"

#include <QFile>
#include <QFileInfo>

std::shared_ptr<const BackupContent> BackupContent::temporary(const QString &path)
{
    return std::shared_ptr<const BackupContent>(new BackupContent(path, true));
}

std::shared_ptr<const BackupContent> BackupContent::borrowed(const QString &path)
{
    return std::shared_ptr<const BackupContent>(new BackupContent(path, false));
}

BackupContent::~BackupContent()
{
    if (owned_)
        QFile::remove(path_);
}

qint64 BackupContent::size() const { return QFileInfo(path_).size(); }

QByteArray BackupContent::readAll() const
{
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
