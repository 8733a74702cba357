#include "app/single_instance.h"

#include <QDir>

SingleInstanceLock::SingleInstanceLock(const QString &dataFolder)
    : lock_((QDir().mkpath(dataFolder), QDir(dataFolder).filePath(lockFileName())))
{
    // Only a dead owner makes a lock stale, never its age: a shop runs for days.
    lock_.setStaleLockTime(0);
    acquired_ = lock_.tryLock(0);
}
