#include "domain/natural_order.h"

#include <QCollator>
#include <QLocale>

namespace {

// A collator compares with state of its own, so each thread that sorts names (the screens'
// and the database worker's) keeps one of its own.
const QCollator &vietnameseCollator()
{
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseSensitive);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

int sign(qsizetype value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

int compareNames(QStringView a, QStringView b)
{
    if (const int order = vietnameseCollator().compare(a, b); order != 0)
        return sign(order);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}
