/*
 * Parses business dates and turns instants into local date and clock texts. An instant stays in
 * UTC until localParts adds the cached local offset and splits the sum with integer arithmetic;
 * hmText and dateTimeText build on those parts. Business dates take a separate path through dateOf
 * and never meet a time zone.
 */
#include "data/reports/report_texts.h"

#include "data/reports/report_table.h"
#include "domain/date_texts.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace reports {

QDate dateOf(const QString &businessDate)
{
    // Read by hand: the date parser of QDate is slow, and every order of a year is dated.
    if (businessDate.size() != 10 || businessDate.at(4) != u'-' || businessDate.at(7) != u'-')
        return {};
    // Gives -1 at the first character that is not a digit, so "2025-0a-01" ends as an invalid
    // date.
    const auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const QChar c = businessDate.at(i);
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // QDate checks the calendar itself: 2025-02-30 passes the digit checks and still comes out
    // invalid.
    return QDate(year, month, day);
}

QString dmyOf(const QString &businessDate)
{
    return dmy(dateOf(businessDate));
}

static int localOffsetAt(qint64 seconds)
{
    // One cache per thread: builders run on whichever thread asked for the report.
    thread_local QHash<qint64, int> offsets;
    constexpr qint64 quarter = 900;
    // Rounds down for times before 1970 too: -1 gives (-1 - 899) / 900 = -1, where plain division
    // would give 0 and share the bucket of the first quarter after the epoch.
    const qint64 bucket = seconds >= 0 ? seconds / quarter : (seconds - quarter + 1) / quarter;
    const auto it = offsets.constFind(bucket);
    if (it != offsets.constEnd())
        return *it;
    // Asked for the start of the quarter and used for all of it, which relies on clock changes
    // falling on quarter hours.
    const int offset = QDateTime::fromSecsSinceEpoch(bucket * quarter).offsetFromUtc();
    offsets.insert(bucket, offset);
    return offset;
}

QDateTime instantAt(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
}

LocalParts localParts(qint64 secondsSinceEpoch)
{
    constexpr qint64 day = 86'400;
    constexpr qint64 unixEpochJulianDay = 2'440'588;
    const qint64 local = secondsSinceEpoch + localOffsetAt(secondsSinceEpoch);
    // Also rounded down, so inDay stays within 0 to 86,399: a local value of -1 is day -1 with
    // 86,399 seconds, 23:59:59 on 31/12/1969.
    const qint64 days = local >= 0 ? local / day : (local - day + 1) / day;
    const qint64 inDay = local - days * day;
    return {QDate::fromJulianDay(unixEpochJulianDay + days), int(inDay / 3600),
        int(inDay / 60 % 60), int(inDay % 60)};
}

LocalParts localParts(const QDateTime &instant)
{
    return localParts(instant.toSecsSinceEpoch());
}

QString hmText(const QDateTime &at)
{
    const LocalParts p = localParts(at);
    return two(p.hour) + u':' + two(p.minute);
}

QString dateTimeText(const QDateTime &at)
{
    const LocalParts p = localParts(at);
    return dmy(p.date) + u' ' + two(p.hour) + u':' + two(p.minute);
}

QString orDash(const std::optional<QString> &text, const QString &fallback)
{
    if (!text)
        return fallback;
    return *text;
}

} // namespace reports
