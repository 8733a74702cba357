#pragma once

#include <QList>

#include <optional>

// What became of a change whose outcome could not be told when it ran (the link to the data's
// host went before its answer, and no host said in time whether it was stored), as the host
// tells it later.
struct UnknownChange
{
    enum class Kind { stored, notStored, notKnown };
    Kind kind = Kind::notKnown;
    // When stored: the ids its inserts that return one were given, in the order they ran (none
    // for one that failed).
    QList<std::optional<qint64>> insertIds {};
    // Whether a host was reached to ask; not, nothing else can be learnt from it either.
    bool hostReached = false;
};
