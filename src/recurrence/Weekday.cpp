/*
 * Maps weekday numbers, where Sunday is 1, to two-letter codes and sorts lists of them by order
 * key.
 */
#include "recurrence/Weekday.h"

#include <algorithm>

QString Weekday::rruleCode(int weekday)
{
    static const char *const codes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    return isValid(weekday) ? QLatin1String(codes[weekday - 1]) : QString();
}

void Weekday::sortMondayFirst(QList<int> &weekdays)
{
    // Sunday's key is (1 % 7 + 12) % 7 = 6, so it lands last.
    std::stable_sort(weekdays.begin(), weekdays.end(),
                     [](int a, int b) { return orderKey(a) < orderKey(b); });
}
