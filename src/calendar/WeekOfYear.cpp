/*
 * Computes week-of-year numbers by finding the start of week 1 and counting whole weeks from it.
 * The rule has two inputs, the first weekday and the fewest January days week 1 must hold; the
 * second comes from the C library's locale data, or from a territory table when that gives nothing
 * usable.
 */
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
    // With Monday first and a minimum of 4, 1 January 2021 is a Friday: before is 4, only 3 days
    // remain, so week 1 moves from 28 December to 4 January.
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
    // A minimum above 7 would reject even a full week.
    minimumDays = std::clamp(minimumDays, 1, 7);
    // The next year goes first because late December may already be in its week 1, as 31 December
    // 2024 is under the ISO rule.
    QDate start = firstWeekStart(date.year() + 1, firstWeekday, minimumDays);
    if (date < start)
        start = firstWeekStart(date.year(), firstWeekday, minimumDays);
    // Early January can belong to the old year: 1 January 2021 lies 368 days after 30 December
    // 2019, giving ISO week 53.
    if (date < start)
        start = firstWeekStart(date.year() - 1, firstWeekday, minimumDays);
    return int(start.daysTo(date) / 7) + 1;
}

int WeekOfYear::minimumDaysInFirstWeek(const QLocale &locale)
{
    const QString name = locale.name();
    for (const QByteArray &candidate :
         {name.toLatin1() + ".UTF-8", name.toLatin1() + ".utf8", name.toLatin1()}) {
        locale_t c = newlocale(LC_TIME_MASK, candidate.constData(), locale_t(nullptr));
        if (!c)
            continue;
        // glibc hands the byte's value back as the pointer's first char.
        const char *value = nl_langinfo_l(_NL_TIME_WEEK_1STWEEK, c);
        // Copied out before freelocale, since the pointer belongs to that locale.
        const int days = value ? int(*value) : 0;
        freelocale(c);
        if (days >= 1 && days <= 7)
            return days;
        // An installed locale with an unusable value ends the search; only a failed newlocale
        // tries the next spelling.
        break;
    }
    return minimumDaysInFirstWeek(locale.territory());
}

int WeekOfYear::minimumDaysInFirstWeek(QLocale::Territory territory)
{
    // Where the first week is the first one with four days of the new year;
    // everywhere else it is the week that holds 1 January.
    using T = QLocale;
    static const QLocale::Territory fourDays[] = {
        T::Andorra,       T::Austria,      T::AlandIslands,  T::Belgium,      T::Bulgaria,
        T::Switzerland,   T::Czechia,      T::Germany,       T::Denmark,      T::Estonia,
        T::Spain,         T::Finland,      T::Fiji,          T::FaroeIslands, T::France,
        T::UnitedKingdom, T::FrenchGuiana, T::Guernsey,      T::Gibraltar,    T::Guadeloupe,
        T::Greece,        T::Hungary,      T::Ireland,       T::IsleOfMan,    T::Iceland,
        T::Italy,         T::Jersey,       T::Liechtenstein, T::Lithuania,    T::Luxembourg,
        T::Monaco,        T::Martinique,   T::Netherlands,   T::Norway,       T::Poland,
        T::Portugal,      T::Reunion,      T::Russia,        T::Sweden,       T::SvalbardAndJanMayen,
        T::Slovakia,      T::SanMarino,    T::VaticanCity,
    };
    for (QLocale::Territory t : fourDays)
        if (t == territory)
            return 4;
    return 1;
}

int WeekOfYear::current(const QDate &date)
{
    // An invalid date yields 0, through number.
    const QLocale locale;
    return number(date, locale.firstDayOfWeek(), minimumDaysInFirstWeek(locale));
}
