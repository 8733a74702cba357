#include "domain/natural_order.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype digitRunEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && isDigit(text.at(from)))
        ++from;
    return from;
}

// -1, 0 or 1 as the number `a` is less than, equal to or more than `b` (both digit runs, of
// any length).
int compareNumbers(QStringView a, QStringView b)
{
    const auto significant = [](QStringView run) {
        qsizetype zeros = 0;
        while (zeros + 1 < run.size() && run.at(zeros) == u'0')
            ++zeros;
        return run.mid(zeros);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int digits = x.compare(y);
    return digits < 0 ? -1 : (digits > 0 ? 1 : 0);
}

} // namespace

bool naturalLess(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    int leadingZeros = 0; // the first difference in how equal numbers were written
    while (i < a.size() && j < b.size()) {
        if (isDigit(a.at(i)) && isDigit(b.at(j))) {
            const qsizetype endA = digitRunEnd(a, i);
            const qsizetype endB = digitRunEnd(b, j);
            const QStringView runA = a.mid(i, endA - i);
            const QStringView runB = b.mid(j, endB - j);
            if (const int order = compareNumbers(runA, runB); order != 0)
                return order < 0;
            if (leadingZeros == 0 && runA.size() != runB.size())
                leadingZeros = runA.size() < runB.size() ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i >= a.size(); // the shorter one, all of it equal, first
    return leadingZeros < 0;
}
