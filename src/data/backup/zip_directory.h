#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

class QIODevice;

// The entry names a ZIP archive's central directory lists, read from the archive's end as a
// reader of the archive finds them: the end-of-directory record (its ZIP64 form in a large
// archive), then the directory it points at. Nothing of the entries' data is read, so a file of
// gigabytes costs a few small reads. None when no directory is found there or what is found
// does not read as one. At most `maxNames` names are read: a directory listing more is cut
// there. Puts the position back.
std::optional<QList<QByteArray>> zipDirectoryNames(QIODevice &file, int maxNames);
