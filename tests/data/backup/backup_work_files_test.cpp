#include "backup_fixture.h"

#include "data/backup/backup_work_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

// The restore copies of earlier versions in the shared temporary folder: only this user's
// regular files of that name go.
TEST(BackupWorkFiles, OldRestoreCopiesGoFromTheTemporaryFolder)
{
    QTemporaryDir temp;
    plant(temp.filePath(vn(".korvane_restore_aB3dE9")));
    plant(temp.filePath(vn(".korvane_restore_Qq0000")));
    plant(temp.filePath(vn("korvane_restore_aB3dE9")));
    plant(temp.filePath(vn(".korvane_restore_")));
    plant(temp.filePath(vn("other")));
    QFile::link(temp.filePath(vn("other")), temp.filePath(vn(".korvane_restore_link01")));

    EXPECT_EQ(backup_work::removeOldRestoreCopies(temp.path()), 2);
    QStringList left = entries(temp.path());
    left.sort();
    EXPECT_EQ(left, (QStringList {vn(".korvane_restore_"), vn(".korvane_restore_link01"),
                                  vn("korvane_restore_aB3dE9"), vn("other")}));
}
