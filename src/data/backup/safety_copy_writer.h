#pragma once

#include <QByteArray>
#include <QString>

struct BackupFile;

// Writes the copy of the current data that a restore makes before it overwrites anything:
// "backups/truoc_khoi_phuc_<backup file name>" in `supportFolder`, complete or not at all.
// An existing copy is never replaced: two restores in one minute build the same name, so the
// second copy gets "_1" (then "_2", …) before the extension. Then keeps the 5 newest such
// copies (by the date and time in their names, then by that number). Other files of the
// folder are never touched. Returns the path written. Throws AppException naming the
// file when it cannot be written; the restore then stops.
QString writeSafetyCopy(const QString &supportFolder, const QString &backupFileName,
                        const QByteArray &bytes);
// The same for a backup on disk, copied in pieces.
QString writeSafetyCopy(const QString &supportFolder, const BackupFile &file);

inline constexpr int kSafetyCopiesKept = 5;
