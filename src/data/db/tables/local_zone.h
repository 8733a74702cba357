#pragma once

#include <QDateTime>

// Stored seconds since 1970 as a local date-time (Qt::LocalTime), with the machine's zone
// read once rather than at every value (see the definition).
QDateTime localDateTimeFromSecs(qint64 secondsSinceEpoch);
