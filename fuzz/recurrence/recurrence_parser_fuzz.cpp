// The system-calendar reader: any text reads without fault, and the text of
// a rule that was read converts back to the same rule.
#include "FuzzSupport.h"
#include "recurrence/RRule.h"
#include "recurrence/RecurrenceRuleConversion.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto rule = RecurrenceRuleConversion::recurrenceRuleFromString(input);
    if (!rule)
        return 0;
    FUZZ_CHECK(rule->interval() >= 1, input);
    FUZZ_CHECK(!rule->recurrenceEnd() || rule->recurrenceEnd()->hasEndDate() ||
                   rule->recurrenceEnd()->occurrenceCount() >= 1,
               input);
    const auto text = RecurrenceRuleConversion::stringForICalendar(*rule);
    FUZZ_CHECK(text.has_value(), input);
    FUZZ_CHECK(RecurrenceRuleConversion::recurrenceRuleFromString(*text) == rule, *text);
    FUZZ_CHECK(RRule::parseRRuleText(*text).has_value(), *text);
    return 0;
}
