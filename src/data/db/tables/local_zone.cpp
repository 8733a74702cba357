#include "data/db/tables/local_zone.h"

#include <QtGlobal>

#include <mutex>

QDateTime localDateTimeFromSecs(qint64 secondsSinceEpoch)
{
    // With TZ unset, the C library looks the zone file up again at every local-time
    // conversion (and Qt asks it to at every value). TZ=":/etc/localtime" names the same
    // machine zone, which the library then reads once and keeps. A TZ already set (a test's
    // zone, a user's choice) is left as it is.
    static std::once_flag settled;
    std::call_once(settled, [] {
        if (!qEnvironmentVariableIsSet("TZ"))
            qputenv("TZ", ":/etc/localtime");
    });
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch);
}
