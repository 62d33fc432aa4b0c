/*
 * Translates frequencies to and from their RRULE names, using the enum's number as the index into
 * a single table, so the order of the names must follow the enum.
 */
#include "recurrence/RecurrenceFrequency.h"

namespace
{
constexpr const char *kNames[] = {"YEARLY", "MONTHLY", "WEEKLY", "DAILY", "HOURLY", "MINUTELY", "SECONDLY"};
}

QString RecurrenceFrequencyName::of(RecurrenceFrequency frequency)
{
    const int tag = static_cast<int>(frequency);
    // A number outside the enum gives an empty string instead of reading past the table.
    return tag >= 0 && tag < 7 ? QLatin1String(kNames[tag]) : QString();
}

std::optional<RecurrenceFrequency> RecurrenceFrequencyName::parse(QStringView text)
{
    for (int tag = 0; tag < 7; ++tag)
        if (text == QLatin1String(kNames[tag]))
            return static_cast<RecurrenceFrequency>(tag);
    return std::nullopt;
}

int recurrenceUnitIndex(RecurrenceFrequency frequency)
{
    const int tag = static_cast<int>(frequency); // Yearly 0 ... Daily 3
    // Reverses the order: Daily 3 becomes 0 and Yearly 0 becomes 3.
    return tag >= 0 && tag <= 3 ? 3 - tag : -1;
}
