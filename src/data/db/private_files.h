#pragma once

#include <QString>

// The shop's data folder holds the staff PIN hashes, sales and backups: no other account on
// the machine may read it. Folders are kept 0700 and files 0600.

// Creates `folder` (and its parents) when missing, then tightens it and everything under it:
// folders to 0700 and files to 0600, whatever looser mode an older version or a copy left.
// Throws AppException naming the folder when it cannot be created.
void preparePrivateFolder(const QString &folder);

// Creates the empty file `path` readable by its owner alone when it does not exist yet, so a
// file that another library then fills (the database and its journals follow the main file's
// mode) is private from its first byte. An existing file is tightened to 0600.
void ensurePrivateFile(const QString &path);
