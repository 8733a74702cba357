#pragma once

#include "data/files/atomic_file_writer.h"

#include <QByteArray>
#include <QString>

struct BackupFile;

// A safety copy written: where, and what its write still has to tell (PlacedFile: the warning
// when the device did not confirm its name).
struct SafetyCopy
{
    QString path;
    PlacedFile placed;
};

// Writes the copy of the current data that a restore makes before it overwrites anything:
// "backups/truoc_khoi_phuc_<backup file name>" in `supportFolder`, complete or not at all.
// An existing copy is never replaced: two restores in one minute build the same name, so the
// second copy gets "_1" (then "_2", …) before the extension. Then keeps the 5 newest such
// copies (by the date and time in their names, then by that number), unless the device did
// not confirm the new one: a power cut may take it, and the older ones are then what is left.
// Other files of the folder are never touched. Throws AppException naming the file and why
// when it cannot be written whole (a full disk), or when it does not read back as the bytes
// meant; the copy is then gone and the restore stops.
SafetyCopy writeSafetyCopy(const QString &supportFolder, const QString &backupFileName,
                           const QByteArray &bytes);
// The same for a backup on disk, copied in pieces; the copy must read back byte for byte as
// the backup and pass the checks of a backup of its kind (every check of a plain one, the
// envelope's layout and length for an encrypted one).
SafetyCopy writeSafetyCopy(const QString &supportFolder, const BackupFile &file);

inline constexpr int kSafetyCopiesKept = 5;
