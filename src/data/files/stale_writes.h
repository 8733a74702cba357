#pragma once

#include <QString>

#include <functional>

// A temporary file of a write that nothing has touched for this long is no writer's any more:
// the writer was killed, crashed or lost its power before it put the file in place.
inline constexpr qint64 kStaleWriteSeconds = 3600;

// Removes from `folder` the temporary files that unfinished writes of this program left there:
// the entries matching `glob` whose name `isOwn` recognises, that are regular files and that
// nothing has written to for kStaleWriteSeconds. A link, a folder or anything else under such a
// name is never followed nor removed, and every other name stays whatever it is: another
// process, or another machine sharing the folder, may be writing its own file right now. A
// removal that fails is logged, never thrown. Returns how many were removed.
int removeStaleWrites(const QString &folder, const QString &glob,
    const std::function<bool(const QString &name)> &isOwn);
