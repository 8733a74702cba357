#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/mount.h>
#include <sys/statvfs.h>

// A real disk of a few pages, mounted on a private temporary folder while this lives: the
// writers meet a full disk as the system reports it (ENOSPC), not a stand-in. Mounting needs
// the right to mount (root); where it is refused, mounted() is false and skipReason() says why,
// for GTEST_SKIP.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (!folder_.isValid())
            return;
        const QByteArray target = QFile::encodeName(folder_.path());
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData())
            == 0;
        if (!mounted_)
            refusal_ = qt_error_string(errno);
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    std::string skipReason() const
    {
        return "a small tmpfs cannot be mounted here (" + refusal_.toStdString()
            + "): the full-disk case needs the right to mount";
    }
    QString path() const { return folder_.path(); }
    QString filePath(const QString &name) const { return folder_.filePath(name); }

    // The room left, in bytes.
    qint64 free() const
    {
        struct statvfs info;
        if (::statvfs(QFile::encodeName(folder_.path()).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }
    // Takes all the room but `leave` bytes (rounded down to whole pages) with a file of its own.
    void fill(qint64 leave = 0)
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray page(4096, 'f');
        while (free() > leave && filler.write(page) == page.size()) { }
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString refusal_;
};
