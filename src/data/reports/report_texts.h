#pragma once

#include "data/db/tables/table_classes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// Texts the report builders share.
namespace reports {

// The date of a business-date text (yyyy-MM-dd); invalid when it does not parse.
QDate dateOf(const QString &businessDate);

// dd/MM/yyyy of a business-date text.
QString dmyOf(const QString &businessDate);

// Times read for reports are held as UTC values (QDateTime's cheapest form; they compare
// and subtract as instants like any other) and turned into local wall-clock parts only
// where a table shows or groups them. The offset of each quarter hour is asked of the
// system once and then reused: a plain local conversion costs a time-zone lookup each
// time, and a year of orders and movements holds millions of times.
QDateTime instantAt(qint64 secondsSinceEpoch);

// The local calendar date and clock time of an instant.
struct LocalParts
{
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
LocalParts localParts(qint64 secondsSinceEpoch);
LocalParts localParts(const QDateTime &instant);

// HH:mm of a time, in local time.
QString hmText(const QDateTime &at);

// dd/MM/yyyy HH:mm of a time, in local time.
QString dateTimeText(const QDateTime &at);

// The text as stored, or `fallback` when absent.
QString orDash(const std::optional<QString> &text, const QString &fallback = QStringLiteral("—"));

} // namespace reports
