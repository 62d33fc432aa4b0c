/*
 * Hands RRULE text to RecurrenceParser, and in the other direction cuts the RRULE text out of a
 * system rule's description.
 */
#include "recurrence/RecurrenceRuleConversion.h"

#include "recurrence/RecurrenceParser.h"

std::optional<SystemRecurrenceRule> RecurrenceRuleConversion::recurrenceRuleFromString(const QString &text)
{
    return RecurrenceParser(text).parsedRule();
}

std::optional<QString> RecurrenceRuleConversion::stringForICalendar(const SystemRecurrenceRule &rule)
{
    return stringFromDescription(rule.description());
}

std::optional<QString> RecurrenceRuleConversion::stringFromDescription(const QString &description)
{
    const QStringList pieces = description.split(QStringLiteral(" RRULE "));
    // Without the marker, split returns the whole description as a single piece and index 1 does
    // not exist.
    if (pieces.size() < 2)
        return std::nullopt;
    return QStringLiteral("RRULE:") + pieces.at(1);
}
