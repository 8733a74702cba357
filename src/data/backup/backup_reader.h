#pragma once

#include "data/backup/backup_file.h"
#include "data/db/sql_value.h"
#include "domain/cancellation.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// Reading plain backup files. "data.json" is inflated and parsed as a stream, one row at a
// time, so neither memory nor a crafted file's declared sizes decide how much is held.

// One row of a backup table: its members in file order.
struct BackupRow
{
    QList<std::pair<QString, SqlValue>> values;
};

// What the validation of a plain backup file found.
struct CheckedBackup
{
    BackupManifest manifest;
    QString dataSha256;
    QList<qint64> counts; // rows per table of the backup list, in list order
    QList<qint64> hiddenCounts; // of those, the rows whose is_active is 0, in the same order
    // The tables of the backup list in the order the file holds them.
    QList<int> fileOrder;
};

// "Không đọc được tệp. Đây không phải bản sao lưu Korvane.": the refusal of a file that is no
// backup at all.
QString notABackupText();

// Whether a seekable device may hold a backup of some kind, by what a few small reads show:
// it begins as the encrypted envelope, or it is a ZIP archive whose directory (read from its
// end) lists a backup's "manifest.json", or one that begins as the program's backups do (its
// end lost, which the check then names). Anything else is no backup whatever its name or size,
// and is refused before the rest of it is read or copied. Puts the position back.
bool mayHoldSomeBackup(QIODevice &file);

// The size a plain backup file's "data.json" declares once inflated: the most its check
// reads, since a longer content is refused as damaged. 0 when it cannot be opened as one.
qint64 declaredDataSize(const QString &path);

// Runs every check of a plain backup file in its fixed order and throws BackupException
// with the message of the first that fails: the size, an envelope given instead, the ZIP
// and its two entries, their declared and real sizes (a manifest past backup_limits::kManifest
// and a string of the data past backup_limits::kJsonValue are "Tệp sao lưu bị hỏng.", found
// without holding more than the cap), the manifest's format, versions and
// checksum, then the data: syntax, the "tables" object, unknown tables, and table by table,
// row by row, member by member, the form of each table, row, column and value; finally the
// manifest's creation time. Changes nothing. Throws WorkCancelled soon after `cancel` is
// asked for (the program closing): a check of the largest file takes tens of seconds.
CheckedBackup checkBackupFile(const QString &path, const Cancellation &cancel = {});
// The same, handing every sound row of the file's backup tables to `sink` (table index in the
// backup list and the row) in file order as it goes: a file that fails the check may have
// handed some over first.
CheckedBackup checkBackupFile(const QString &path, const Cancellation &cancel,
                              const std::function<void(int table, const BackupRow &row)> &sink);

// Hands every row of the file's backup tables to `sink` (table index in the backup list and
// the row), in file order, or only those of `onlyTable`. Throws BackupException
// "Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ liệu hiện tại được giữ
// nguyên." when the file no longer passes the checks or no longer has the checksum
// `dataSha256` (it changed since it was checked); rows already handed over must then be
// discarded. Exceptions of `sink` pass through.
void streamBackupRows(const QString &path, const QString &dataSha256,
                      std::optional<int> onlyTable,
                      const std::function<void(int table, const BackupRow &row)> &sink);
