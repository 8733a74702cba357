#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Switches the process's local time zone for the life of the object and restores the
// previous one afterwards, so a date test can run as if the machine were elsewhere.
class LocalTimeZone
{
public:
    explicit LocalTimeZone(const char *zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ"))
        , previous_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }

    ~LocalTimeZone()
    {
        if (hadZone_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }

    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    bool hadZone_;
    QByteArray previous_;
};

// Seven hours ahead of UTC all year, and one behind UTC with daylight saving.
inline constexpr const char *vietnamZone = "Asia/Ho_Chi_Minh";
inline constexpr const char *newYorkZone = "America/New_York";
