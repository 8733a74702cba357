#include "data/files/atomic_file_writer.h"

#include "domain/app_exception.h"
#include "domain/write_failure.h"

#include <QDir>
#include <QIODevice>

#include <cerrno>
#include <unistd.h>

AtomicFileWriter::AtomicFileWriter(QString path, Access access, QString failure)
    : path_(std::move(path))
    , failure_(std::move(failure))
    , file_(path_)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file_.errorString());
    // Set on the open temporary file, whatever the umask: the mode the target will have.
    if (access == Access::ownerOnly
        && !file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(file_.errorString());
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (file_.isOpen())
        file_.cancelWriting();
}

QString AtomicFileWriter::defaultFailure()
{
    return QStringLiteral("Không ghi được tệp");
}

void AtomicFileWriter::fail(const QString &systemReason)
{
    // The reason is read before the write is given up: cancelling puts its own in its place.
    const QString text = writeFailureText(failure_, QDir::toNativeSeparators(path_), systemReason);
    if (file_.isOpen())
        file_.cancelWriting();
    throw AppException(text);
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

void AtomicFileWriter::commit()
{
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        fail(file_.errorString());
    // The commit syncs the file too, but does not say when that failed; a drive that takes
    // the data only at this point (delayed allocation) reports a full disk here.
    if (::fsync(file_.handle()) != 0 && errno != EINVAL)
        fail(qt_error_string(errno));
    if (!file_.commit())
        fail(file_.errorString());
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

void writeFileAtomically(const QString &path, const QByteArray &bytes,
    AtomicFileWriter::Access access, const QString &failure)
{
    AtomicFileWriter file(path, access, failure);
    file.write(bytes);
    file.commit();
}
