#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
QString localText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(Qt::ISODate);
}
} // namespace

// Pinning is once per process, so both cases live in one test: a TZ given by
// the user stays; without one the system zone is named once and local times
// are unchanged by it, also after a refresh.
TEST(Clock, PinningTheSystemZoneKeepsLocalTimes)
{
    const QByteArray given = qgetenv("TZ");

    qputenv("TZ", "America/New_York");
    tzset();
    Clock::pinSystemTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("America/New_York"));

    qunsetenv("TZ");
    tzset();
    const qint64 winter = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 summer = QDateTime(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    const QString systemWinter = localText(winter);
    const QString systemSummer = localText(summer);

    Clock::pinSystemTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(localText(winter), systemWinter);
    EXPECT_EQ(localText(summer), systemSummer);

    Clock::refreshSystemTimeZone();
    EXPECT_EQ(localText(winter), systemWinter);
    Clock::refreshSystemTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(localText(summer), systemSummer);

    if (given.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", given);
    tzset();
}
