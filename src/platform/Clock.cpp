#include "platform/Clock.h"

#include <ctime>

namespace
{
bool pinned = false;
bool alternate = false;

QDateTime &fixedMoment()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Clock::now()
{
    const QDateTime &fixed = fixedMoment();
    return fixed.isValid() ? fixed.toLocalTime() : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &moment)
{
    fixedMoment() = moment;
}

void Clock::reset()
{
    fixedMoment() = QDateTime();
}

bool Clock::isFixed()
{
    return fixedMoment().isValid();
}

void Clock::pinSystemTimeZone()
{
    if (pinned || qEnvironmentVariableIsSet("TZ"))
        return;
    pinned = true;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

void Clock::refreshSystemTimeZone()
{
    if (!pinned)
        return;
    // The C library re-reads only when TZ's text changes; both name the same
    // file, which it then reads only if the file itself changed.
    alternate = !alternate;
    qputenv("TZ", alternate ? "/etc/./localtime" : ":/etc/localtime");
    tzset();
}
