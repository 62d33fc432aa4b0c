#pragma once

#include <QString>
#include <optional>

// How often a rule repeats; the numbers are the stored tags.
enum class RecurrenceFrequency {
    Yearly = 0,
    Monthly = 1,
    Weekly = 2,
    Daily = 3,
    Hourly = 4,
    Minutely = 5,
    Secondly = 6
};

// The frequency's place in the day / week / month / year lists (0 ... 3);
// -1 for the finer frequencies, which have no place there.
int recurrenceUnitIndex(RecurrenceFrequency frequency);

// The RRULE names of the frequencies ("YEARLY" ... "SECONDLY").
class RecurrenceFrequencyName
{
public:
    static QString of(RecurrenceFrequency frequency);
    // The frequency whose name equals text exactly (same case, nothing around it).
    static std::optional<RecurrenceFrequency> parse(QStringView text);
};
