#pragma once

#include "data/backup/parallel_deflate.h"
#include "domain/app_exception.h"
#include "domain/write_failure.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
struct evp_md_ctx_st;

// SHA-256 fed in pieces.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qsizetype size);
    // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
    QString hex();

private:
    evp_md_ctx_st *ctx_;
};

// Writes the plain backup ZIP at `zipPath`: "manifest.json" from `manifest`, then
// "data.json" from the raw Deflate stream in the file at `deflatedPath` (`data` describes
// it), copied as it is, both Deflate with UTF-8 names (ZIP64 records only when the sizes
// need them). The file is private to the user. Throws workFileError when the archive
// cannot be written.
void writeBackupZip(const QString &zipPath, const QByteArray &manifest,
                    const QString &deflatedPath, const DeflatedData &data);

// The failure a person reads when a backup file or folder cannot be made, written or read:
// "<what> <path>: <the system's reason>." in one Vietnamese sentence.
AppException backupFileError(const QString &what, const QString &path, const QString &reason = {});

// The failure a person reads when a file or folder cannot be made or written (a full disk, a
// drive pulled out, no right to write): writeFailureText, with the system's reason in
// Vietnamese when it is given.
AppException backupWriteError(const QString &what, const QString &path,
                              const QString &systemReason = {});

// The failure a person reads when a work file of a backup, a decryption or a restore cannot be
// made or written: backupWriteError naming the folder of the work files, never the hidden file
// itself, which means nothing to the person.
AppException workFileError(const QString &workFile, const QString &systemReason = {});

// A library the backup relies on (cryptography, compression) refused a step that never fails
// on sound input. Nothing a person can mend, but the sentence they read is one of ours; the
// step's own words stay in it for whoever helps.
[[noreturn]] void backupLibraryFailed(const char *step);

// Whether `a` and `b` hold the same bytes from their current positions to their ends.
bool sameContent(QIODevice &a, QIODevice &b);

// Makes `path` readable and writable by its owner only.
void makePrivate(const QString &path);
