#pragma once

#include <QStringView>

// The one order of names in the program, for every list, report table and file: the order of
// the Vietnamese alphabet (a before ă before â, d before đ, o before ô before ơ, u before ư),
// letter case and tone marks deciding only between names whose letters are the same, and
// numbers inside names compared as numbers ("Gạo số 3" before "Gạo số 27"), through the
// system's collation for Vietnamese. Names the collation holds equal ("7" and "07") come
// shorter first, then by their code units, so two different names never compare equal.
// Safe to call from any thread.
int compareNames(QStringView a, QStringView b);

// Whether `a` comes before `b` in the order of compareNames.
inline bool naturalLess(QStringView a, QStringView b)
{
    return compareNames(a, b) < 0;
}
