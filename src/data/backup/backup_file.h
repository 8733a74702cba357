#pragma once

#include "data/files/atomic_file_writer.h"
#include "domain/cancellation.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

class QIODevice;

// What a backup says about itself.
struct BackupManifest
{
    qint64 schemaVersion = 0;
    QString appVersion;
    QDateTime createdAt; // local time, to the millisecond
    int createdAtMicros = 0; // microseconds below the millisecond, as a file may carry them
};

// A file on disk that holds a backup's content. A temporary one (a backup just built, a
// file just decrypted) is removed when its last holder lets it go; a borrowed one (the
// file a person chose) is never touched.
class BackupContent
{
public:
    static std::shared_ptr<const BackupContent> temporary(const QString &path);
    static std::shared_ptr<const BackupContent> borrowed(const QString &path);
    ~BackupContent();
    BackupContent(const BackupContent &) = delete;
    BackupContent &operator=(const BackupContent &) = delete;

    const QString &path() const { return path_; }
    qint64 size() const;
    // The whole content; for small files (tests, previews of settings).
    QByteArray readAll() const;
    // Copies the content to `target` in pieces, never whole in memory, through a sibling
    // temporary file moved into place once complete, private to the user (a backup holds the
    // shop's data). Throws AppException naming `target` when it cannot be written, and
    // WorkCancelled when `cancel` is asked for meanwhile; `target` is then left as it was. The
    // result tells when the file is in place but may not survive a power cut.
    PlacedFile copyTo(const QString &target, const Cancellation &cancel = {}) const;

private:
    BackupContent(QString path, bool owned) : path_(std::move(path)), owned_(owned) {}
    QString path_;
    bool owned_;
};

// Copies what remains of `from` to `to` in pieces of 1 MiB, checking `cancel` between them, and
// stops once more than `maxBytes` went (when not negative): a device that never ends must not
// fill the disk. The bytes copied, or -1 when a read or a write failed or a stop was asked for.
qint64 copyInPieces(QIODevice &from, QIODevice &to, const Cancellation &cancel = {},
                    qint64 maxBytes = -1);

// The result of every backup, made by hand, automatically or as a safety copy.
struct BackupFile
{
    bool encrypted = false; // the content is the encrypted envelope
    QString fileName; // the suggested name
    std::shared_ptr<const BackupContent> content; // the plain ZIP or the envelope around it
    BackupManifest manifest;

    const QString &path() const { return content->path(); }
};
