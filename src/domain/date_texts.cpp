#include "domain/date_texts.h"

namespace {

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

QString ymd(QDate date)
{
    return padded(date.year(), 4) + u'-' + padded(date.month(), 2) + u'-' + padded(date.day(), 2);
}

QString ymd(const QDateTime &dateTime)
{
    return ymd(dateTime.date());
}

QString dmy(QDate date)
{
    return padded(date.day(), 2) + u'/' + padded(date.month(), 2) + u'/'
        + QString::number(date.year());
}

QString dmy(const QDateTime &dateTime)
{
    return dmy(dateTime.date());
}

QString hm(QTime time)
{
    return padded(time.hour(), 2) + u':' + padded(time.minute(), 2);
}

QString hm(const QDateTime &dateTime)
{
    return hm(dateTime.time());
}

QString businessDateOf(const QDateTime &instant)
{
    return ymd(instant.toLocalTime());
}

QString businessDateOf(qint64 secondsSinceEpoch)
{
    return businessDateOf(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch));
}
