/*
 * Checks the file modes that AppDatabase::openInFolder leaves on the data folder and its contents:
 * 0700 for folders, 0600 for files. Each test works below a fresh temporary root; one lets the
 * folder be created, the other prepares it with looser modes first.
 */
#include "data/db/app_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The permission bits of `path` as the system reports them.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one
    // fails the comparison too.
    return info.st_mode & 07777;
}

void writeFile(const QString &path, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // An explicit chmod sets exactly `mode`, whereas the mode given at creation is cut by the
    // umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    // Only the path: the folder itself does not exist until a test or openInFolder creates it.
    QString folder() const { return QDir(root.path()).filePath(QStringLiteral("Korvane")); }
    QString inFolder(const QString &name) const { return QDir(folder()).filePath(name); }

    QTemporaryDir root;
};

} // namespace

TEST_F(DataFolderTest, ANewShopIsReadableByItsOwnerAlone)
{
    {
        // The log and shared-memory files are checked inside this scope because SQLite normally
        // removes them when the last connection closes.
        auto db = AppDatabase::openInFolder(folder());
        db->customStatement(QStringLiteral("CREATE TABLE scratch (x)"));
        db->customStatement(QStringLiteral("INSERT INTO scratch VALUES (1)"));
        EXPECT_EQ(modeOf(inFolder(QStringLiteral("korvane.sqlite-wal"))), mode_t(0600));
        EXPECT_EQ(modeOf(inFolder(QStringLiteral("korvane.sqlite-shm"))), mode_t(0600));
    }
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    EXPECT_EQ(modeOf(inFolder(QStringLiteral("korvane.sqlite"))), mode_t(0600));
}

TEST_F(DataFolderTest, LooserModesLeftByAnOlderVersionAreTightenedAtStartUp)
{
    // Creates the data folder along with the backups folder in it.
    ASSERT_TRUE(QDir().mkpath(inFolder(QStringLiteral("backups"))));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(inFolder(QStringLiteral("backups"))).constData(), 0775), 0);
    writeFile(inFolder(QStringLiteral("backups/truoc-khoi-phuc.korvane")), 0644);
    writeFile(inFolder(QStringLiteral("device.json")), 0666);

    auto db = AppDatabase::openInFolder(folder());
    // No statement runs in this test, so the open is asked for explicitly before the database file
    // is checked.
    db->ensureOpen();

    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    EXPECT_EQ(modeOf(inFolder(QStringLiteral("backups"))), mode_t(0700));
    EXPECT_EQ(modeOf(inFolder(QStringLiteral("backups/truoc-khoi-phuc.korvane"))), mode_t(0600));
    EXPECT_EQ(modeOf(inFolder(QStringLiteral("device.json"))), mode_t(0600));
    EXPECT_EQ(modeOf(inFolder(QStringLiteral("korvane.sqlite"))), mode_t(0600));
}
