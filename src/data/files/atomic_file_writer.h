#pragma once

#include "domain/cancellation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

class QIODevice;

// What a write that put its file in place still has to tell: nothing, or that the folder did
// not confirm the new name on the device.
struct PlacedFile
{
    // Empty, or AtomicFileWriter::unconfirmedText: the file is there and whole, but a power cut
    // now may take its new name back.
    QString warning;
};

// The one way the program writes a file. The content goes to a temporary file beside the
// target, unbuffered, so that every write reaches the system where its failure is seen; it is
// synced to the device, moved over the target only once whole, and the folder is synced after
// the move so that the new name survives a power cut as the content does. Whatever fails (a
// full disk is the everyday case), the old file stays as it was, nothing of the new one is
// left, and the failure names the target with the system's reason in Vietnamese
// (writeFailureText).
//
// The temporary file of a replaced target is hidden and named as the program's
// (".<name>.korvane-<six letters>.tmp"), so that one left by a killed run is known later: every
// writer first removes those of its folder that nothing has written to for an hour
// (removeStaleWrites).
class AtomicFileWriter
{
public:
    enum class Access {
        kept, // an existing target's mode whole, else the usual one for new files
        ownerOnly, // 0600 from the first byte: the shop's data, this machine's identity
    };

    enum class Target {
        // A file of the program or one the person chose: replaced whole. A target that is a
        // link is replaced where the link points.
        replaced,
        // A folder others may write to (a backup destination): the temporary file is
        // "<target>.tmp", created exclusively (a link planted there is not followed), nothing
        // standing under the target is ever replaced, and neither what is renamed nor what then
        // stands under the target may be anything but a regular file. A "<target>.tmp" already
        // there fails the write (inUseDetail): another writer may be writing it; the caller
        // removes the stale ones first (removeStaleWrites).
        neverReplaced,
    };

    // Opens the temporary file for `path`. `failure` begins the sentence of every failure:
    // "<failure> <path>. <why>". Throws AppException when the file cannot be created.
    explicit AtomicFileWriter(QString path, Access access = Access::kept,
        QString failure = defaultFailure(), Target target = Target::replaced);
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
    // Syncs the content to the device and closes the temporary file (commit() does it when
    // not done before). Throws AppException when the device refuses it.
    void sync();
    // Moves the synced content over the target and syncs the folder. Throws AppException
    // (the target kept as it was) when anything before the move fails. Once moved, the file
    // is written: a folder that refuses its sync is logged and told in the result, never
    // thrown.
    PlacedFile commit();

    const QString &path() const { return path_; }

    // "Không ghi được tệp".
    static QString defaultFailure();
    // The warning of a file in place whose folder did not confirm its name: it may not survive
    // a power cut.
    static QString unconfirmedText(const QString &path);
    // Why a write whose own name another write holds is refused: 'một lần ghi khác đang dùng
    // tệp "<name of path>"'.
    static QString inUseDetail(const QString &path);

private:
    [[noreturn]] void fail(const QString &systemReason);
    [[noreturn]] void failNotRegular(const QString &path);
    // Fails saying `why` of what stands at `path`, which is left alone.
    [[noreturn]] void failOver(const QString &path, const QString &why);
    void open(Access access);
    void moveIntoPlace();
    void discard();

    QString path_; // the target as asked, which failures name
    QString placed_; // where the content goes: the target, or where a replaced link points
    QString failure_;
    Target target_;
    QString tmpPath_;
    QFile file_;
    bool created_ = false; // the temporary file is this writer's to remove
    bool synced_ = false;
};

// Writes all of `bytes` to `to`: a write the device takes only in part reports no reason, so
// the rest is written again until the device refuses it and says why (its errorString()).
// False when it refused.
bool writeCompletely(QIODevice &to, QByteArrayView bytes);

// Writes `bytes` as the whole content of `path` through an AtomicFileWriter.
PlacedFile writeFileAtomically(const QString &path, const QByteArray &bytes,
    AtomicFileWriter::Access access = AtomicFileWriter::Access::kept,
    const QString &failure = AtomicFileWriter::defaultFailure());

// Syncs the folder `path` so that the names created, renamed or removed in it last; false,
// with errno set, when the system refused. A file system that cannot sync a folder (EINVAL)
// counts as done.
bool syncFolder(const QString &path);

// What stands under a path, the path itself when it is a link (lstat): for the writers that
// must never follow a link someone planted.
enum class FileEntry { missing, regular, other };
FileEntry fileEntryAt(const QString &path);
