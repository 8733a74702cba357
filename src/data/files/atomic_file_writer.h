#pragma once

#include "domain/cancellation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

class QIODevice;

// The one way the program writes a file. The content goes to a temporary file beside the
// target, unbuffered, so that every write reaches the system where its failure is seen; it is
// flushed to the device and moved over the target only once whole. Whatever fails (a full disk
// is the everyday case), the old file stays as it was, nothing of the new one is left, and the
// failure names the target with the system's reason in Vietnamese (writeFailureText).
class AtomicFileWriter
{
public:
    enum class Access {
        kept, // an existing target's mode, else the usual one for new files
        ownerOnly, // 0600 from the first byte: the shop's data, this machine's identity
    };

    // Opens the temporary file for `path`. `failure` begins the sentence of every failure:
    // "<failure> <path>. <why>". Throws AppException when the file cannot be created.
    explicit AtomicFileWriter(
        QString path, Access access = Access::kept, QString failure = defaultFailure());
    // Without commit() the target is left untouched and the temporary file removed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // Writes all of `bytes` or throws AppException.
    void write(QByteArrayView bytes);
    // Copies what remains of `from` in pieces of 1 MiB, checking `cancel` between them (throws
    // WorkCancelled when asked). Throws as write() does when writing fails; false when reading
    // `from` failed, so the caller can name what it was reading.
    bool copyFrom(QIODevice &from, const Cancellation &cancel = {});
    // Flushes the content to the device and moves it over the target. Throws AppException
    // (the target kept as it was) when anything fails.
    void commit();

    const QString &path() const { return path_; }

    // "Không ghi được tệp".
    static QString defaultFailure();

private:
    [[noreturn]] void fail(const QString &systemReason);

    QString path_;
    QString failure_;
    QSaveFile file_;
};

// Writes all of `bytes` to `to`: a write the device takes only in part reports no reason, so
// the rest is written again until the device refuses it and says why (its errorString()).
// False when it refused.
bool writeCompletely(QIODevice &to, QByteArrayView bytes);

// Writes `bytes` as the whole content of `path` through an AtomicFileWriter.
void writeFileAtomically(const QString &path, const QByteArray &bytes,
    AtomicFileWriter::Access access = AtomicFileWriter::Access::kept,
    const QString &failure = AtomicFileWriter::defaultFailure());
