#pragma once

#include <QStringView>

// Whether `a` comes before `b` when names are read as people read them: runs of ASCII digits
// compare as numbers ("số 3" before "số 27", "Bàn 9" before "Bàn 10"), everything else by
// UTF-16 code units as plain text order does. Equal numbers written with more leading zeros
// come after ("07" after "7"), so two different names never compare equal.
bool naturalLess(QStringView a, QStringView b);
