/*
 * Checks the conversion between iCalendar recurrence text and SystemRecurrenceRule in both
 * directions. Text goes through convert() to an optional rule whose accessors are compared with
 * expected values; tables of cases cover the interval, the weekdays and the number lists, and
 * later tests write a rule to text and read it back. A weekday is a pair of day and week number,
 * with Sunday as 1, Saturday as 7 and week 0 for no week number. The cases that end on a bare date
 * need the process to run in the Berlin time zone.
 */
#include "recurrence/RRule.h"
#include "recurrence/RecurrenceParser.h"
#include "recurrence/RecurrenceRuleConversion.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace
{
using Rule = SystemRecurrenceRule;
using F = Rule::Frequency;
using Days = QList<Rule::DayOfWeek>;

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

std::optional<Rule> convert(const char *text)
{
    return RecurrenceRuleConversion::recurrenceRuleFromString(QString::fromUtf8(text));
}
} // namespace

TEST(RecurrenceConversion, ReadsAWeeklyRule)
{
    const auto rule = convert("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->frequency(), F::Weekly);
    EXPECT_EQ(rule->interval(), 2);
    EXPECT_EQ(rule->daysOfTheWeek(), (Days{{2, 0}, {4, 0}}));
    // A part missing from the text reads back as an empty optional, so a single part set by
    // mistake turns the whole chain true and fails the check.
    EXPECT_FALSE(rule->daysOfTheMonth() || rule->monthsOfTheYear() || rule->weeksOfTheYear() ||
                 rule->daysOfTheYear() || rule->setPositions() || rule->recurrenceEnd());
}

TEST(RecurrenceConversion, ReadsWhatTheRuleWriterWrites)
{
    RecurrenceRule written(RecurrenceFrequency::Weekly);
    // The start date and the week start have no counterpart in the expected rule, so setting them
    // must not upset the reading. The interval is left at its default and comes back as 1.
    written.startDate = utc(2024, 1, 1, 9);
    written.firstDayOfWeek = Weekday::Sunday;
    written.byweekday = {Weekday::Monday};
    written.recurrenceEnd = RecurrenceEnd::withEndDate(utc(2024, 3, 1, 9));
    const auto rule = RecurrenceRuleConversion::recurrenceRuleFromString(RRule::rruleText(written));
    ASSERT_TRUE(rule);
    EXPECT_EQ(*rule, Rule(F::Weekly, 1, Days{{2, 0}}, {}, {}, {}, {}, {},
                          RecurrenceEnd::withEndDate(utc(2024, 3, 1, 9))));
}

TEST(RecurrenceConversion, TextWithoutASupportedFrequencyGivesNoRule)
{
    // A rule needs a frequency it can represent: HOURLY is refused, and so is an interval on its
    // own. The RRULE: prefix is optional, and its presence does not make up for a missing FREQ.
    for (const char *text : {"FREQ=HOURLY;INTERVAL=1", "", "freq=daily", "RRULE:INTERVAL=2"})
        EXPECT_FALSE(convert(text)) << text;
    EXPECT_FALSE(RecurrenceRuleConversion::recurrenceRuleFromString(QString()));
    // A repeated key is not an error; the last one wins, so YEARLY followed by DAILY reads as
    // Daily.
    EXPECT_EQ(convert("FREQ=YEARLY;FREQ=DAILY")->frequency(), F::Daily);
    EXPECT_EQ(convert("FREQ=MONTHLY")->frequency(), F::Monthly);
}

struct ConversionIntervalCase {
    const char *text;
    qint64 interval;
};

class ConversionInterval : public ::testing::TestWithParam<ConversionIntervalCase>
{
};

TEST_P(ConversionInterval, Reads)
{
    const auto rule = convert(GetParam().text);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->interval(), GetParam().interval);
}

// A bad interval does not spoil the rule but falls back to 1: that holds for x, for a number with
// a space before it, for 0 and for -5. A trailing line break is ignored, so the 4 before it still
// counts, and of two intervals the later one, 6, is used.
INSTANTIATE_TEST_SUITE_P(Table, ConversionInterval,
                         ::testing::Values(ConversionIntervalCase{"FREQ=DAILY", 1},
                                           ConversionIntervalCase{"FREQ=DAILY;INTERVAL=x", 1},
                                           ConversionIntervalCase{"FREQ=DAILY;INTERVAL= 2", 1},
                                           ConversionIntervalCase{"FREQ=DAILY;INTERVAL=3", 3},
                                           ConversionIntervalCase{"FREQ=DAILY;INTERVAL=0", 1},
                                           ConversionIntervalCase{"FREQ=DAILY;INTERVAL=-5", 1},
                                           ConversionIntervalCase{"FREQ=DAILY;INTERVAL=4\r\n", 4},
                                           ConversionIntervalCase{"FREQ=DAILY;INTERVAL=2;INTERVAL=6", 6}));

struct ConversionDaysCase {
    const char *text;
    std::optional<Days> days;
};

class ConversionWeekdays : public ::testing::TestWithParam<ConversionDaysCase>
{
};

TEST_P(ConversionWeekdays, Reads)
{
    const auto rule = convert(GetParam().text);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->daysOfTheWeek(), GetParam().days);
}

// Week numbers may run from -53 to 53. 2TU gives {3, 2}; 0TU and XTU keep the day and lose the
// number, giving {3, 0}, whereas 54MO is out of range and the whole entry goes. MON and mo name no
// day and are dropped, though the key itself may be lower case. Entries that survive keep their
// order.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionWeekdays,
    ::testing::Values(ConversionDaysCase{"FREQ=MONTHLY;BYDAY=2TU", Days{{3, 2}}},
                      ConversionDaysCase{"FREQ=MONTHLY;BYDAY=0TU", Days{{3, 0}}},
                      ConversionDaysCase{"FREQ=MONTHLY;BYDAY=XTU", Days{{3, 0}}},
                      // Signed week numbers: the last Friday, the second Monday.
                      ConversionDaysCase{"FREQ=MONTHLY;BYDAY=-1FR", Days{{6, -1}}},
                      ConversionDaysCase{"FREQ=MONTHLY;BYDAY=+2MO", Days{{2, 2}}},
                      ConversionDaysCase{"FREQ=WEEKLY;BYDAY=MO,-1FR,TH", Days{{2, 0}, {6, -1}, {5, 0}}},
                      ConversionDaysCase{"FREQ=YEARLY;BYDAY=53SU,-53SA", Days{{1, 53}, {7, -53}}},
                      // Only the bad entry is left out.
                      ConversionDaysCase{"FREQ=MONTHLY;BYDAY=54MO,FR", Days{{6, 0}}},
                      ConversionDaysCase{"FREQ=WEEKLY;BYDAY=MON,TU", Days{{3, 0}}},
                      ConversionDaysCase{"FREQ=WEEKLY;byday=MO", Days{{2, 0}}},
                      // Nothing readable: no list at all.
                      ConversionDaysCase{"FREQ=WEEKLY;BYDAY=mo", std::nullopt},
                      ConversionDaysCase{"FREQ=WEEKLY;BYDAY=", std::nullopt},
                      ConversionDaysCase{"FREQ=WEEKLY;BYDAY=MON", std::nullopt},
                      ConversionDaysCase{"FREQ=WEEKLY", std::nullopt}));

TEST(RecurrenceConversion, LastFridayOfTheMonthSurvivesTheRoundTrip)
{
    const auto rule = convert("RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=-1FR");
    ASSERT_TRUE(rule);
    const auto text = RecurrenceRuleConversion::stringForICalendar(*rule);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=-1FR"));
    EXPECT_EQ(RecurrenceRuleConversion::recurrenceRuleFromString(*text), rule);
}

struct ConversionListCase {
    const char *text;
    const Rule::Numbers &(Rule::*list)() const;
    Rule::Numbers expected;
};

class ConversionLists : public ::testing::TestWithParam<ConversionListCase>
{
};

TEST_P(ConversionLists, DropBadEntries)
{
    const auto rule = convert(GetParam().text);
    ASSERT_TRUE(rule);
    EXPECT_EQ(((*rule).*(GetParam().list))(), GetParam().expected);
}

// Entries are checked one by one against the range of their key: up to 31 either way for month
// days, 53 for weeks, 366 for year days, but 1 to 12 with no negatives for months. 0 is dropped,
// and so is 2147483648, one more than a 32-bit int holds, instead of wrapping. When nothing is
// left the list is absent, not empty. BYMONTHDAY=4 must leave the months unset although its key
// begins with BYMONTH.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionLists,
    ::testing::Values(
        ConversionListCase{"FREQ=MONTHLY;BYMONTHDAY=1,,15", &Rule::daysOfTheMonth, QList<int>{1, 15}},
        ConversionListCase{"FREQ=MONTHLY;BYMONTHDAY=-1", &Rule::daysOfTheMonth, QList<int>{-1}},
        ConversionListCase{"FREQ=MONTHLY;BYMONTHDAY=0,32,-32,--1,-", &Rule::daysOfTheMonth, std::nullopt},
        ConversionListCase{"FREQ=MONTHLY;BYMONTHDAY=2147483648,5", &Rule::daysOfTheMonth, QList<int>{5}},
        ConversionListCase{"FREQ=YEARLY;BYMONTH=3,-1", &Rule::monthsOfTheYear, QList<int>{3}},
        ConversionListCase{"FREQ=YEARLY;BYMONTH=0,13,12", &Rule::monthsOfTheYear, QList<int>{12}},
        ConversionListCase{"FREQ=YEARLY", &Rule::monthsOfTheYear, std::nullopt},
        ConversionListCase{"FREQ=YEARLY;BYMONTHDAY=4", &Rule::monthsOfTheYear, std::nullopt},
        ConversionListCase{"FREQ=YEARLY;bymonth=2", &Rule::monthsOfTheYear, QList<int>{2}},
        ConversionListCase{"FREQ=YEARLY;BYWEEKNO=53,-53,54,0", &Rule::weeksOfTheYear, QList<int>{53, -53}},
        ConversionListCase{"FREQ=YEARLY;BYYEARDAY=366,-366,367", &Rule::daysOfTheYear, QList<int>{366, -366}},
        ConversionListCase{"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=-1,+2", &Rule::setPositions, QList<int>{-1, 2}}));

TEST(RecurrenceConversion, ReadsTheEnd)
{
    EXPECT_EQ(convert("FREQ=DAILY;UNTIL=20240131T235959Z")->recurrenceEnd(),
              RecurrenceEnd::withEndDate(utc(2024, 1, 31, 23, 59, 59)));
    // A date alone is local midnight of that day (Berlin: +1 in January, +2 in July).
    EXPECT_EQ(convert("FREQ=DAILY;UNTIL=20240131")->recurrenceEnd(),
              RecurrenceEnd::withEndDate(utc(2024, 1, 30, 23)));
    EXPECT_EQ(convert("FREQ=DAILY;UNTIL=20240731\r\n")->recurrenceEnd(),
              RecurrenceEnd::withEndDate(utc(2024, 7, 30, 22)));
    // A time without the closing Z is not accepted as an end, yet the rule around it still reads.
    EXPECT_FALSE(convert("FREQ=DAILY;UNTIL=20240131T235959")->recurrenceEnd());
    EXPECT_EQ(convert("FREQ=DAILY;COUNT=5")->recurrenceEnd(), RecurrenceEnd::withOccurrenceCount(5));
    EXPECT_EQ(convert("FREQ=DAILY;COUNT=5,7")->recurrenceEnd(), RecurrenceEnd::withOccurrenceCount(5));
    // An unreadable end date falls back to the count.
    EXPECT_EQ(convert("FREQ=DAILY;UNTIL=bad;COUNT=5")->recurrenceEnd(),
              RecurrenceEnd::withOccurrenceCount(5));
    // A count below 1 never ends a series: no end.
    for (const char *text :
         {"FREQ=DAILY;COUNT=0", "FREQ=DAILY;COUNT=-3", "FREQ=DAILY;COUNT=", "FREQ=DAILY;COUNT=x"})
        EXPECT_FALSE(convert(text)->recurrenceEnd()) << text;
}

TEST(RecurrenceConversion, WritesTheTextOfTheDescription)
{
    // The rule text is what follows the RRULE marker in the description, and it comes back with
    // the RRULE: prefix in place of whatever stood before.
    EXPECT_EQ(RecurrenceRuleConversion::stringFromDescription(
                  QStringLiteral("CalendarRule <0x1> RRULE FREQ=DAILY;INTERVAL=1")),
              QStringLiteral("RRULE:FREQ=DAILY;INTERVAL=1"));
    // A second marker ends the text, so the tail after it is lost.
    EXPECT_EQ(
        RecurrenceRuleConversion::stringFromDescription(QStringLiteral("x RRULE FREQ=DAILY RRULE tail")),
        QStringLiteral("RRULE:FREQ=DAILY"));
    EXPECT_FALSE(RecurrenceRuleConversion::stringFromDescription(QStringLiteral("FREQ=DAILY;INTERVAL=1")));
    // RRULE: with a colon is not the marker, so finished rule text is not taken for a description.
    EXPECT_FALSE(RecurrenceRuleConversion::stringFromDescription(QStringLiteral("RRULE:FREQ=DAILY")));

    const Rule daily(F::Daily, 1, {}, {}, {}, {}, {}, {}, {});
    const auto text = RecurrenceRuleConversion::stringForICalendar(daily);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QStringLiteral("RRULE:FREQ=DAILY;INTERVAL=1"));
    // The text must also suit RRule::parseRRuleText(), so both readers have to agree on the
    // format.
    const auto back = RRule::parseRRuleText(*text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isDailyRecurrence());
}

TEST(RecurrenceConversion, WritesEveryPartOfAFullRule)
{
    const Rule rule(F::Yearly, 2, Days{{2, 1}, {6, -1}}, QList<int>{-1, 15}, QList<int>{3}, QList<int>{10},
                    QList<int>{100}, QList<int>{-2}, RecurrenceEnd::withEndDate(utc(2030, 6, 1, 12)));
    // rfc5545Text() leaves out the RRULE: prefix. The end comes before the BY lists, {2, 1}
    // becomes 1MO and {6, -1} becomes -1FR, and the month days -1,15 are written as given,
    // unsorted.
    EXPECT_EQ(rule.rfc5545Text(),
              QStringLiteral("FREQ=YEARLY;INTERVAL=2;UNTIL=20300601T120000Z;BYDAY=1MO,-1FR;"
                             "BYMONTHDAY=-1,15;BYMONTH=3;BYWEEKNO=10;BYYEARDAY=100;BYSETPOS=-2"));
    EXPECT_EQ(RecurrenceRuleConversion::recurrenceRuleFromString(
                  *RecurrenceRuleConversion::stringForICalendar(rule)),
              rule);
}
