#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program off the same data folder: two copies would wait on each
// other's locks and fail in the middle of a sale. The lock is held for the object's lifetime;
// a lock left by a copy that died is taken over.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString &dataFolder);

    // False when another running copy holds the folder.
    bool acquired() const { return acquired_; }

    static QString alreadyRunningText() { return QStringLiteral("Korvane đang chạy trên máy này."); }
    static QString lockFileName() { return QStringLiteral("korvane.lock"); }

private:
    QLockFile lock_;
    bool acquired_ = false;
};
