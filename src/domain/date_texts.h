#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Texts of dates and times. The QDateTime forms use the value's own fields, with no time-zone
// conversion: a local value gives its local date, a UTC value its UTC date.

// "yyyy-MM-dd", the year padded with "0" to at least four digits ("0999-03-05"): query keys,
// range keys, file names.
QString ymd(QDate date);
QString ymd(const QDateTime &dateTime);

// "dd/MM/yyyy" with the year unpadded ("05/03/2026", "05/03/999"): dates on screens and printouts.
QString dmy(QDate date);
QString dmy(const QDateTime &dateTime);

// "HH:mm" on the 24-hour clock ("09:05", "21:40").
QString hm(QTime time);
QString hm(const QDateTime &dateTime);

// The business date of an instant: the ymd of its local calendar date, whatever zone the
// value is held in. Orders are numbered and reports, stock and money are cut by it.
QString businessDateOf(const QDateTime &instant);
// The same for a stored time in whole seconds since 1970.
QString businessDateOf(qint64 secondsSinceEpoch);
