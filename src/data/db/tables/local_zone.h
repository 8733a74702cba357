#pragma once

#include <QDateTime>

// Stored seconds since 1970 as a local date-time. The machine's zone is looked up once and
// kept (per thread), so reading a year of rows does not ask the system for its zone at every
// value; it is looked up again only when the TZ variable changes. When the zone cannot be
// found the value falls back to the system's own local-time conversion.
QDateTime localDateTimeFromSecs(qint64 secondsSinceEpoch);
