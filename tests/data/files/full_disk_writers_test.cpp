// Every writer of the program on a real full disk: the old file stays whole, nothing of the
// new one is left, and the person is told that the disk is full and which file it was.

#include "data/backup/backup_destination.h"
#include "data/backup/backup_file.h"
#include "data/backup/safety_copy_writer.h"
#include "data/device/device_store.h"
#include "data/files/atomic_file_writer.h"
#include "domain/write_failure.h"
#include "support/file_bytes.h"
#include "support/logged_warnings.h"
#include "support/refusal.h"
#include "support/small_disk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString vn(const char *text)
{
    return QString::fromUtf8(text);
}

// What a writer is asked to write on the disk, and where.
struct Target
{
    QString folder; // on the small disk
    QString source; // a file off the disk holding the new content
    QByteArray content;
};

struct Case
{
    const char *writer;
    QString oldName; // the file that must stay as it was
    QString named; // the file the refusal names
    std::function<QString(const Target &)> write; // the refusal
};

} // namespace

TEST(FullDiskWriters, EveryWriterKeepsTheOldFileAndSaysTheDiskIsFull)
{
    const QList<Case> cases {
        {"an export", vn("bao_cao.xlsx"), vn("bao_cao.xlsx"),
            [](const Target &t) {
                return refusalOf([&] {
                    writeFileAtomically(QDir(t.folder).filePath(vn("bao_cao.xlsx")), t.content);
                });
            }},
        {"a backup copied to the chosen place", vn("sao_luu.korvane"), vn("sao_luu.korvane"),
            [](const Target &t) {
                return refusalOf([&] {
                    BackupContent::borrowed(t.source)->copyTo(
                        QDir(t.folder).filePath(vn("sao_luu.korvane")));
                });
            }},
        {"the device settings", vn("device_settings.json"), vn("device_settings.json"),
            [](const Target &t) {
                const auto store = DeviceStore::open(t.folder);
                return warningsDuring([&] {
                    QFuture<void> written
                        = store->set(vn("lan_device_name"), QString::fromUtf8(t.content));
                    written.waitForFinished();
                    // The value stands for this run.
                    EXPECT_EQ(store->get(vn("lan_device_name")), QString::fromUtf8(t.content));
                });
            }},
        {"the safety copy before a restore",
            vn("backups/truoc_khoi_phuc_korvane_backup_20261201_0900.korvane"),
            vn("backups/truoc_khoi_phuc_korvane_backup_20261214_0930.korvane"),
            [](const Target &t) {
                BackupFile file;
                file.fileName = vn("korvane_backup_20261214_0930.korvane");
                file.content = BackupContent::borrowed(t.source);
                return refusalOf([&] { writeSafetyCopy(t.folder, file); });
            }},
        {"an automatic backup", vn("korvane_auto_20261201_090000.korvane"),
            vn("korvane_auto_20261214_093000.korvane"),
            [](const Target &t) {
                QFile source(t.source);
                EXPECT_TRUE(source.open(QIODevice::ReadOnly));
                FolderDestination folder(t.folder);
                return refusalOf([&] {
                    try {
                        folder.put(vn("korvane_auto_20261214_093000.korvane"), source);
                    } catch (const DestinationException &e) {
                        throw AppException(e.message());
                    }
                });
            }},
    };
    // Content that a buffered writer would hold back until its last flush, and content of
    // more than one piece, cut where the disk ends.
    const QList<qsizetype> sizes {200, (1 << 20) + 10 * 1024};
    QTemporaryDir scratch;
    for (const Case &c : cases) {
        for (const qsizetype size : sizes) {
            SmallDisk disk(4 << 20);
            if (!disk.mounted())
                GTEST_SKIP() << disk.skipReason();
            const QString old = disk.filePath(c.oldName);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(old).path()));
            const QByteArray before
                = "{\"lan_device_name\":\"Máy thu ngân cũ\",\"lan_role\":\"host\"}";
            put(old, before);
            Target target {disk.path(), scratch.filePath(vn("new")), QByteArray(size, 'n')};
            put(target.source, target.content);
            // Room for about half the new content: the write is cut partway.
            disk.fill(size / 2);
            const QStringList entriesBefore
                = QDir(QFileInfo(old).path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

            const QString refusal = c.write(target);
            EXPECT_TRUE(refusal.contains(diskFullAdvice()))
                << c.writer << ' ' << size << ": " << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(disk.filePath(c.named))))
                << c.writer << ' ' << size << ": " << refusal.toStdString();
            EXPECT_EQ(contentOf(old), before) << c.writer << ' ' << size;
            EXPECT_EQ(QDir(QFileInfo(old).path())
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                entriesBefore)
                << c.writer << ' ' << size;
        }
    }
}

TEST(FullDiskWriters, AWholeWriteReplacesTheFileWithTheRequestedMode)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(vn("device_settings.json"));
    put(path, "old");
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther);
    writeFileAtomically(path, "new content", AtomicFileWriter::Access::ownerOnly);
    EXPECT_EQ(contentOf(path), "new content");
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    QBuffer source;
    source.setData(QByteArray(3 << 20, 'x'));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    {
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.copyFrom(source));
        EXPECT_EQ(contentOf(path), "new content"); // nothing shows before the commit
        writer.commit();
    }
    EXPECT_EQ(contentOf(path), QByteArray(3 << 20, 'x'));
    {
        AtomicFileWriter abandoned(path);
        abandoned.write("never placed");
    }
    EXPECT_EQ(contentOf(path).size(), 3 << 20);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList {vn("device_settings.json")});
}
