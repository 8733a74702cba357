#include "data/db/tables/local_zone.h"

#include <QByteArray>
#include <QTimeZone>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

struct CachedZone
{
    bool tzSet = false;
    QByteArray tz; // the TZ variable the zone was looked up under
    QTimeZone zone;
};

thread_local std::optional<CachedZone> cached;

const CachedZone &currentZone()
{
    // Reading the variable is a scan of the environment; the zone lookup it guards is not.
    const char *tz = std::getenv("TZ");
    const bool unchanged = cached && cached->tzSet == (tz != nullptr)
        && (!tz || std::strcmp(cached->tz.constData(), tz) == 0);
    if (!unchanged)
        cached = CachedZone {tz != nullptr, QByteArray(tz), QTimeZone::systemTimeZone()};
    return *cached;
}

} // namespace

QDateTime localDateTimeFromSecs(qint64 secondsSinceEpoch)
{
    const CachedZone &zone = currentZone();
    if (!zone.zone.isValid())
        return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch);
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, zone.zone);
}
