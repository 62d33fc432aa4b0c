#pragma once

#include "platform/SystemRecurrenceRule.h"
#include "platform/calendar/IcalTime.h"

#include <libical/ical.h>
#include <optional>

// Conversion between libical's recurrence rules and the system calendar's
// rule value. Expansion always uses the file's own rule; this value is what
// the program reads. Rule text comes from SystemRecurrenceRule only:
// icalrecurrencetype_as_string drops INTERVAL=1 and puts UNTIL first.
class IcalRule
{
public:
    // Nothing for frequencies the system rule cannot hold (hourly and finer).
    // A floating or date UNTIL is read in the series' zone (a date: its last
    // second).
    static std::optional<SystemRecurrenceRule> toSystemRule(const icalrecurrencetype &rule,
                                                            const IcalTime &dtstart);
};
