#pragma once

#include <QString>

// The private work files of backups, decryptions and restores. They are made under names
// that begin with a dot in the data folder's "backups" folder (BackupService::newWorkFile)
// and removed as soon as their last holder lets them go; a run that is killed, crashes or
// loses power leaves them behind, and some of them (the data of a backup before it is
// encrypted, a decrypted file, the copy of a file chosen for restoring) are the shop's whole
// data in the clear.
namespace backup_work {

// The name patterns, for QTemporaryFile: the data of a backup as a Deflate stream, the plain
// backup, the encrypted one, a decrypted file, the private copy of a file chosen for restoring.
inline const QString kDataPattern = QStringLiteral(".data_XXXXXX.deflate");
inline const QString kPlainPattern = QStringLiteral(".backup_XXXXXX.zip");
inline const QString kEncryptedPattern = QStringLiteral(".backup_XXXXXX.enc");
inline const QString kOpenedPattern = QStringLiteral(".opened_XXXXXX.zip");
inline const QString kRestorePattern = QStringLiteral(".restore_XXXXXX");
// The rows of a checked file in a database of their own, until a restore puts it in place.
inline const QString kCopyPattern = QStringLiteral(".restoring_XXXXXX");

// The work folder of a data folder.
QString folderFor(const QString &dataFolder);

// Removes from `workFolder` every file (or link) whose name follows one of the patterns
// above, alone or followed by the ".XXXXXX" of the library's own temporary file. Nothing else
// there is touched: the safety copies, sub-folders and whatever the person put in the folder
// stay. Only for when nothing can be using them: at start, with the single-instance lock held.
// Returns how many it removed.
int removeLeftovers(const QString &workFolder);

} // namespace backup_work
