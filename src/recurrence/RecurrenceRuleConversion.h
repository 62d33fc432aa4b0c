#pragma once

#include "platform/SystemRecurrenceRule.h"

#include <QString>
#include <optional>

// Converts between a task's RRULE text and the system calendar's rules.
class RecurrenceRuleConversion
{
public:
    // None when the text names no daily, weekly, monthly or yearly frequency.
    static std::optional<SystemRecurrenceRule> recurrenceRuleFromString(const QString &text);
    // "RRULE:" and the RFC 5545 text that the rule's description carries
    // after " RRULE "; none when the description has no such marker.
    static std::optional<QString> stringForICalendar(const SystemRecurrenceRule &rule);
    static std::optional<QString> stringFromDescription(const QString &description);
};
