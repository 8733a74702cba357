/*
 * Runs the safety copy writer against temporary folders and checks what it leaves on disk in the
 * "backups" subfolder. Copies get the prefix "truoc_khoi_phuc_", a name already taken gets a
 * number, and the five newest copies stay. Two overloads are driven: one takes a name and raw
 * bytes and stores even "x", the other takes a BackupFile and refuses content that does not read
 * back whole. Each test makes its own folder, so no state passes between tests, and failures are
 * expected as AppException with Vietnamese text.
 */
#include "data/backup/safety_copy_writer.h"

#include "data/backup/backup_file.h"

#include "domain/app_exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sorted by name so that a whole listing can be compared at once. Subfolders are left out, and a
// folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A file that cannot be opened reads as empty, so the checks compare with text that is not empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SafetyCopyWriter, KeepsTheFiveNewestAndLeavesOtherFilesAlone)
{
    QTemporaryDir support;
    const QString backups = support.filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(backups));
    // It lacks the copies' prefix and sorts before them, so a cleanup that counted every file by
    // name would delete it first.
    QFile other(backups + QStringLiteral("/korvane_2026-01-01.korvane"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    // The day is padded to two digits so that name order is date order. Seven copies are written,
    // so 01 and 02 go and 03 to 07 stay.
    for (int day = 1; day <= 7; ++day) {
        const QString name = QStringLiteral("korvane_2026-12-%1.korvane").arg(day, 2, 10, QLatin1Char('0'));
        writeSafetyCopy(support.path(), name, QByteArray::number(day));
    }
    EXPECT_EQ(filesIn(backups),
              (QStringList{QStringLiteral("korvane_2026-01-01.korvane"),
                           QStringLiteral("truoc_khoi_phuc_korvane_2026-12-03.korvane"),
                           QStringLiteral("truoc_khoi_phuc_korvane_2026-12-04.korvane"),
                           QStringLiteral("truoc_khoi_phuc_korvane_2026-12-05.korvane"),
                           QStringLiteral("truoc_khoi_phuc_korvane_2026-12-06.korvane"),
                           QStringLiteral("truoc_khoi_phuc_korvane_2026-12-07.korvane")}));
    EXPECT_EQ(contentOf(backups + QStringLiteral("/truoc_khoi_phuc_korvane_2026-12-07.korvane")), "7");

    // The same name again never replaces that copy: the new one is numbered, and the oldest
    // copy makes room for it.
    const QString again = writeSafetyCopy(support.path(), QStringLiteral("korvane_2026-12-07.korvane"), "again").path;
    EXPECT_EQ(again, backups + QStringLiteral("/truoc_khoi_phuc_korvane_2026-12-07_1.korvane"));
    EXPECT_EQ(contentOf(backups + QStringLiteral("/truoc_khoi_phuc_korvane_2026-12-07.korvane")), "7");
    EXPECT_EQ(contentOf(again), "again");
    // With 03 to 07 kept, "07_1" is the sixth copy, so 03 goes.
    EXPECT_FALSE(QFile::exists(backups + QStringLiteral("/truoc_khoi_phuc_korvane_2026-12-03.korvane")));
}

TEST(SafetyCopyWriter, ManyRestoresInOneMinuteKeepTheLatestFive)
{
    QTemporaryDir support;
    const QString backups = support.filePath(QStringLiteral("backups"));
    writeSafetyCopy(support.path(), QStringLiteral("korvane_backup_20261214_0929.korvane"), "older");
    // Twelve writes under one name: i = 0 takes the bare name and i = n takes "_n". Writing "_4"
    // pushes out the 0929 copy and "_5" the bare name, yet the next must be "_6": reusing the
    // freed name would make the newest copy look the oldest.
    for (int i = 0; i <= 11; ++i)
        writeSafetyCopy(support.path(), QStringLiteral("korvane_backup_20261214_0930.korvane"),
                        QByteArray::number(i));
    // Numbered copies sort by their number, so "_10" is newer than "_9".
    EXPECT_EQ(filesIn(backups).join(QLatin1Char(' ')).toStdString(),
              (QStringList {QStringLiteral("truoc_khoi_phuc_korvane_backup_20261214_0930_10.korvane"),
                            QStringLiteral("truoc_khoi_phuc_korvane_backup_20261214_0930_11.korvane"),
                            QStringLiteral("truoc_khoi_phuc_korvane_backup_20261214_0930_7.korvane"),
                            QStringLiteral("truoc_khoi_phuc_korvane_backup_20261214_0930_8.korvane"),
                            QStringLiteral("truoc_khoi_phuc_korvane_backup_20261214_0930_9.korvane")})
                  .join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(contentOf(backups + QStringLiteral("/truoc_khoi_phuc_korvane_backup_20261214_0930_11.korvane")), "11");
    // Only the read bits of group and others are tested; both must be off.
    EXPECT_EQ(QFile(backups + QStringLiteral("/truoc_khoi_phuc_korvane_backup_20261214_0930_11.korvane")).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST(SafetyCopyWriter, ANameWithFoldersStaysInsideTheBackupsFolder)
{
    QTemporaryDir support;
    // Taken as a path from the backups folder, this name would land above the support folder; only
    // its last part may be used.
    writeSafetyCopy(support.path(), QStringLiteral("../../escape.korvane"), "x");
    EXPECT_EQ(filesIn(support.filePath(QStringLiteral("backups"))),
              QStringList{QStringLiteral("truoc_khoi_phuc_escape.korvane")});
    // The listing skips the backups folder itself, so empty means that no file landed beside it.
    EXPECT_EQ(filesIn(support.path()), QStringList());
}

TEST(SafetyCopyWriter, AFolderThatCannotBeMadeIsAVietnameseErrorNamingIt)
{
    QTemporaryDir support;
    QFile blocker(support.filePath(QStringLiteral("backups")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    try {
        writeSafetyCopy(support.path(), QStringLiteral("a.korvane"), "x");
        FAIL() << "no error";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Không tạo được thư mục ")));
        EXPECT_TRUE(e.message().contains(support.filePath(QStringLiteral("backups"))));
    }
}

TEST(SafetyCopyWriter, ACopyThatDoesNotReadBackAsABackupIsRemovedAndRefused)
{
    QTemporaryDir support;
    const QString made = support.filePath(QStringLiteral("made.korvane"));
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool encrypted;
    };
    // The lengths are given because the envelope's bytes include zeros, where a plain C string
    // would end.
    const QList<Case> cases {
        {"nothing", {}, false},
        {"a plain file cut short", QByteArray("PK\x03\x04", 4) + QByteArray(100, 'z'), false},
        {"an envelope cut short", QByteArray("DRAVELO\x02\x00\x00\x00\x10", 12) + "{}", true},
    };
    for (const Case &c : cases) {
        // Opening for writing empties the file, so nothing of the previous case remains.
        QFile file(made);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        BackupFile backup;
        backup.encrypted = c.encrypted;
        backup.fileName = QStringLiteral("korvane_backup_20261214_0930.korvane");
        backup.content = BackupContent::borrowed(made);
        // Stays empty when nothing is thrown, so the check below fails with the case's name and
        // the loop goes on.
        QString refusal;
        try {
            writeSafetyCopy(support.path(), backup);
        } catch (const AppException &e) {
            refusal = e.message();
        }
        EXPECT_TRUE(refusal.contains(QStringLiteral("đọc lại không trọn vẹn")))
            << c.what << ": " << refusal.toStdString();
        EXPECT_TRUE(filesIn(support.filePath(QStringLiteral("backups"))).isEmpty()) << c.what;
    }
}
