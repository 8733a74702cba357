/*
 * Checks how automatic backups are named, which of them are deleted with time, and how
 * `FolderDestination` stores them in a folder. The names carry the whole scheme: `autoBackupName`
 * writes the time into a name, `parseAutoBackupName` reads it back, and listing, deletion and
 * removal act only on names that parse. A write goes to a `.tmp` file beside the target and is
 * then renamed, so tests break it at each stage, block it with folders, links or leftovers, and
 * look at what remains. Failures of the folder arrive as `DestinationException`, misuse of names
 * as `std::invalid_argument`.
 */
#include "data/backup/backup_destination.h"
#include "domain/write_failure.h"
#include "support/file_size_limit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString vn(const char *text) { return QString::fromUtf8(text); }

// Builds a local time, since no time zone is given.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An empty result means that nothing was thrown. Exceptions of another type pass through and fail
// the test, so the kind of error is checked along with its text.
template<class F> QString destinationError(F &&call)
{
    try {
        call();
    } catch (const DestinationException &e) {
        return e.message();
    }
    return {};
}

// Counterpart of `destinationError` for names the destination refuses to handle. The text of
// `what()` is decoded as UTF-8 because the messages are Vietnamese.
template<class F> QString argumentError(F &&call)
{
    try {
        call();
    } catch (const std::invalid_argument &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Root is not held back by permission bits, so tests that rely on them have to ask first.
bool runningAsRoot() { return ::geteuid() == 0; }

// `put` reads from an open device at its current position, which for a freshly opened buffer is 0.
void putBytes(BackupDestination &destination, const QString &name, const QByteArray &bytes)
{
    QBuffer content;
    content.setData(bytes);
    content.open(QIODevice::ReadOnly);
    destination.put(name, content);
}

QByteArray contentOf(BackupDestination &destination, const QString &name)
{
    return destination.read(name)->readAll();
}

} // namespace

TEST(AutoBackupNames, WrittenFormPadsEveryFieldAndAddsOnlyARealSuffix)
{
    // Month, day, hour, minute and second all have one digit here, so each needs its leading zero:
    // 20250105_090307. A suffix of 0 gives the plain name, and the parser drops a suffix such as
    // 17.
    const QDateTime t = at(2025, 1, 5, 9, 3, 7);
    EXPECT_EQ(autoBackupName(t), vn("korvane_auto_20250105_090307.korvane"));
    EXPECT_EQ(autoBackupName(t, 2), vn("korvane_auto_20250105_090307_2.korvane"));
    EXPECT_EQ(autoBackupName(t, 0), autoBackupName(t));
    EXPECT_EQ(parseAutoBackupName(autoBackupName(t, 17)), t);
}

TEST(AutoBackupNames, RecognisedFormAndCalendarRollOver)
{
    struct Case
    {
        const char *name;
        std::optional<QDateTime> time;
    };
    // Prefix and extension may each be the `dravelo` or the `korvane` one, in any mix, but case
    // matters. A clock field may overflow as long as the day stays the same: 10:61:00 is read as
    // 11:01:00, while 23:59:60 and 24:00:00 would land on the next day and are refused. Day and
    // month must be real, so 29 February passes in 2024.
    const Case cases[] = {
        {"dravelo_auto_20240101_000000.dravelo", at(2024, 1, 1)},
        {"korvane_auto_20240101_000000.dravelo", at(2024, 1, 1)},
        {"dravelo_auto_20240101_000000.korvane", at(2024, 1, 1)},
        {"korvane_auto_20250105_090307_3.korvane", at(2025, 1, 5, 9, 3, 7)},
        {"korvane_auto_20250105_106100.korvane", at(2025, 1, 5, 11, 1, 0)},
        {"Korvane_auto_20240101_000000.korvane", std::nullopt},
        {"korvane_auto_20240101_000000.korvane.tmp", std::nullopt},
        {"korvane_auto_20240101_000000.KORVANE", std::nullopt},
        {"xkorvane_auto_20240101_000000.korvane", std::nullopt},
        {"korvane_auto_2024011_000000.korvane", std::nullopt},
        {".korvane_probe", std::nullopt},
        {"korvane_auto_20250230_120000.korvane", std::nullopt}, // 30 February
        {"korvane_auto_20251301_120000.korvane", std::nullopt}, // month 13
        {"korvane_auto_20250100_120000.korvane", std::nullopt}, // day 0
        {"korvane_auto_20250105_235960.korvane", std::nullopt}, // rolls into 6 January
        {"korvane_auto_20250105_240000.korvane", std::nullopt},
        {"korvane_auto_00000101_000000.korvane", std::nullopt},
        {"korvane_auto_20240229_120000.korvane", at(2024, 2, 29, 12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseAutoBackupName(vn(c.name)), c.time);
        // Both functions must agree on every name, as either may decide whether a file is touched.
        EXPECT_EQ(isAutoBackupName(vn(c.name)), c.time.has_value());
    }
}

// ---- Retention

namespace {

// Names are made without a suffix, so the given times must differ for the names to be unique.
QList<RemoteBackup> backupsAt(const QList<QDateTime> &times)
{
    QList<RemoteBackup> out;
    for (const QDateTime &t : times)
        out.append({autoBackupName(t), t});
    return out;
}

} // namespace

TEST(AutoBackupRetention, OneADayKeepsTheLastSevenDays)
{
    QList<QDateTime> times;
    for (int day = 1; day <= 10; ++day)
        times.append(at(2025, 3, day, 12));
    // At 18:00 on the 10th, the backups of the 4th to the 10th stay. Those of the 3rd, 2nd and 1st
    // go, listed newest first.
    const QStringList doomed = backupsToDelete(backupsAt(times), at(2025, 3, 10, 18));
    EXPECT_EQ(doomed, (QStringList {autoBackupName(times[2]), autoBackupName(times[1]),
                          autoBackupName(times[0])}));
}

TEST(AutoBackupRetention, ManyTodayKeepsTheThreeNewestAndYesterday)
{
    const QList<QDateTime> times {at(2025, 3, 9, 20), at(2025, 3, 10, 8), at(2025, 3, 10, 9),
        at(2025, 3, 10, 10), at(2025, 3, 10, 11), at(2025, 3, 10, 12)};
    // Of today's five, 12:00, 11:00 and 10:00 stay as the three newest; 09:00 and 08:00 go.
    // Yesterday's 20:00 stays although it is older than both, as the only one of its day.
    const QStringList doomed = backupsToDelete(backupsAt(times), at(2025, 3, 10, 13));
    EXPECT_EQ(doomed, (QStringList {autoBackupName(times[2]), autoBackupName(times[1])}));
}

TEST(AutoBackupRetention, ClockSetBackDeletesNothing)
{
    QList<QDateTime> times;
    for (int day = 1; day <= 12; ++day)
        times.append(at(2025, 3, day, 12));
    // The newest backup, 12 March 12:00, lies 49 hours after this `now`, so the clock is not
    // believed and nothing goes. In the last check below the gap is 23 hours.
    EXPECT_TRUE(backupsToDelete(backupsAt(times), at(2025, 3, 10, 11)).isEmpty());
    EXPECT_TRUE(backupsToDelete({}, at(2025, 3, 10)).isEmpty());
    // Within a day of the newest the rule still applies.
    EXPECT_FALSE(backupsToDelete(backupsAt(times), at(2025, 3, 11, 13)).isEmpty());
}

TEST(AutoBackupRetention, RandomSetsKeepTheNewestAndNeverLeakForeignNames)
{
    // The fixed seed makes every run draw the same sets, so a failure can be repeated.
    QRandomGenerator random(20251214);
    for (int round = 0; round < 500; ++round) {
        // `now` falls within three days either side of the date that backup times are counted back
        // from, so some rounds have a clock set back by more than a day.
        const QDateTime now = at(2025, 6, 15, 12).addSecs(random.bounded(-86400 * 3, 86400 * 3));
        QList<RemoteBackup> backups;
        QSet<QString> seen;
        const int wanted = random.bounded(0, 40);
        for (int i = 0; i < wanted; ++i) {
            const QDateTime t = at(2025, 6, 15, 12).addSecs(-qint64(random.bounded(0, 86400 * 20)));
            const QString name = autoBackupName(t, int(random.bounded(0, 3)));
            // A folder cannot hold one name twice, so repeats are skipped. Equal times with
            // different suffixes remain possible.
            if (!seen.contains(name)) {
                seen.insert(name);
                backups.append({name, t});
            }
        }
        // Marks where the automatic names end, so that `mine` can leave out the two foreign
        // entries appended next.
        const qsizetype count = backups.size();
        // Foreign entries carry the time `now`. If they were counted, they could take places among
        // the three newest and push real backups out, which the check on `mine` would show.
        backups.append({vn("notes.txt"), now});
        backups.append({vn("korvane_auto_20250230_120000.korvane"), now});
        const QStringList doomed = backupsToDelete(backups, now);
        QList<RemoteBackup> mine = backups.mid(0, count);
        // Stable, so backups of the same second keep the order in which they were added.
        std::stable_sort(mine.begin(), mine.end(),
            [](const RemoteBackup &a, const RemoteBackup &b) { return a.time > b.time; });
        for (const QString &name : doomed)
            ASSERT_TRUE(isAutoBackupName(name)) << name.toStdString();
        for (qsizetype i = 0; i < qMin(qsizetype(3), mine.size()); ++i)
            ASSERT_FALSE(doomed.contains(mine[i].name)) << "one of the 3 newest deleted";
        QStringList survivors;
        for (const RemoteBackup &b : mine)
            survivors.append(b.name);
        for (const QString &name : doomed)
            survivors.removeOne(name);
        // The same one-day threshold as in the clock test: past it nothing may go. Otherwise at
        // most 10 remain, room for the three newest and one for each of seven days.
        if (!mine.isEmpty() && now < mine.first().time.addSecs(-86400))
            ASSERT_TRUE(doomed.isEmpty());
        else
            ASSERT_LE(survivors.size(), 10);
        // Newest first.
        QList<QDateTime> doomedTimes;
        // Every doomed name was asserted to be recognised above, so the parsed time has a value
        // here.
        for (const QString &name : doomed)
            doomedTimes.append(*parseAutoBackupName(name));
        // `std::greater` lets equal neighbours pass, which is needed for names that differ only in
        // their suffix.
        ASSERT_TRUE(std::is_sorted(doomedTimes.begin(), doomedTimes.end(), std::greater<>()));
    }
}

// ---- The folder

class FolderDestinationTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, deleted
    // with the fixture.
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }
    const QString name = vn("korvane_auto_20250105_090307.korvane");
};

TEST_F(FolderDestinationTest, CheckWritesAndRemovesTheProbe)
{
    FolderDestination destination(folder());
    destination.check();
    EXPECT_FALSE(QFile::exists(file(vn(".korvane_probe"))));
    // Hidden entries are included because the probe's name begins with a dot.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(FolderDestinationTest, MissingFolderMessages)
{
    const QString gone = file(vn("USB"));
    FolderDestination destination(gone);
    // Only the check adds the advice to plug the drive in again or choose another folder; `list`
    // and `put` give the bare sentence.
    EXPECT_EQ(destinationError([&] { destination.check(); }),
        vn("Không tìm thấy thư mục \"") + gone + vn("\". Hãy cắm lại ổ đĩa hoặc chọn thư mục khác."));
    EXPECT_EQ(destinationError([&] { destination.list(); }),
        vn("Không tìm thấy thư mục \"") + gone + vn("\"."));
    EXPECT_EQ(destinationError([&] { putBytes(destination, name, "x"); }),
        vn("Không tìm thấy thư mục \"") + gone + vn("\"."));
    // None of the three calls may create the missing folder, or a backup could land on the wrong
    // disk under the path of an unplugged drive.
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(FolderDestinationTest, ListSeesOnlyRegularAutomaticFilesDirectlyInTheFolder)
{
    writeFile(file(name), "a");
    writeFile(file(vn("dravelo_auto_20240101_000000.dravelo")), "b");
    writeFile(file(vn("korvane_auto_20250106_090307.korvane.tmp")), "c");
    writeFile(file(vn(".korvane_probe")), "\x01");
    writeFile(file(vn("notes.txt")), "d");
    // This folder, the link below and the file in `sub` all have valid automatic names, so only
    // their kind or place can keep them out of the list.
    QDir(folder()).mkdir(vn("korvane_auto_20250107_090307.korvane"));
    QDir(folder()).mkdir(vn("sub"));
    writeFile(file(vn("sub/korvane_auto_20250108_090307.korvane")), "e");
    QFile::link(file(name), file(vn("korvane_auto_20250109_090307.korvane")));

    QStringList names;
    for (const RemoteBackup &b : FolderDestination(folder()).list())
        names.append(b.name);
    // Sorted so that the test does not depend on the order in which the folder is read.
    names.sort();
    EXPECT_EQ(names, (QStringList {vn("dravelo_auto_20240101_000000.dravelo"), name}));
}

TEST_F(FolderDestinationTest, PutWritesReadsBackAndNeverReplaces)
{
    FolderDestination destination(folder());
    putBytes(destination, name, "first");
    EXPECT_EQ(contentOf(destination, name), QByteArray("first"));
    // An existing name is refused rather than overwritten: the first content stays and no
    // temporary file is left.
    EXPECT_EQ(destinationError([&] { putBytes(destination, name, "second"); }),
        vn("Tệp \"") + name + vn("\" đã tồn tại."));
    EXPECT_EQ(readFile(file(name)), QByteArray("first"));
    EXPECT_FALSE(QFile::exists(file(name + vn(".tmp"))));
    destination.remove(name);
    EXPECT_FALSE(QFile::exists(file(name)));
}

TEST_F(FolderDestinationTest, ForeignNamesAreRefusedBeforeTheDiskIsTouched)
{
    writeFile(file(vn("notes.txt")), "mine");
    FolderDestination destination(folder());
    // These refusals are `std::invalid_argument`, not `DestinationException`: a foreign name is
    // the caller's error, not the folder's.
    EXPECT_EQ(argumentError([&] { destination.remove(vn("notes.txt")); }),
        vn("Từ chối xóa tệp không phải của Korvane: notes.txt"));
    // With its `../` this name would lead out of the folder.
    EXPECT_EQ(argumentError([&] { putBytes(destination, vn("../x.korvane"), "x"); }),
        vn("Tên tệp không hợp lệ: ../x.korvane"));
    EXPECT_EQ(argumentError([&] { contentOf(destination, vn("notes.txt")); }),
        vn("Tên tệp không hợp lệ: notes.txt"));
    EXPECT_EQ(readFile(file(vn("notes.txt"))), QByteArray("mine"));
    // Even a missing folder is not looked at for a foreign name.
    EXPECT_FALSE(argumentError([&] { FolderDestination gone(file(vn("gone"))); putBytes(gone, vn("a"), "x"); }).isEmpty());
}

TEST_F(FolderDestinationTest, FileSystemErrorsNameTheFolderAndTheReason)
{
    FolderDestination destination(folder());
    // Only the start of the message is compared; the reason after the colon comes from the system
    // and may vary.
    EXPECT_TRUE(destinationError([&] { contentOf(destination, name); })
                    .startsWith(vn("Không đọc được tệp sao lưu (") + folder() + vn("): ")));
    EXPECT_TRUE(destinationError([&] { destination.remove(name); })
                    .startsWith(vn("Không xóa được tệp cũ (") + folder() + vn("): ")));
    // A folder in the way of the probe and of the temporary file: writes fail even for root.
    QDir(folder()).mkdir(vn(".korvane_probe"));
    QDir(folder()).mkdir(name + vn(".tmp"));
    const QString blockedCheck = destinationError([&] { destination.check(); });
    const QString blockedPut = destinationError([&] { putBytes(destination, name, "x"); });
    EXPECT_TRUE(blockedCheck.startsWith(vn("Không ghi được vào thư mục (") + folder() + vn("): ")))
        << blockedCheck.toStdString();
    EXPECT_TRUE(blockedPut.startsWith(vn("Không ghi được tệp sao lưu (") + folder() + vn("): ")))
        << blockedPut.toStdString();
    EXPECT_FALSE(QFile::exists(file(name)));
    QDir(folder()).rmdir(vn(".korvane_probe"));
    QDir(folder()).rmdir(name + vn(".tmp"));

    // Everything above works for root too; what follows depends on permission bits, so the skip
    // stands here and not at the top.
    if (runningAsRoot())
        GTEST_SKIP() << "root writes into read-only folders";
    // Readable and enterable but not writable: neither the probe nor the temporary file can be
    // created.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
    const QString check = destinationError([&] { destination.check(); });
    const QString put = destinationError([&] { putBytes(destination, name, "x"); });
    // Write access comes back before the assertions, so the temporary folder can be deleted
    // whatever they find.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(check.startsWith(vn("Không ghi được vào thư mục (") + folder() + vn("): ")))
        << check.toStdString();
    // A message longer than its prefix proves that a reason follows the colon.
    EXPECT_GT(check.size(), (vn("Không ghi được vào thư mục (") + folder() + vn("): ")).size());
    EXPECT_TRUE(put.startsWith(vn("Không ghi được tệp sao lưu (") + folder() + vn("): ")))
        << put.toStdString();
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Files can be reached by name but the folder's entries cannot be read, which makes `list`
    // fail instead of returning an empty list.
    QFile::setPermissions(folder(), QFile::WriteOwner | QFile::ExeOwner);
    const QString list = destinationError([&] { destination.list(); });
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(list.startsWith(vn("Không liệt kê được thư mục (") + folder() + vn("): ")))
        << list.toStdString();
}

namespace {

// A folder whose writes break at one chosen point, as a pulled drive or a full disk would.
class BreakingFolder : public FolderDestination
{
public:
    BreakingFolder(const QString &path, PutStage breakAt) : FolderDestination(path), breakAt_(breakAt) {}

protected:
    // Throwing from this hook ends the write just after the given stage, with the same exception
    // type as a real failure.
    void reached(PutStage stage) override
    {
        if (stage == breakAt_)
            throw DestinationException(vn("Không ghi được tệp sao lưu (ổ đĩa): đầy"));
    }

private:
    PutStage breakAt_;
};

// Holds the stage as a number because `PutStage` is not publicly accessible in
// `FolderDestination`; the test converts it back.
struct BreakPoint
{
    int stage;
    // True only for a break after the rename, when the complete file already stands under its
    // final name.
    bool landsUnderItsName;
};

// The stages in FolderDestination::PutStage order.
const char *const breakPointNames[] = {"tmpOpened", "tmpWritten", "tmpFlushed", "renamed"};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `BreakPoint`.
void PrintTo(const BreakPoint &p, std::ostream *out)
{
    *out << "breaks after " << breakPointNames[p.stage];
}

} // namespace

class PutInterruptedTest : public FolderDestinationTest, public ::testing::WithParamInterface<BreakPoint>
{
};

TEST_P(PutInterruptedTest, NeverLeavesAnIncompleteFileUnderARecognisedName)
{
    const QByteArray bytes(300000, 'k');
    // Makes the protected `PutStage` public, so the parameter's number can be turned into a stage
    // here.
    struct Exposed : BreakingFolder
    {
        using BreakingFolder::BreakingFolder;
        using FolderDestination::PutStage;
    };
    Exposed destination(folder(), Exposed::PutStage(GetParam().stage));
    EXPECT_FALSE(destinationError([&] { putBytes(destination, name, bytes); }).isEmpty());

    FolderDestination plain(folder());
    const QList<RemoteBackup> listed = plain.list();
    // After the rename the caller still gets an error, yet the backup is whole and listed. At the
    // three earlier stages nothing may be listed.
    if (GetParam().landsUnderItsName) {
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(contentOf(plain, name), bytes);
    } else {
        EXPECT_TRUE(listed.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(file(name + vn(".tmp"))));
    // The next write goes under a new name.
    const QString next = autoBackupName(*parseAutoBackupName(name), 1);
    putBytes(plain, next, bytes);
    EXPECT_EQ(contentOf(plain, next), bytes);
}

// The stage names become part of the test names, which may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryPoint, PutInterruptedTest,
    ::testing::Values(BreakPoint {0, false}, BreakPoint {1, false}, BreakPoint {2, false},
        BreakPoint {3, true}),
    [](const auto &info) { return std::string(breakPointNames[info.param.stage]); });

// What a write cut short left under the names a backup and the check write goes once nothing has
// written to it for an hour. A newer one may be another machine's, writing into the same shared
// folder right now: it stays as it is, and this write is refused saying so.
TEST_F(FolderDestinationTest, AFileLeftUnderTheNameAWriteUsesGoesOnlyOnceAnHourQuiet)
{
    const QString probe = vn(".korvane_probe");
    // 3601 seconds is just past the hour and 60 well within it. Both kinds of leftover are tried
    // on each side of the line, since `put` and `check` word their refusals differently.
    const struct
    {
        const char *what;
        QString left;
        qint64 quietSeconds;
        QString refusal; // empty: written
    } cases[] {
        {"a backup's temporary file an hour quiet", name + vn(".tmp"), 3601, {}},
        {"a backup's temporary file written a minute ago", name + vn(".tmp"), 60,
            vn("Không ghi được tệp sao lưu (") + folder() + vn("): một lần ghi khác đang dùng tệp \"") + name
                + vn(".tmp\"")},
        {"the check's probe an hour quiet", probe, 3601, {}},
        {"the check's probe written a minute ago", probe, 60,
            vn("Không ghi được vào thư mục (") + folder() + vn("): một lần ghi khác đang dùng tệp \".korvane_probe\"")},
    };
    for (const auto &c : cases) {
        const QString left = file(c.left);
        writeFile(left, QByteArray(1000, 'p'));
        {
            // The time is set after the content, because writing would move it to now; the file is
            // closed before the destination looks at it.
            QFile f(left);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-c.quietSeconds),
                QFileDevice::FileModificationTime));
        }
        FolderDestination destination(folder());
        EXPECT_TRUE(destination.list().isEmpty()) << c.what;
        const QString refusal = destinationError([&] {
            if (c.left == probe)
                destination.check();
            else
                putBytes(destination, name, "whole");
        });
        // An accepted write gives an empty string, equal to the empty refusal in the table.
        EXPECT_EQ(refusal, c.refusal) << c.what;
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(left)) << c.what;
            if (c.left != probe) {
                EXPECT_EQ(contentOf(destination, name), QByteArray("whole")) << c.what;
            }
        } else {
            // A leftover that is still fresh must keep its bytes: neither truncated nor written
            // into.
            EXPECT_EQ(readFile(left), QByteArray(1000, 'p')) << c.what;
            EXPECT_TRUE(destination.list().isEmpty()) << c.what;
        }
        // Empties the folder for the next case. The backup written by the first one would
        // otherwise make the second fail with "already exists".
        for (const QString &entry : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(file(entry));
    }
}

namespace {

// The mode bits of a file as the system reports them.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

// Anyone who may write to the folder can plant links under the names the next backup will
// use: none of them is followed, and no link ever stands as a backup.
TEST_F(FolderDestinationTest, PlantedLinksAreNeverFollowedNorRenamedIntoPlace)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(vn("victim.txt"));
    writeFile(victim, "the owner's file");
    // Set explicitly to 0644, whatever the umask, so the later comparison shows whether the link's
    // target had its permissions changed.
    QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString next = autoBackupName(*parseAutoBackupName(name), 1);
    ASSERT_TRUE(QFile::link(victim, file(name + vn(".tmp"))));
    ASSERT_TRUE(QFile::link(victim, file(vn(".korvane_probe"))));
    // A link under the final name counts as a name already taken, so its message differs from the
    // two for the working names.
    ASSERT_TRUE(QFile::link(victim, file(next)));

    FolderDestination destination(folder());
    const QString probe = destinationError([&] { destination.check(); });
    const QString put = destinationError([&] { putBytes(destination, name, "backup"); });
    const QString taken = destinationError([&] { putBytes(destination, next, "backup"); });
    EXPECT_EQ(probe, vn("Không ghi được vào thư mục (") + folder() + vn("): \".korvane_probe\" không phải tệp thường"));
    EXPECT_EQ(put, vn("Không ghi được tệp sao lưu (") + folder() + vn("): \"") + name + vn(".tmp\" không phải tệp thường"));
    EXPECT_EQ(taken, vn("Tệp \"") + next + vn("\" đã tồn tại."));
    EXPECT_EQ(readFile(victim), QByteArray("the owner's file"));
    EXPECT_EQ(modeOf(victim), mode_t(0644));
    // `exists` follows links and is false for a dangling one, so the link itself has to be asked
    // about as well.
    EXPECT_FALSE(QFileInfo::exists(file(name)) || QFileInfo(file(name)).isSymLink());
    // The planted links stay as they were: they are not the program's to remove.
    EXPECT_TRUE(QFileInfo(file(name + vn(".tmp"))).isSymLink());

    // A dangling link is no more followed than one to a file.
    QFile::remove(file(name + vn(".tmp")));
    const QString created = outside.filePath(vn("created.txt"));
    // The target does not exist: an open that follows the link and creates files would make
    // `created.txt` outside the folder.
    ASSERT_TRUE(QFile::link(created, file(name + vn(".tmp"))));
    EXPECT_FALSE(destinationError([&] { putBytes(destination, name, "backup"); }).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(created));
}

// A drive that fills up during the write: said in Vietnamese, naming the file, and nothing is
// left under either name.
TEST_F(FolderDestinationTest, AFullDriveIsSaidInVietnameseNamingTheFile)
{
    FolderDestination destination(folder());
    QString message;
    {
        // The write of 64 KiB hits the 16 KiB limit and fails with EFBIG, standing in for a full
        // drive. The block lifts the limit again before the results are checked.
        const FileSizeLimit limit(16 * 1024);
        message = destinationError([&] { putBytes(destination, name, QByteArray(64 * 1024, 'b')); });
    }
    // The message names the final file, not the `.tmp` one that was being written.
    EXPECT_EQ(message,
        writeFailureText(vn("Không ghi được tệp sao lưu"), file(name), qt_error_string(EFBIG)));
    EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(FolderDestinationTest, BackupsAndTheProbeAreWrittenPrivateWhateverTheUmask)
{
    // With a umask of 0 no permission bits are masked away, so 0600 can only come from the mode
    // the destination sets. The umask belongs to the whole process and is put back before the
    // assertions.
    const mode_t before = ::umask(0);
    FolderDestination destination(folder());
    destination.check();
    putBytes(destination, name, "private");
    ::umask(before);
    EXPECT_EQ(modeOf(file(name)), mode_t(0600));
    EXPECT_EQ(contentOf(destination, name), QByteArray("private"));
}

// The content goes over in pieces from the device it is read from, from its position on.
TEST_F(FolderDestinationTest, PutCopiesFromTheDevicesPositionToItsEnd)
{
    // 3145745 bytes, 17 more than three whole MiB, so the end does not fall on a round size.
    // Random content reveals pieces that are swapped, repeated or lost.
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    const QString source = file(vn("source.bin"));
    writeFile(source, bytes);
    QFile content(source);
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    // The five skipped bytes must not come back through a rewind: 3145740 bytes are expected.
    ASSERT_TRUE(content.seek(5));
    FolderDestination destination(folder());
    destination.put(name, content);
    EXPECT_EQ(contentOf(destination, name), bytes.mid(5));
}

// A run killed while writing leaves its temporary file on the drive: the next backup there
// removes those of the automatic names, regular files only, once no writer has touched them
// for a while (another machine may be writing to a shared folder right now).
TEST_F(FolderDestinationTest, TheNextBackupRemovesTheTemporaryFilesOfKilledRuns)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(vn("victim.txt"));
    writeFile(victim, "the owner's file");
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-1);
    // Backdates a file by a day, far beyond the hour for which a leftover is spared. `setFileTime`
    // needs the file open.
    const auto age = [&](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
    };
    const QStringList stale {vn("korvane_auto_20250101_090000.korvane.tmp"),
        vn("korvane_auto_20250102_090000_1.korvane.tmp")};
    // Only the first is spared for its recent time. The others are aged like the stale ones, so
    // they stay because of their names, among them a `dravelo` one.
    const QStringList kept {vn("korvane_auto_20250103_090000.korvane.tmp"), // being written now
        vn("notes.korvane.tmp"), vn("korvane_auto_2025.korvane.tmp"),
        vn("dravelo_auto_20250101_090000.dravelo.tmp")};
    for (const QString &n : stale + kept) {
        writeFile(file(n), QByteArray(5000, 't'));
        if (n != kept.first())
            age(file(n));
    }
    // A folder and a link whose names match the pattern: being no regular files, they must stay.
    ASSERT_TRUE(QDir(folder()).mkdir(vn("korvane_auto_20250104_090000.korvane.tmp")));
    ASSERT_TRUE(QFile::link(victim, file(vn("korvane_auto_20250105_090000.korvane.tmp"))));

    FolderDestination destination(folder());
    // The write uses a name of its own, so the stale files go through the general sweep and not
    // because they stand in its way.
    putBytes(destination, name, "whole");

    for (const QString &n : stale)
        EXPECT_FALSE(QFileInfo::exists(file(n))) << n.toStdString();
    for (const QString &n : kept)
        EXPECT_TRUE(QFileInfo::exists(file(n))) << n.toStdString();
    EXPECT_TRUE(QFileInfo(file(vn("korvane_auto_20250104_090000.korvane.tmp"))).isDir());
    EXPECT_TRUE(QFileInfo(file(vn("korvane_auto_20250105_090000.korvane.tmp"))).isSymLink());
    // The link's target outside the folder must be untouched too, not only the link.
    EXPECT_EQ(readFile(victim), QByteArray("the owner's file"));
    EXPECT_EQ(contentOf(destination, name), QByteArray("whole"));
}
