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
// file and why when it cannot be written whole (a full disk), or when it does not read back
// as the bytes meant; the copy is then gone and the restore stops.
QString writeSafetyCopy(const QString &supportFolder, const QString &backupFileName,
                        const QByteArray &bytes);
// The same for a backup on disk, copied in pieces; the copy must read back byte for byte as
// the backup and pass the checks of a backup of its kind (every check of a plain one, the
// envelope's layout and length for an encrypted one).
QString writeSafetyCopy(const QString &supportFolder, const BackupFile &file);

inline constexpr int kSafetyCopiesKept = 5;
