/*
 * Exercises the private copy taken of a chosen backup file and the saving of a backup to a chosen
 * place. The fixture tests put files into the `work` folder, call `service.privateCopy` or
 * `copyTo`, and compare bytes, permissions and what remains under `backups`. A copy's file lives
 * only as long as something holds its content, so references are dropped before the folder is
 * listed. Refusals are checked by their text and cancellation by its exception type. The last test
 * needs no fixture and runs `copyInPieces` on its own.
 */
#include "backup_fixture.h"

#include "data/backup/backup_limits.h"
#include "data/backup/backup_reader.h"
#include "support/refusal.h"

#include <QBuffer>
#include <QFileInfo>

namespace {

class BackupCopyTest : public BackupTest
{
protected:
    QString path(const char *name) { return work.filePath(vn(name)); }
    // Hidden entries must be asked for: the copies have names starting with `.restore_`, which a
    // plain file listing leaves out, so a leftover would go unnoticed.
    QStringList workFiles()
    {
        return QDir(work.filePath(vn("backups")))
            .entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Looks at read and write bits of group and others only; owner and execute bits play no part
    // in the answer.
    static bool isPrivate(const QString &file)
    {
        return !(QFile::permissions(file)
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                | QFileDevice::WriteOther));
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    static QByteArray contentOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A file of `size` bytes that takes no room: nothing of it may be read to refuse it.
    static void makeSparse(const QString &file, qint64 size)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
};

TEST_F(BackupCopyTest, TheChosenFileIsCopiedIntoTheWorkFolderAndRestoredFromThere)
{
    seedShop();
    const QString chosen = path("chosen.korvane");
    {
        // The block ends the life of `made` before `before` is listed, so the baseline does not
        // depend on that object.
        const BackupFile made = service.createBackup();
        ASSERT_TRUE(QFile::copy(made.path(), chosen));
    }
    const QStringList before = workFiles();
    std::shared_ptr<const BackupContent> copy = service.privateCopy(chosen, service.restoreCopyLayout());
    EXPECT_EQ(QFileInfo(copy->path()).absolutePath(), QFileInfo(work.filePath(vn("backups"))).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(copy->path()).fileName().startsWith(vn(".restore_")));
    EXPECT_EQ(contentOf(copy->path()), contentOf(chosen));
    EXPECT_TRUE(isPrivate(copy->path()));

    // Changes the shop after the copy was taken, so the count of 2 further down can only come from
    // the restored data.
    sql("DELETE FROM products WHERE id = 2");
    BackupPreview preview = service.inspect(copy);
    const QString copyPath = copy->path();
    // From here the preview alone must keep the copied file alive for `restore`. The path was
    // saved first because `copy` is null afterwards.
    copy.reset();
    service.restore(preview);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 2);
    preview = {};
    EXPECT_FALSE(QFileInfo::exists(copyPath));
    EXPECT_EQ(workFiles(), before);
    EXPECT_TRUE(QFileInfo::exists(chosen));
}

TEST_F(BackupCopyTest, AFileLargerThanAnyBackupIsRefusedBeforeItIsRead)
{
    // Several gigabytes: read whole, as the picker once did, this would take the program's
    // memory; refused by its size it costs a stat.
    const QString huge = path("disk.img");
    // The `qint64` factor comes first so the whole product, 6442450944, is computed in 64 bits; in
    // plain int it would overflow.
    makeSparse(huge, qint64(6) * 1024 * 1024 * 1024);
    const QString justOver = path("just_over.korvane");
    // One byte past the limit, the smallest size that has to be refused.
    makeSparse(justOver, backup_limits::kEnvelopeFile + 1);
    for (const QString &file : {huge, justOver}) {
        try {
            service.privateCopy(file, service.restoreCopyLayout());
            ADD_FAILURE() << file.toStdString();
        } catch (const BackupException &e) {
            EXPECT_EQ(e.message(), backup_limits::fileTooLargeText());
        }
    }
    EXPECT_TRUE(workFiles().isEmpty());
    // The first 18 characters are exactly the expected phrase; whatever follows it in the message
    // is not compared.
    EXPECT_EQ(refusalOf([&] { service.privateCopy(path("missing.korvane"), std::nullopt); }).left(18),
        vn("Không đọc được tệp"));
    EXPECT_TRUE(workFiles().isEmpty());
}

// Whether a chosen file may hold a backup is told by its first bytes and by its archive's
// directory, read from its end, before a byte of it is copied: an archive that lists no backup's
// manifest, or a file that only begins as an archive, is no backup and is refused as such with
// nothing copied. Every backup, and a backup that lost its end (which the check then names), is
// copied.
TEST_F(BackupCopyTest, AFileIsToldNoBackupByItsFirstBytesAndItsDirectoryBeforeItIsCopied)
{
    seedShop();
    // The temporary returned by `createBackup` lives to the end of this statement, so its file is
    // read before the object goes.
    const QByteArray backup = contentOf(service.createBackup().path());
    const QString previousRelease = vn(KORVANE_SOURCE_DIR "/tests/data/backup/previous_release/");
    const auto zip = [&](const char *name, const QList<std::pair<QByteArray, QByteArray>> &entries) {
        writeZip(path(name), entries);
        return path(name);
    };
    const auto file = [&](const char *name, const QByteArray &bytes) {
        writeFile(path(name), bytes);
        return path(name);
    };
    // All files are written while the table is built, outside `backups`, so they do not show up in
    // `workFiles`. The manifest that counts as a backup's is just `{}`: at this stage its being
    // listed is enough. The cut file keeps its first half, thus its opening bytes but not the
    // directory at the end.
    const struct
    {
        const char *what;
        QString chosen;
        bool copied;
    } cases[] {
        {"a backup", file("sao_luu.korvane", backup), true},
        {"a backup of the previous release", previousRelease + vn("plain.korvane"), true},
        {"an encrypted backup of the previous release", previousRelease + vn("encrypted.korvane"), true},
        {"a backup that lost its end", file("cut.korvane", backup.left(backup.size() / 2)), true},
        {"an archive listing a manifest among other entries",
            zip("ba_muc.zip", {{"manifest.json", "{}"}, {"data.json", "{}"}, {"anh.jpg", "x"}}), true},
        {"an archive of pictures", zip("anh.zip", {{"anh_1.jpg", QByteArray(3 << 20, 'a')}, {"ghi_chu.txt", "x"}}),
            false},
        {"an archive whose only entry is data", zip("du_lieu.zip", {{"data.json", "{}"}}), false},
        {"a file that begins as an archive and has no directory",
            file("pk.korvane", "PK\x03\x04" + QByteArray(3 << 20, 'x')), false},
    };
    for (const auto &c : cases) {
        std::shared_ptr<const BackupContent> copy;
        const QString refusal = backupMessageOf([&] { copy = service.privateCopy(c.chosen, std::nullopt); });
        if (c.copied) {
            EXPECT_EQ(refusal, vn("<no exception>")) << c.what;
            // `copy` stays null when the call threw, so the comparison must not dereference it
            // blindly.
            EXPECT_EQ(copy ? contentOf(copy->path()) : QByteArray(), contentOf(c.chosen)) << c.what;
        } else {
            EXPECT_EQ(refusal, notABackupText()) << c.what;
        }
        // Dropping the last reference removes the copied file; listing before this would find it
        // in the accepted cases.
        copy.reset();
        EXPECT_EQ(workFiles(), QStringList()) << c.what;
    }
}

TEST_F(BackupCopyTest, ACancelledCopyLeavesNothing)
{
    seedShop();
    const QString chosen = path("chosen.korvane");
    writeFile(chosen, contentOf(service.createBackup().path()));
    Cancellation closing;
    // Cancelled before the call, so the outcome does not hang on timing.
    closing.cancel();
    EXPECT_THROW(service.privateCopy(chosen, std::nullopt, closing), WorkCancelled);
    EXPECT_TRUE(workFiles().isEmpty());

    const auto content = BackupContent::borrowed(chosen);
    const QString target = path("saved.korvane");
    // Earlier content makes a target that was truncated or replaced distinguishable from one left
    // alone.
    writeFile(target, "old");
    EXPECT_THROW(content->copyTo(target, closing), WorkCancelled);
    EXPECT_EQ(contentOf(target), QByteArray("old"));
}

TEST_F(BackupCopyTest, SavingCopiesInPiecesPrivatelyAndAFailedWriteNamesTheFile)
{
    const QString source = path("made.korvane");
    // 2097152 + 12345 = 2109497 bytes: more than two whole MiB, with a tail of another letter, so
    // a lost or repeated last piece changes the result.
    const QByteArray bytes = QByteArray(2 << 20, 'a') + QByteArray(12345, 'b');
    writeFile(source, bytes);
    const auto content = BackupContent::borrowed(source);
    const QString target = path("saved.korvane");
    writeFile(target, "old content");
    // Gives others read access first, so the later check shows that saving over a file does not
    // keep its wider permissions.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadOther);
    content->copyTo(target);
    EXPECT_EQ(contentOf(target), bytes);
    EXPECT_TRUE(isPrivate(target));

    const QString unreachable = path("missing/saved.korvane");
    const QString refusal = refusalOf([&] { content->copyTo(unreachable); });
    EXPECT_TRUE(refusal.startsWith(vn("Không ghi được tệp ") + unreachable)) << refusal.toStdString();
    EXPECT_FALSE(QFileInfo::exists(unreachable));
}

TEST(CopyInPieces, StopsPastItsLimitOnADeviceThatNeverEnds)
{
    QFile zero(QStringLiteral("/dev/zero"));
    ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // The result may pass the limit of 3145728 but by no more than 1 MiB. A count above the limit
    // is how a caller can tell that the source was too long.
    const qint64 copied = copyInPieces(zero, sink, {}, 3 << 20);
    EXPECT_GT(copied, 3 << 20);
    EXPECT_LE(copied, 4 << 20);
}

} // namespace
