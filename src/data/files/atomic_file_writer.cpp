#include "data/files/atomic_file_writer.h"

#include "data/files/stale_writes.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "domain/write_failure.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTmpSuffix = QStringLiteral(".tmp");

// The temporary files this writer leaves when it is killed before its rename:
// ".<target's name>.korvane-<six letters or digits>.tmp", hidden beside the target and named as
// the program's, so that a later write into the folder knows them for its own.
const QString kOwnPrefix = QStringLiteral(".");
const QString kOwnMark = QStringLiteral(".korvane-");
constexpr int kOwnLetters = 6;
const QString kOwnGlob = QStringLiteral(".*.korvane-??????.tmp");

bool isOwnTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.korvane-[A-Za-z0-9]{6}\\.tmp$"));
    return pattern.match(name).hasMatch();
}

// A name no other writer of the same target uses. A target's name long enough to make it
// longer than a folder entry may be is shortened in it.
QString uniqueSibling(const QString &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo target(path);
    QString random;
    for (int i = 0; i < kOwnLetters; ++i)
        random += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    const QString suffix = kOwnMark + random + kTmpSuffix;
    QString name = target.fileName();
    while (!name.isEmpty() && QFile::encodeName(kOwnPrefix + name + suffix).size() > NAME_MAX) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return QDir(target.path()).filePath(kOwnPrefix + name + suffix);
}

// Renames `from` to `to` unless something stands under `to`: 0, or the system's error. The
// rename itself, never a copy (QFile::rename copies when the rename fails, opening the target
// through whatever stands there by then).
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: look, then rename.
    if (fileEntryAt(to) != FileEntry::missing)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

int renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
        ? 0
        : errno;
}

} // namespace

FileEntry fileEntryAt(const QString &path)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT ? FileEntry::missing : FileEntry::other;
    return S_ISREG(info.st_mode) ? FileEntry::regular : FileEntry::other;
}

bool syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

AtomicFileWriter::AtomicFileWriter(QString path, Access access, QString failure, Target target)
    : path_(std::move(path))
    , placed_(path_)
    , failure_(std::move(failure))
    , target_(target)
{
    // A link the person chose is replaced where it points, as an editor saves through it.
    if (target_ == Target::replaced) {
        const QFileInfo info(path_);
        if (info.isSymLink())
            placed_ = info.symLinkTarget();
    }
    open(access);
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

QString AtomicFileWriter::defaultFailure()
{
    return QStringLiteral("Không ghi được tệp");
}

void AtomicFileWriter::open(Access access)
{
    // The mode asked at creation passes through the umask: ownerOnly is set whole after.
    mode_t mode = access == Access::ownerOnly ? 0600 : 0666;
    bool keepsMode = false; // an existing file's mode, set whole after creation
    if (access == Access::kept) {
        struct stat existing;
        keepsMode = ::stat(QFile::encodeName(placed_).constData(), &existing) == 0 && S_ISREG(existing.st_mode);
        if (keepsMode)
            mode = existing.st_mode & 07777;
    }
    // The files this writer's killed runs left in the folder go before this one takes room.
    removeStaleWrites(QFileInfo(placed_).absolutePath(), kOwnGlob, isOwnTemporaryName);
    // Exclusive creation: nothing that stands under the name, a planted link least of all,
    // is opened.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tmpPath_ = target_ == Target::neverReplaced ? placed_ + kTmpSuffix : uniqueSibling(placed_);
        fd = ::open(QFile::encodeName(tmpPath_).constData(), flags, mode);
        if (fd < 0 && (errno != EEXIST || target_ == Target::neverReplaced))
            break;
    }
    if (fd < 0) {
        const int error = errno;
        if (target_ == Target::neverReplaced && error == EEXIST) {
            if (fileEntryAt(tmpPath_) == FileEntry::regular)
                failOver(tmpPath_, inUseDetail(tmpPath_));
            failNotRegular(tmpPath_);
        }
        fail(qt_error_string(error));
    }
    created_ = true;
    if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(file_.errorString());
    }
    if (keepsMode) {
        ::fchmod(fd, mode);
    } else if (access == Access::ownerOnly && ::fchmod(fd, 0600) != 0 && target_ == Target::replaced) {
        // A folder without modes (a FAT drive) keeps its own, which fails only a file that
        // must be private on a disk that has modes.
        fail(qt_error_string(errno));
    }
}

void AtomicFileWriter::discard()
{
    if (file_.isOpen())
        file_.close();
    // unlink removes a name, never what a link points at.
    if (created_)
        ::unlink(QFile::encodeName(tmpPath_).constData());
    created_ = false;
}

void AtomicFileWriter::fail(const QString &systemReason)
{
    // The reason is read before the write is given up: discarding may put its own in place.
    const QString text = writeFailureText(failure_, QDir::toNativeSeparators(path_), systemReason);
    discard();
    throw AppException(text);
}

void AtomicFileWriter::failNotRegular(const QString &path)
{
    failOver(path, u'"' + QFileInfo(path).fileName() + QStringLiteral("\" không phải tệp thường"));
}

void AtomicFileWriter::failOver(const QString &path, const QString &why)
{
    const QString text = failure_ + u' ' + QDir::toNativeSeparators(path_) + QStringLiteral(": ") + why + u'.';
    // What stands there is not this writer's: it is left alone.
    if (path == tmpPath_)
        created_ = false;
    discard();
    throw AppException(text);
}

QString AtomicFileWriter::inUseDetail(const QString &path)
{
    return QStringLiteral("một lần ghi khác đang dùng tệp \"") + QFileInfo(path).fileName()
        + u'"';
}

void AtomicFileWriter::write(QByteArrayView bytes)
{
    if (!writeCompletely(file_, bytes))
        fail(file_.errorString());
}

bool AtomicFileWriter::copyFrom(QIODevice &from, const Cancellation &cancel)
{
    constexpr qint64 piece = 1 << 20;
    QByteArray buffer(piece, Qt::Uninitialized);
    for (;;) {
        cancel.check();
        const qint64 n = from.read(buffer.data(), piece);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        write(QByteArrayView(buffer.constData(), n));
    }
}

void AtomicFileWriter::sync()
{
    if (synced_)
        return;
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        fail(file_.errorString());
    // A drive that takes the data only at this point (delayed allocation) reports a full disk
    // here.
    if (::fsync(file_.handle()) != 0 && errno != EINVAL)
        fail(qt_error_string(errno));
    file_.close();
    synced_ = true;
}

PlacedFile AtomicFileWriter::commit()
{
    sync();
    moveIntoPlace();
    // The new name is only as lasting as the folder that holds it. Once renamed the file is
    // written whatever the folder says: a refused sync is a warning, never a failed write.
    const QString folder = QFileInfo(placed_).absolutePath();
    if (syncFolder(folder))
        return {};
    const QString reason = qt_error_string(errno);
    qCWarning(lcFiles, "The file %s is in place, but its folder could not be synced: %s",
        qUtf8Printable(placed_), qUtf8Printable(reason));
    return PlacedFile {unconfirmedText(path_)};
}

QString AtomicFileWriter::unconfirmedText(const QString &path)
{
    return QStringLiteral("Đã lưu tệp ") + QDir::toNativeSeparators(path)
        + QStringLiteral(", nhưng ổ đĩa chưa xác nhận đã ghi xong: tệp có thể mất nếu mất điện.");
}

void AtomicFileWriter::moveIntoPlace()
{
    if (target_ == Target::replaced) {
        if (const int error = renameOver(tmpPath_, placed_))
            fail(qt_error_string(error));
        created_ = false;
        return;
    }
    // Only the file written here is renamed, never a link put in its place meanwhile.
    if (fileEntryAt(tmpPath_) != FileEntry::regular)
        failNotRegular(tmpPath_);
    if (const int error = renameNoReplace(tmpPath_, placed_))
        fail(qt_error_string(error));
    created_ = false;
    // A link swapped in between the look and the rename would now stand as the file: its
    // name goes (the link alone, never what it points at) and the write failed.
    if (fileEntryAt(placed_) != FileEntry::regular) {
        ::unlink(QFile::encodeName(placed_).constData());
        failNotRegular(placed_);
    }
}

bool writeCompletely(QIODevice &to, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 step = to.write(bytes.data() + written, bytes.size() - written);
        if (step <= 0)
            return false;
        written += qsizetype(step);
    }
    return true;
}

PlacedFile writeFileAtomically(const QString &path, const QByteArray &bytes,
    AtomicFileWriter::Access access, const QString &failure)
{
    AtomicFileWriter file(path, access, failure);
    file.write(bytes);
    return file.commit();
}
