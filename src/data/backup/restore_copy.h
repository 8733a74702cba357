#pragma once

#include "data/backup/restore_rows.h"

#include <QString>
#include <QStringList>

class AppDatabase;

// The rows of a backup file in a database file of their own, written while the file is
// checked, so that the restore a person then confirms only adds what this machine keeps and
// puts the file in the place of the shop's. The restored data is written once, without a
// journal, instead of through the shop's write-ahead log and then again into its file. The
// file is private to the work folder and removed when the copy goes (unless it took the
// shop file's place).
class RestoreCopy
{
public:
    // An empty copy at `path` (a new private file), laid out as `shop`'s file declares its
    // tables and indexes. Throws when `shop` cannot be read.
    RestoreCopy(AppDatabase &shop, QString path);
    ~RestoreCopy();
    RestoreCopy(const RestoreCopy &) = delete;
    RestoreCopy &operator=(const RestoreCopy &) = delete;

    // Writes every row that `source` hands over as a restore in place would (device settings
    // left out, the default shop profile when the file has none, the sample menu marked
    // seeded), keeps the file's log rows aside to be merged, then checks every link. A failure of the copy itself (a row SQLite refuses, a full disk) is
    // logged and leaves it unusable, its file removed: the restore then writes in place, and
    // that says why. `source` runs once whatever becomes of the copy (with no sink when the
    // copy could not even be made); its failures pass through.
    void fill(const BackupRowSource &source);
    // Whether the copy holds the whole file and can take the shop file's place.
    bool usable() const { return usable_; }

    // Puts the copy in the place of `shop`'s file, after adding what a restore keeps of it:
    // every table a backup does not restore (staff, the security store, the log), the device
    // settings and each table's last id given; then the file's log rows from `auditCutoff` on
    // are merged into the kept log. Other work on `shop` waits meanwhile. Done once: after it,
    // whether it succeeded or threw (the shop's file unchanged then), the copy is not usable.
    void replace(AppDatabase &shop, qint64 auditCutoff);

private:
    void addRun(AppDatabase &copy, const RowRun &run);
    void addKept(AppDatabase &shop, AppDatabase &copy, qint64 auditCutoff) const;
    void discard();

    QString path_;
    QStringList schema_; // the shop file's tables and indexes, and its version
    QStringList keptTables_; // the shop's tables a restore leaves as they are
    bool haveProfile_ = false;
    bool usable_ = false;
};
