#include "backup_fixture.h"

#include "data/backup/backup_io.h"
#include "data/backup/backup_work_files.h"
#include "data/export/xlsx_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

void plant(const QString &path, const QByteArray &bytes = "plaintext")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

// What backups, decryptions and restores that were killed leave: the real work files, held
// as a kill keeps them, and a restore's copy. They go at start; nothing else in the folder
// does.
TEST_F(BackupTest, LeftoverWorkFilesGoAndNothingElseDoes)
{
    seedShop();
    const QString folder = backup_work::folderFor(work.path());
    keys.setup(vn("mật khẩu sao lưu 1"));
    const BackupDraft draft = service.draft();
    const BackupFile plain = service.build();
    const BackupFile encrypted = service.maybeEncrypt(plain);
    const auto opened = service.decrypt(encrypted.path(), vn("mật khẩu sao lưu 1"), std::nullopt);
    plant(QDir(folder).filePath(vn(".restore_Ab12Cd")));
    QTemporaryDir outside;
    const QString victim = outside.filePath(vn("victim.txt"));
    plant(victim, "kept");
    QFile::link(victim, QDir(folder).filePath(vn(".backup_Zz99yy.zip")));

    const QStringList kept {vn("korvane_backup_20261214_0930.korvane"),
                            vn("truoc_khoi_phuc_korvane_backup_20261214_0930.korvane"), vn("ghi chú.txt"),
                            vn(".backup_.zip"), vn("backup_Ab12Cd.zip")};
    for (const QString &name : kept)
        plant(QDir(folder).filePath(name));
    QDir(folder).mkdir(vn(".data_folder1.deflate"));
    ASSERT_EQ(entries(folder).size(), kept.size() + 7);

    EXPECT_EQ(backup_work::removeLeftovers(folder), 6);
    QStringList expected = kept;
    expected.append(vn(".data_folder1.deflate"));
    expected.sort();
    QStringList left = entries(folder);
    left.sort();
    EXPECT_EQ(left, expected);
    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("kept"));
    // A folder that does not exist yet has nothing to remove.
    EXPECT_EQ(backup_work::removeLeftovers(work.filePath(vn("none"))), 0);
}

// libzip writes an archive under a name of its own beside it and renames it only at the end:
// a kill meanwhile leaves the whole plain backup under that name. The archive here waits on
// its data (a pipe) while that file exists, as it would be found after a kill.
TEST_F(BackupTest, TheArchiveLibzipIsWritingIsAWorkFileToo)
{
    const QString folder = backup_work::folderFor(work.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = QDir(folder).filePath(vn(".data_Pipe01.deflate"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zip = QDir(folder).filePath(vn(".backup_Zip001.zip"));
    plant(zip, {});
    DeflatedData data;
    data.size = 4;
    data.compressedSize = 4;
    std::thread writer([&] {
        try {
            writeBackupZip(zip, "{}", pipe, data);
        } catch (const AppException &) { }
    });
    QStringList libraryFiles;
    for (int i = 0; i < 1000 && libraryFiles.isEmpty(); ++i) {
        libraryFiles
            = QDir(folder).entryList({vn(".backup_Zip001.zip.*")}, QDir::Files | QDir::Hidden);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(libraryFiles.size(), 1);

    EXPECT_EQ(backup_work::removeLeftovers(folder), 2);
    EXPECT_EQ(entries(folder), QStringList {vn(".data_Pipe01.deflate")}) << "the pipe is no file";
    QFile feed(pipe);
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.write("abcd");
    feed.close();
    writer.join();
}

// With encryption on, the plain backup of the current data is gone before its encrypted
// safety copy is written: nothing readable waits on the disk meanwhile.
TEST_F(BackupTest, WithEncryptionOnOnlyTheEncryptedSafetyCopyWaitsOnTheDisk)
{
    seedShop();
    const QString chosen = work.filePath(vn("chosen.korvane"));
    plant(chosen, service.build().content->readAll());
    const BackupPreview preview = service.inspect(chosen);
    keys.setup(vn("mật khẩu sao lưu 1"));
    QStringList during;
    service.restore(preview, [&](const BackupFile &file) {
        EXPECT_TRUE(file.encrypted);
        // The rows being restored wait in a database of their own, as they are about to in
        // the shop's file; of the current data, only the encrypted copy is on the disk.
        for (const QString &name : entries(backup_work::folderFor(work.path())))
            if (!name.startsWith(vn(".restoring_")))
                during.append(name);
        return PlacedFile {};
    });
    ASSERT_EQ(during.size(), 1) << during.join(u' ').toStdString();
    EXPECT_TRUE(during.at(0).startsWith(vn(".backup_")) && during.at(0).endsWith(vn(".enc")))
        << during.at(0).toStdString();
}

// The writer of workbooks works in folders of its own in the shared temporary folder, marked
// with the id of the program writing there: at start, those of programs that have ended go
// (only this user's, never through a link); another program exporting right now (on another
// data folder) keeps its own, and so does this one.
TEST(BackupWorkFiles, WorkbookFoldersOfEndedProgramsGoAndThoseOfRunningOnesStay)
{
    QTemporaryDir temp;
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", previousTemp); });

    // A program that has ended: its id is free now.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const QString gone = vn("korvane-xlsx-") + QString::number(ended);
    for (const QString &name : {gone + vn("-aB3dE9"), gone + vn("-Qq0000")}) {
        ASSERT_TRUE(QDir(temp.path()).mkdir(name));
        plant(QDir(temp.filePath(name)).filePath(vn("book.xlsx")), "sales");
    }
    // Another program running now (the first process of the system stands for it), and a
    // folder whose owner cannot be told.
    const QStringList others {vn("korvane-xlsx-1-Zz9999"), vn("korvane-xlsx-aB3dE9")};
    for (const QString &name : others)
        ASSERT_TRUE(QDir(temp.path()).mkdir(name));
    ASSERT_TRUE(QDir(temp.path()).mkdir(vn("other")));
    plant(temp.filePath(vn("other/book.xlsx")), "kept");
    plant(temp.filePath(gone + vn("-file00")), "a file");
    QFile::link(temp.filePath(vn("other")), temp.filePath(gone + vn("-link01")));

    // This program's own book, open while the clean-up runs.
    const XlsxBook book(true);
    ASSERT_TRUE(book.path().startsWith(temp.path()));
    const QString mine = QFileInfo(QFileInfo(book.path()).absolutePath()).fileName();

    EXPECT_EQ(XlsxBook::removeLeftovers(temp.path()), 2);
    QStringList expected = others + QStringList {gone + vn("-file00"), gone + vn("-link01"), vn("other"), mine};
    expected.sort();
    QStringList left = entries(temp.path());
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFile::exists(temp.filePath(vn("other/book.xlsx"))));
}
