#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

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

private:
    BackupContent(QString path, bool owned) : path_(std::move(path)), owned_(owned) {}
    QString path_;
    bool owned_;
};

// The result of every backup, made by hand, automatically or as a safety copy.
struct BackupFile
{
    bool encrypted = false; // the content is the encrypted envelope
    QString fileName; // the suggested name
    std::shared_ptr<const BackupContent> content; // the plain ZIP or the envelope around it
    BackupManifest manifest;

    const QString &path() const { return content->path(); }
};
