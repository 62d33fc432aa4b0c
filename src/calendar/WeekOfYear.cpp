#include "calendar/WeekOfYear.h"

#include <QByteArray>
#include <algorithm>
#include <langinfo.h>
#include <locale.h>

namespace
{
// The first day of week 1 of the year.
QDate firstWeekStart(int year, Qt::DayOfWeek firstWeekday, int minimumDays)
{
    const QDate january1(year, 1, 1);
    // Days of that week before 1 January.
    const int before = (january1.dayOfWeek() - int(firstWeekday) + 7) % 7;
    QDate start = january1.addDays(-before);
    if (7 - before < minimumDays)
        start = start.addDays(7);
    return start;
}
} // namespace

int WeekOfYear::number(const QDate &date, Qt::DayOfWeek firstWeekday, int minimumDays)
{
    if (!date.isValid())
        return 0;
    minimumDays = std::clamp(minimumDays, 1, 7);
    QDate start = firstWeekStart(date.year() + 1, firstWeekday, minimumDays);
    if (date < start)
        start = firstWeekStart(date.year(), firstWeekday, minimumDays);
    if (date < start)
        start = firstWeekStart(date.year() - 1, firstWeekday, minimumDays);
    return int(start.daysTo(date) / 7) + 1;
}

int WeekOfYear::minimumDaysInFirstWeek(const QLocale &locale)
{
    const QString name = locale.name();
    int days = 4;
    for (const QByteArray &candidate :
         {name.toLatin1() + ".UTF-8", name.toLatin1() + ".utf8", name.toLatin1()}) {
        locale_t c = newlocale(LC_TIME_MASK, candidate.constData(), locale_t(nullptr));
        if (!c)
            continue;
        // glibc hands the byte's value back as the pointer's first char.
        const char *value = nl_langinfo_l(_NL_TIME_WEEK_1STWEEK, c);
        if (value && *value >= 1 && *value <= 7)
            days = *value;
        freelocale(c);
        break;
    }
    return days;
}

int WeekOfYear::current(const QDate &date)
{
    const QLocale locale;
    return number(date, locale.firstDayOfWeek(), minimumDaysInFirstWeek(locale));
}
