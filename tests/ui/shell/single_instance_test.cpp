/*
 * Checks that one folder admits one running copy at a time, and that a lock file left by an ended
 * process does not block the next.
 */
#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

TEST(SingleInstanceLock, ASecondCopyOnTheSameFolderIsTurnedAwayUntilTheFirstEnds)
{
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath(QStringLiteral("Korvane"));
    // Held in an optional so that reset() can end the first copy in the middle of the test.
    std::optional<SingleInstanceLock> first(std::in_place, folder);
    EXPECT_TRUE(first->acquired());
    EXPECT_FALSE(SingleInstanceLock(folder).acquired());
    first.reset();
    EXPECT_TRUE(SingleInstanceLock(folder).acquired());
}

TEST(SingleInstanceLock, TheLockOfACopyThatDiedIsTakenOver)
{
    QTemporaryDir root;
    // A process that has already ended, so its id names nobody running.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    // Read before waitForFinished(), as QProcess reports 0 once the process has ended.
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QFile stale(QDir(root.path()).filePath(SingleInstanceLock::lockFileName()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // This machine's own host name marks the process id as one that can be looked up here.
    stale.write(QByteArray::number(deadPid) + "\nkorvane\n" + QSysInfo::machineHostName().toUtf8()
        + "\n");
    stale.close();

    EXPECT_TRUE(SingleInstanceLock(root.path()).acquired());
}
