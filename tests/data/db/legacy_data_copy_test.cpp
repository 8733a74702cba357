#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/db/sqlite_connection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LegacyDataCopyTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }

    QString newDir() const { return root_.filePath(QStringLiteral("Korvane")); }
    QString legacyDir() const { return root_.filePath(QStringLiteral("Dravelo")); }

    static void write(const QString &path, const QByteArray &content)
    {
        // Creates the missing parent folders, so a test can name a nested path directly. Opening
        // for writing truncates, so a second write to the same path replaces its content.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Every file below `dir` by relative path, with its content.
    static QMap<QString, QByteArray> filesIn(const QString &dir)
    {
        // The map sorts by path, which keeps comparisons independent of the order in which the
        // folder is listed.
        QMap<QString, QByteArray> files;
        // Hidden files are included so that a leftover under a dotted name would show in the
        // comparison.
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            file.open(QIODevice::ReadOnly);
            files.insert(QDir(dir).relativeFilePath(file.fileName()), file.readAll());
        }
        return files;
    }

    void migrate() { AppDatabase::migrateLegacyData(newDir(), legacyDir()); }

    QTemporaryDir root_;
};

TEST_F(LegacyDataCopyTest, WithoutALegacyDatabaseNothingIsCopiedOrCreated)
{
    // Backups alone do not start a copy: the legacy database has to be there, and without it not
    // even the new folder is made.
    write(legacyDir() + QStringLiteral("/backups/a.bak"), "backup");
    migrate();
    EXPECT_FALSE(QFileInfo::exists(newDir()));
}

TEST_F(LegacyDataCopyTest, AnExistingDatabaseIsNeverReplaced)
{
    write(newDir() + QStringLiteral("/korvane.sqlite"), "ours");
    write(legacyDir() + QStringLiteral("/dravelo.sqlite"), "theirs");
    // The backup has no counterpart in the new folder, yet it must stay behind too: an existing
    // database stops the whole copy, not just the database's part.
    write(legacyDir() + QStringLiteral("/backups/a.bak"), "backup");
    migrate();
    EXPECT_EQ(filesIn(newDir()),
        (QMap<QString, QByteArray> {{QStringLiteral("korvane.sqlite"), "ours"}}));
}

TEST_F(LegacyDataCopyTest, ADatabaseAloneIsCopiedUnderTheNewNameAndNothingElse)
{
    write(legacyDir() + QStringLiteral("/dravelo.sqlite"), "db");
    migrate();
    EXPECT_EQ(
        filesIn(newDir()), (QMap<QString, QByteArray> {{QStringLiteral("korvane.sqlite"), "db"}}));
    // filesIn lists files only, so an empty backups folder would go unnoticed above.
    EXPECT_FALSE(QFileInfo::exists(newDir() + QStringLiteral("/backups")));
}

TEST_F(LegacyDataCopyTest, CompanionsAndPlainBackupFilesComeAlongAndTheLegacyFolderStaysAsItWas)
{
    write(legacyDir() + QStringLiteral("/dravelo.sqlite"), "db");
    write(legacyDir() + QStringLiteral("/dravelo.sqlite-wal"), "wal");
    write(legacyDir() + QStringLiteral("/dravelo.sqlite-shm"), "shm");
    write(legacyDir() + QStringLiteral("/backups/one.bak"), "1");
    write(legacyDir() + QStringLiteral("/backups/two.bak"), "2");
    // Neither this file, one level too deep, nor other.txt below appears in the expected result.
    write(legacyDir() + QStringLiteral("/backups/older/three.bak"), "3");
    write(legacyDir() + QStringLiteral("/other.txt"), "not ours");
    // Taken before the copy to show afterwards that the legacy files were neither moved nor
    // changed.
    const auto legacyBefore = filesIn(legacyDir());

    migrate();
    EXPECT_EQ(filesIn(newDir()),
        (QMap<QString, QByteArray> {
            {QStringLiteral("korvane.sqlite"), "db"},
            {QStringLiteral("korvane.sqlite-wal"), "wal"},
            {QStringLiteral("korvane.sqlite-shm"), "shm"},
            {QStringLiteral("backups/one.bak"), "1"},
            {QStringLiteral("backups/two.bak"), "2"},
        }));
    EXPECT_EQ(filesIn(legacyDir()), legacyBefore);

    // The next start finds its own database and copies nothing.
    write(legacyDir() + QStringLiteral("/dravelo.sqlite"), "changed since");
    migrate();
    EXPECT_EQ(filesIn(newDir()).value(QStringLiteral("korvane.sqlite")), "db");
}

TEST_F(LegacyDataCopyTest, AnInterruptedCopyIsDoneAgainFromTheStartAtTheNextStart)
{
    write(legacyDir() + QStringLiteral("/dravelo.sqlite"), "db");
    write(legacyDir() + QStringLiteral("/backups/one.bak"), "1");
    // A file where the backups folder must go makes the copy fail after the database.
    write(newDir() + QStringLiteral("/backups"), "in the way");
    // Caught by hand instead of with EXPECT_THROW, because the message is checked as well.
    try {
        migrate();
        ADD_FAILURE() << "the copy went through a file in the way";
    } catch (const DatabaseError &failure) {
        // Shown under the start screen's headline, so it reads in Vietnamese and names the folder.
        EXPECT_EQ(failure.message(),
            QStringLiteral("Không tạo được thư mục ") + newDir() + QStringLiteral("/backups"));
    }
    // A database left here would make the next start take the copy for finished, and one.bak would
    // never arrive.
    EXPECT_FALSE(QFileInfo::exists(newDir() + QStringLiteral("/korvane.sqlite")));

    // Meanwhile the former program checkpointed: its log is gone, so ours must go too.
    QFile::remove(newDir() + QStringLiteral("/backups"));
    // The legacy folder has no log in this test, so this one belongs to no database being copied.
    // Left beside the new file it would be a log from a different state, and the expected map
    // below leaves it out.
    write(newDir() + QStringLiteral("/korvane.sqlite-wal"), "stale log");
    write(legacyDir() + QStringLiteral("/dravelo.sqlite"), "db, later");
    migrate();
    EXPECT_EQ(filesIn(newDir()),
        (QMap<QString, QByteArray> {
            {QStringLiteral("korvane.sqlite"), "db, later"},
            {QStringLiteral("backups/one.bak"), "1"},
        }));
}

TEST_F(LegacyDataCopyTest, RowsStillInTheLegacyLogReachTheOpenedDatabase)
{
    QDir().mkpath(legacyDir());
    // Stays open during the copy: closing the last connection would normally checkpoint the log
    // into the database and delete it.
    SqliteConnection legacy(legacyDir() + QStringLiteral("/dravelo.sqlite"));
    legacy.open();
    legacy.run(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Zero turns automatic checkpoints off, so the row below stays in the log.
    legacy.run(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    legacy.run(QStringLiteral("CREATE TABLE t (v TEXT)"));
    legacy.run(QStringLiteral("INSERT INTO t (v) VALUES (?1)"), {QStringLiteral("chỉ trong log")});
    // Makes sure that there is a log to copy; otherwise the test would pass without proving
    // anything.
    ASSERT_TRUE(QFileInfo(legacyDir() + QStringLiteral("/dravelo.sqlite-wal")).size() > 0);

    // Opening in the application folder copies from the folder beside it.
    ASSERT_NE(AppDatabase::openInFolder(newDir()), nullptr);
    // Reads through a connection of its own; the database opened just above was a temporary and is
    // already gone.
    SqliteConnection copy(newDir() + QStringLiteral("/korvane.sqlite"));
    copy.open();
    SqlResult rows;
    copy.run(QStringLiteral("SELECT v FROM t"), {}, &rows);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(std::get<QString>(rows.rows.at(0).at(0)), QStringLiteral("chỉ trong log"));
}

TEST(LegacyFolder, IsTheDraveloFolderBesideTheApplicationFolder)
{
    // Only the last part of the path changes, so the legacy folder is looked for under the same
    // parent.
    EXPECT_EQ(AppDatabase::legacyFolderFor(QStringLiteral("/home/a/.local/share/Korvane")),
        QStringLiteral("/home/a/.local/share/Dravelo"));
}

} // namespace
