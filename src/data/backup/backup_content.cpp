/*
 * Keeps a backup's content in a file rather than in memory and passes it on from there. A
 * temporary content owns its file, which goes when the last shared holder lets go; a borrowed one
 * leaves the file in place. Copies run through AtomicFileWriter or copyInPieces, both of which
 * take a cancellation.
 */
#include "data/backup/backup_file.h"

#include "data/backup/backup_io.h"
#include "data/files/atomic_file_writer.h"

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
    // An unreadable file and an empty one both come back as an empty array.
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PlacedFile BackupContent::copyTo(const QString &target, const Cancellation &cancel) const
{
    QFile source(path_);
    if (!source.open(QIODevice::ReadOnly))
        throw backupFileError(QStringLiteral("Không đọc được tệp"), path_, source.errorString());
    AtomicFileWriter file(target, AtomicFileWriter::Access::ownerOnly);
    if (!file.copyFrom(source, cancel))
        throw backupFileError(QStringLiteral("Không đọc được tệp"), path_, source.errorString());
    return file.commit();
}

qint64 copyInPieces(QIODevice &from, QIODevice &to, const Cancellation &cancel, qint64 maxBytes)
{
    constexpr qint64 piece = 1 << 20;
    QByteArray buffer(piece, Qt::Uninitialized);
    qint64 copied = 0;
    // The limit is tested between pieces, so the result may pass maxBytes by up to one piece: with
    // a limit of 10, an 11-byte source returns 11, which tells the caller it was too large.
    while (maxBytes < 0 || copied <= maxBytes) {
        if (cancel.requested())
            return -1;
        const qint64 n = from.read(buffer.data(), piece);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        if (!writeCompletely(to, QByteArrayView(buffer.constData(), n)))
            return -1;
        copied += n;
    }
    return copied;
}
