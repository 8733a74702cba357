#pragma once

#include <QDateTime>

#include <functional>

// The time source of every store and service: returns "now" in local time. Tests pass a
// fixed or stepping clock; the program passes systemClock.
using Clock = std::function<QDateTime()>;

// The machine's current local time.
inline QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}
