// The task-side RRULE reader: any text reads without fault, and a rule that
// was read writes text that reads back to the same text.
#include "FuzzSupport.h"
#include "recurrence/RRule.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto rule = RRule::parseRRuleText(input);
    if (!rule)
        return 0;
    const QString text = RRule::rruleText(*rule);
    const auto again = RRule::parseRRuleText(text);
    FUZZ_CHECK(again.has_value(), text);
    FUZZ_CHECK(RRule::rruleText(*again) == text, text + QStringLiteral("\n") + RRule::rruleText(*again));
    FUZZ_CHECK(again->frequency == rule->frequency && again->interval >= 1, text);
    return 0;
}
