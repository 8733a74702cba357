#pragma once

#include "domain/label_set.h"

#include <functional>

// Reads the shop's current vocabulary at the moment a message needs a word.
using LabelsFn = std::function<LabelSet()>;

// The words of `labels`, or the café words when there is no getter.
inline LabelSet labelsOrCafe(const LabelsFn &labels)
{
    return labels ? labels() : LabelSet::cafe();
}
