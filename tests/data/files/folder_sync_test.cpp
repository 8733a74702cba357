// A name is only as lasting as the folder that holds it: after every rename that places a
// file, the writer syncs that folder before anything else is placed. Seen in the system calls
// themselves (strace), as a file system that drops unsynced names would punish their absence.

#include "data/backup/backup_destination.h"
#include "data/backup/safety_copy_writer.h"
#include "data/files/atomic_file_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads the text as UTF-8, so names and patterns do not depend on the locale of the machine
// running the test.
QString vn(const char *text)
{
    return QString::fromUtf8(text);
}

// Carries the work folder from the parent test to the copy of this program run under strace. It is
// unset in an ordinary run, which is how the traced test knows to skip itself.
const char *const kTraceFolder = "KORVANE_FOLDER_SYNC_TRACE";

} // namespace

// The writes the trace below watches; runs only inside that trace.
TEST(FolderSyncTrace, WritesEveryKindOfFile)
{
    const QString folder = qEnvironmentVariable(kTraceFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by FolderSync.EveryRenameIsFollowedByASyncOfItsFolder";
    const QDir root(folder);
    // The parent only names the work folder; mkpath creates it here together with the first
    // subfolder.
    ASSERT_TRUE(root.mkpath(vn("settings")) && root.mkpath(vn("usb")) && root.mkpath(vn("support")));
    // The three writes must stay in this order and on these names, as the parent compares the
    // renames it sees with a fixed list.
    writeFileAtomically(root.filePath(vn("settings/device_settings.json")), "{}",
        AtomicFileWriter::Access::ownerOnly);
    QBuffer backup;
    backup.setData("a backup");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    FolderDestination(root.filePath(vn("usb"))).put(vn("korvane_auto_20250105_090307.korvane"), backup);
    writeSafetyCopy(root.filePath(vn("support")), vn("korvane_20250105_0903.korvane"), "a safety copy");
}

// Runs this same executable under strace, then replays the log line by line: a rename leaves its
// folder waiting, and only a successful sync of that folder frees the way for the next rename.
TEST(FolderSync, EveryRenameIsFollowedByASyncOfItsFolder)
{
    const QString strace = QStandardPaths::findExecutable(vn("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (the setup script installs it)";
    QTemporaryDir folder;
    const QString log = folder.filePath(vn("trace.log"));
    const QString work = folder.filePath(vn("files"));
    QProcess traced;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kTraceFolder), work);
    traced.setProcessEnvironment(env);
    // -f follows threads and child processes too, and -y prints the path behind each descriptor,
    // without which an fsync line would show only a number.
    traced.start(strace,
        {vn("-f"), vn("-y"), vn("-e"), vn("trace=rename,renameat,renameat2,fsync,fdatasync"),
            vn("-o"), log, QFile::symLinkTarget(vn("/proc/self/exe")),
            vn("--gtest_filter=FolderSyncTrace.*")});
    ASSERT_TRUE(traced.waitForFinished(120'000));
    // A failure that left no log is strace's own and skips the test; one with a log falls through
    // to the assertion below.
    if (traced.exitCode() != 0 && !QFile::exists(log))
        GTEST_SKIP() << "strace cannot trace here: " << traced.readAllStandardError().toStdString();
    ASSERT_EQ(traced.exitCode(), 0) << traced.readAllStandardOutput().toStdString();

    QFile trace(log);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(trace.readAll()).split(u'\n');
    // Captures the new name, the second quoted one. Requiring "= 0" keeps failed renames out.
    static const QRegularExpression renamed(
        vn(R"re(rename(?:at2?)?\((?:AT_FDCWD(?:<[^>]*>)?, )?"[^"]*", (?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]*)".*\) = 0)re"));
    static const QRegularExpression synced(vn(R"re(\bf(?:data)?sync\(\d+<([^>]*)>\) = 0)re"));
    QStringList placed; // the folders whose names are waiting for their sync
    QStringList order;
    for (const QString &line : lines) {
        const QRegularExpressionMatch rename = renamed.match(line);
        // Renames outside the work folder are no concern of this test.
        if (rename.hasMatch() && rename.captured(1).startsWith(work)) {
            EXPECT_TRUE(placed.isEmpty()) << "renamed before the folder of the last rename was synced: "
                                          << line.toStdString();
            placed = {QFileInfo(rename.captured(1)).absolutePath()};
            order << QFileInfo(rename.captured(1)).fileName();
            continue;
        }
        const QRegularExpressionMatch sync = synced.match(line);
        // A sync of the temporary file shows the file's path, not the folder's, so it does not
        // count. After a rename to files/usb/x, only a sync of files/usb clears the wait.
        if (sync.hasMatch() && placed.contains(sync.captured(1)))
            placed.clear();
    }
    EXPECT_TRUE(placed.isEmpty()) << "the last rename's folder was never synced";
    // Without this list, a log holding no renames at all would pass. The last name shows the
    // prefix writeSafetyCopy puts before the name it is given.
    EXPECT_EQ(order,
        (QStringList {vn("device_settings.json"), vn("korvane_auto_20250105_090307.korvane"),
            vn("truoc_khoi_phuc_korvane_20250105_0903.korvane")}));
}
