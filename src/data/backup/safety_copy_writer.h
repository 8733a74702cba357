#pragma once

#include <QByteArray>
#include <QString>

// Writes the copy of the current data that a restore makes before it overwrites anything:
// "backups/truoc_khoi_phuc_<backup file name>" in `supportFolder`, complete or not at all,
// then keeps the 5 such copies whose paths sort highest (the names carry their date and
// time, so the newest). Other files of the folder are never touched. Throws
// std::runtime_error naming the file when it cannot be written; the restore then stops.
void writeSafetyCopy(const QString &supportFolder, const QString &backupFileName,
                     const QByteArray &bytes);

inline constexpr int kSafetyCopiesKept = 5;
