#pragma once

#include "recurrence/RecurrenceRule.h"

#include <QString>
#include <optional>

// Writes a rule as one line of RRULE text (with its start as a DTSTART
// part) and reads such text back.
class RRule
{
public:
    static QString rruleText(const RecurrenceRule &rule);
    // No rule for text without the "RRULE:" prefix (silently) or without a
    // valid frequency (writes "error: invalid frequency" to standard output).
    static std::optional<RecurrenceRule> parseRRuleText(const QString &text);
    // "MO" ... "SU" and the order keys "0" (Monday) ... "6" (Sunday), exactly.
    static std::optional<int> weekdayFromSymbol(QStringView symbol);
};
