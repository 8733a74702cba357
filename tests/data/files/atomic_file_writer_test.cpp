// What the one writer leaves in a folder and what it promises: the temporary file of a writer
// killed before its rename is known later as the program's and removed by a later write once
// nothing has touched it for an hour; a file in place is written whatever its folder's sync
// says; a kept mode is the old file's whole.

#include "data/backup/backup_destination.h"
#include "data/backup/backup_file.h"
#include "data/files/atomic_file_writer.h"
#include "domain/app_exception.h"
#include "support/file_bytes.h"
#include "support/logged_warnings.h"
#include "support/wait_for.h"
#include "support/without_file_rights.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString vn(const char *text)
{
    return QString::fromUtf8(text);
}

const char *const kKilledFolder = "KORVANE_KILLED_WRITER_FOLDER";

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Makes the entry itself (a link, not what it points at) last written `seconds` ago.
void age(const QString &path, qint64 seconds)
{
    const timespec then {::time(nullptr) - seconds, 0};
    const timespec times[2] {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// The writer the test below kills between its temporary file and its rename; runs only there.
TEST(KilledWriterChild, WritesAndWaitsToBeKilled)
{
    const QString folder = qEnvironmentVariable(kKilledFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AtomicFileWriter.ALaterWriteRemovesWhatAKilledWriterLeftOnceItIsAnHourQuiet";
    AtomicFileWriter file(QDir(folder).filePath(vn("bao_cao.xlsx")));
    file.write(QByteArray(1 << 20, 'x'));
    file.sync();
    std::printf("written\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

TEST(AtomicFileWriter, ALaterWriteRemovesWhatAKilledWriterLeftOnceItIsAnHourQuiet)
{
    QTemporaryDir root;
    const QDir folder(root.filePath(vn("usb")));
    ASSERT_TRUE(folder.mkpath(vn(".")));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kKilledFolder), folder.path());
    child.setProcessEnvironment(env);
    child.start(QFile::symLinkTarget(vn("/proc/self/exe")), {vn("--gtest_filter=KilledWriterChild.*")});
    QByteArray said;
    ASSERT_TRUE(waitFor([&] {
        said += child.readAllStandardOutput();
        return said.contains("written\n") || child.state() == QProcess::NotRunning;
    }, 60'000));
    ASSERT_TRUE(said.contains("written\n")) << said.toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60'000));

    // Hidden beside the target it was to become, named as the program's.
    const QStringList left = entriesOf(folder.path());
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    EXPECT_TRUE(QRegularExpression(vn("^\\.bao_cao\\.xlsx\\.korvane-[A-Za-z0-9]{6}\\.tmp$")).match(left.first()).hasMatch())
        << left.first().toStdString();
    const QString killed = folder.filePath(left.first());
    age(killed, 2 * 3600);

    // What a later write must leave: another writer's file still being written, a link and a
    // folder under the program's names, a person's file under the name earlier writers used,
    // and the automatic backup's own temporary file (that one's to remove).
    QTemporaryDir elsewhere;
    const QString pointedAt = elsewhere.filePath(vn("so_lieu.csv"));
    put(pointedAt, "a person's data");
    const QString fresh = folder.filePath(vn(".dang_ghi.pdf.korvane-Ab12Cd.tmp"));
    put(fresh, "being written");
    const QString link = folder.filePath(vn(".lien_ket.csv.korvane-Zz99Yy.tmp"));
    ASSERT_TRUE(QFile::link(pointedAt, link));
    const QString subfolder = folder.filePath(vn(".thu_muc.korvane-Qq11Ww.tmp"));
    ASSERT_TRUE(folder.mkpath(subfolder));
    const QString persons = folder.filePath(vn("bao_cao.xlsx.4IQ51Z"));
    put(persons, "a person's file");
    const QString automatic = folder.filePath(vn("korvane_auto_20250105_090307.korvane.tmp"));
    put(automatic, "an automatic backup cut short");
    for (const QString &old : {link, subfolder, persons, automatic})
        age(old, 2 * 3600);
    age(pointedAt, 2 * 3600);

    writeFileAtomically(folder.filePath(vn("so_lieu_moi.csv")), "a;b");
    EXPECT_FALSE(QFileInfo::exists(killed));
    QStringList expected {QFileInfo(fresh).fileName(), QFileInfo(link).fileName(),
        QFileInfo(subfolder).fileName(), QFileInfo(persons).fileName(), QFileInfo(automatic).fileName(),
        vn("so_lieu_moi.csv")};
    expected.sort();
    EXPECT_EQ(entriesOf(folder.path()), expected);
    EXPECT_EQ(contentOf(pointedAt), QByteArray("a person's data"));
    EXPECT_EQ(contentOf(folder.filePath(vn("so_lieu_moi.csv"))), QByteArray("a;b"));
}

// A folder that may be written but not read takes the rename and refuses the sync of its names
// after it: the file is there, whole, and the writer says it may not survive a power cut instead
// of saying it was not written. Root is kept to the modes on this thread for it.
TEST(AtomicFileWriter, AFolderRefusingItsSyncAfterTheRenameLeavesTheFileWrittenAndSaysSo)
{
    QTemporaryDir root;
    const QString folder = root.filePath(vn("chi_ghi"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString report = QDir(folder).filePath(vn("bao_cao.xlsx"));
    put(report, "old report");
    const QString made = root.filePath(vn("made.korvane"));
    put(made, "a backup");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0300), 0);
    const auto readable = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0700); });
    const WithoutFileRights lowered;
    const int probe = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (probe >= 0) {
        ::close(probe);
        GTEST_SKIP() << "this thread reads a folder of mode 0300 (its rights could not be lowered)";
    }

    const QString saved = QDir(folder).filePath(vn("sao_luu.korvane"));
    const QString automatic = vn("korvane_auto_20250105_090307.korvane");
    PlacedFile export_;
    PlacedFile backup;
    const QString logged = warningsDuring([&] {
        EXPECT_NO_THROW(export_ = writeFileAtomically(report, "new report"));
        EXPECT_NO_THROW(backup = BackupContent::borrowed(made)->copyTo(saved));
        QBuffer content;
        content.setData("an automatic backup");
        ASSERT_TRUE(content.open(QIODevice::ReadOnly));
        // Not thrown, the automatic backup is not tried again under its name.
        EXPECT_NO_THROW(FolderDestination(folder).put(automatic, content));
    });
    EXPECT_EQ(export_.warning, AtomicFileWriter::unconfirmedText(report));
    EXPECT_EQ(export_.warning,
        vn("Đã lưu tệp ") + report + vn(", nhưng ổ đĩa chưa xác nhận đã ghi xong: tệp có thể mất nếu mất điện."));
    EXPECT_EQ(backup.warning, AtomicFileWriter::unconfirmedText(saved));
    EXPECT_EQ(contentOf(report), QByteArray("new report"));
    EXPECT_EQ(contentOf(saved), QByteArray("a backup"));
    EXPECT_EQ(contentOf(QDir(folder).filePath(automatic)), QByteArray("an automatic backup"));
    for (const QString &file : {report, saved, QDir(folder).filePath(automatic)})
        EXPECT_TRUE(logged.contains(file)) << "not logged: " << file.toStdString() << "\n" << logged.toStdString();
}

// A never-replacing write finds its temporary name taken: a regular file there may be another
// writer's still being written, anything else is no file of a writer. Either stays as it was,
// and the write is refused saying which.
TEST(AtomicFileWriter, ANeverReplacingWriteLeavesWhatStandsUnderItsTemporaryName)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(vn("korvane_auto_20250105_090307.korvane"));
    const QString tmp = target + vn(".tmp");
    const QString failure = vn("Không ghi được tệp sao lưu");
    const struct
    {
        const char *what;
        bool regular;
        QString refusal;
    } cases[] {
        {"another writer's file", true,
            failure + u' ' + target + vn(": một lần ghi khác đang dùng tệp \"korvane_auto_20250105_090307.korvane.tmp\".")},
        {"a folder", false,
            failure + u' ' + target + vn(": \"korvane_auto_20250105_090307.korvane.tmp\" không phải tệp thường.")},
    };
    for (const auto &c : cases) {
        if (c.regular)
            put(tmp, "being written");
        else
            ASSERT_TRUE(QDir().mkpath(tmp));
        QString refusal;
        try {
            AtomicFileWriter file(target, AtomicFileWriter::Access::ownerOnly, failure,
                AtomicFileWriter::Target::neverReplaced);
        } catch (const AppException &e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, c.refusal) << c.what;
        EXPECT_EQ(c.regular ? contentOf(tmp) : QByteArray(), c.regular ? QByteArray("being written") : QByteArray())
            << c.what;
        EXPECT_TRUE(c.regular ? QFileInfo(tmp).isFile() : QFileInfo(tmp).isDir()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
        QFile::remove(tmp);
        QDir().rmdir(tmp);
    }
}

TEST(AtomicFileWriter, AKeptModeIsTheOldFilesWholeAndANewFileTakesTheUsualOne)
{
    QTemporaryDir folder;
    const mode_t previousMask = ::umask(022);
    const auto restoreMask = qScopeGuard([&] { ::umask(previousMask); });
    for (const mode_t mode : {mode_t(0666), mode_t(0664), mode_t(0644), mode_t(0640), mode_t(0600), mode_t(0604)}) {
        const QString path = folder.filePath(QString::number(mode, 8) + vn(".csv"));
        put(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        writeFileAtomically(path, "new");
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(contentOf(path), QByteArray("new"));
    }
    const QString fresh = folder.filePath(vn("moi.csv"));
    writeFileAtomically(fresh, "new");
    EXPECT_EQ(modeOf(fresh), mode_t(0644));
    writeFileAtomically(fresh, "private", AtomicFileWriter::Access::ownerOnly);
    EXPECT_EQ(modeOf(fresh), mode_t(0600));
}
