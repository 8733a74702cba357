#pragma once

#include "data/backup/restore_rows.h"

#include <QString>
#include <QStringList>

class AppDatabase;

// What a restore's copy needs of the shop's database: its tables and indexes, its version and
// the tables a restore keeps, and where its file is. Read on the database worker
// (RestoreCopy::layoutOf); the copy itself then needs nothing of the shop's connection until
// it takes the file's place.
struct RestoreCopyLayout
{
    QStringList schema; // the statements that lay out an empty copy
    QStringList keptTables; // the shop's tables a restore leaves as they are
    QString shopFile; // the shop's database file
};

// The rows of a backup file in a database file of their own, written while the file is
// checked, so that the restore a person then confirms only adds what this machine keeps and
// puts the file in the place of the shop's. The restored data is written once, without a
// journal, instead of through the shop's write-ahead log and then again into its file. The
// file is private to the work folder and removed when the copy goes (unless it took the
// shop file's place).
class RestoreCopy
{
public:
    // How `shop`'s file is laid out. Runs statements on `shop`: on the database worker.
    // Throws when `shop` cannot be read.
    static RestoreCopyLayout layoutOf(AppDatabase &shop);

    // A copy at `path` (made by fill, a new private file) laid out as `layout` says, for a
    // file whose data declares `declaredBytes` once inflated. Touches no database.
    RestoreCopy(RestoreCopyLayout layout, QString path, qint64 declaredBytes);
    ~RestoreCopy();
    RestoreCopy(const RestoreCopy &) = delete;
    RestoreCopy &operator=(const RestoreCopy &) = delete;

    // Writes every row that `source` hands over as a restore in place would (device settings
    // left out, the default shop profile when the file has none, the sample menu marked
    // seeded), keeps the file's log rows aside to be merged, then checks every link.
    //
    // The copy is made only while the disk of its folder keeps the shop's DiskReserve free. It
    // is not begun when the declared size would cross it, and stops when it does as it grows.
    // A failure of the machine (the reserve, a full or failing disk) is logged and leaves the
    // copy unusable, its file removed: the restore then writes in place. What the file's rows
    // are refused for (a row SQLite refuses, a link to a row the file lacks) throws
    // BackupException "Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ liệu hiện tại
    // được giữ nguyên.", as a restore in place of this machine's database would, once the
    // source has checked the whole file. `source` runs once whatever becomes of the copy (with no sink when the copy
    // could not even be begun); its failures pass through first.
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
    // Whether the copy's folder has room for `more` with the shop's DiskReserve still free.
    bool keepsReserve(qint64 more) const;

    QString path_;
    RestoreCopyLayout layout_;
    qint64 declaredBytes_ = 0;
    bool haveProfile_ = false;
    bool usable_ = false;
};
