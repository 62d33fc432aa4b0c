/*
 * Checks RecurrenceRule as a plain value, the helpers that name frequencies and order weekdays,
 * and the classifiers that sort a rule into one of seven shapes. Most classifiers take the date of
 * an occurrence, since a rule without day or month lists gets its meaning from that date. Weekdays
 * are numbers with Monday as 2 and Friday as 6. Tests that depend on the current time use the
 * FixedClock fixture, which stops the shared clock before the test and releases it afterwards.
 */
#include "recurrence/RecurrenceRule.h"
#include "platform/Clock.h"
#include <climits>

#include <QTimeZone>
#include <gtest/gtest.h>

namespace
{
QDateTime local(int y, int m, int d)
{
    // Noon lies clear of daylight-saving changes, which usually fall in the small hours, so the
    // local time exists and the day stays as given.
    return QDateTime(QDate(y, m, d), QTime(12, 0));
}

class FixedClock : public ::testing::Test
{
protected:
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2024, 3, 13), QTime(9, 30))); } // a Wednesday
    // The fixed time is global state; TearDown() runs even after a failed assertion, so later
    // tests do not inherit it.
    void TearDown() override { Clock::reset(); }
};
} // namespace

TEST_F(FixedClock, NewRuleHasTheDefaults)
{
    const RecurrenceRule rule(RecurrenceFrequency::Weekly);
    EXPECT_EQ(rule.frequency, RecurrenceFrequency::Weekly);
    EXPECT_EQ(rule.interval, 1);
    EXPECT_EQ(rule.firstDayOfWeek, Weekday::Monday);
    // Equal only because the clock stands still; on a running clock the two readings could differ.
    EXPECT_EQ(rule.startDate, Clock::now());
    EXPECT_FALSE(rule.recurrenceEnd.has_value());
    for (const auto *list : {&rule.bysetpos, &rule.byyearday, &rule.bymonth, &rule.byweekno, &rule.bymonthday,
                             &rule.byhour, &rule.byminute, &rule.bysecond})
        EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(rule.byweekday.isEmpty());
}

TEST(RecurrenceFrequencyName, OnlyTheExactNameIsAFrequency)
{
    EXPECT_EQ(RecurrenceFrequencyName::parse(u"WEEKLY"), RecurrenceFrequency::Weekly);
    EXPECT_EQ(RecurrenceFrequencyName::parse(u"SECONDLY"), RecurrenceFrequency::Secondly);
    for (const char16_t *text : {u"weekly", u"Weekly", u" WEEKLY", u"WEEKLY ", u""})
        EXPECT_FALSE(RecurrenceFrequencyName::parse(text).has_value())
            << QString::fromUtf16(text).toStdString();
    EXPECT_EQ(RecurrenceFrequencyName::of(RecurrenceFrequency::Yearly), QStringLiteral("YEARLY"));
}

TEST(RecurrenceFrequency, UnitIndexFollowsDayWeekMonthYear)
{
    // The index is the position of the unit in the order day, week, month, year; units shorter
    // than a day have no place and give -1.
    const std::pair<RecurrenceFrequency, int> cases[] = {
        {RecurrenceFrequency::Daily, 0},     {RecurrenceFrequency::Weekly, 1},
        {RecurrenceFrequency::Monthly, 2},   {RecurrenceFrequency::Yearly, 3},
        {RecurrenceFrequency::Hourly, -1},   {RecurrenceFrequency::Minutely, -1},
        {RecurrenceFrequency::Secondly, -1},
    };
    for (const auto &[frequency, index] : cases)
        EXPECT_EQ(recurrenceUnitIndex(frequency), index)
            << RecurrenceFrequencyName::of(frequency).toStdString();
    // A tag read from outside that names no frequency has no place either.
    EXPECT_EQ(recurrenceUnitIndex(static_cast<RecurrenceFrequency>(9)), -1);
    EXPECT_EQ(recurrenceUnitIndex(static_cast<RecurrenceFrequency>(-1)), -1);
}

TEST(Weekday, SortsMondayFirst)
{
    QList<int> days{Weekday::Sunday, Weekday::Saturday, Weekday::Monday};
    Weekday::sortMondayFirst(days);
    EXPECT_EQ(days, (QList<int>{Weekday::Monday, Weekday::Saturday, Weekday::Sunday}));
    for (int key = 0; key < 7; ++key)
        EXPECT_EQ(Weekday::orderKey(Weekday::fromOrderKey(key)), key);
    // Sorting a list read from outside must not overflow on extreme numbers.
    EXPECT_EQ(Weekday::orderKey(Weekday::Monday), 0);
    EXPECT_EQ(Weekday::orderKey(Weekday::Sunday), 6);
    // With Monday as 2, day - 2 would overflow at INT_MIN and INT_MIN + 1, and day + 5 at INT_MAX
    // and INT_MAX - 4. A remainder in C++ can also be negative, so both bounds of the key are
    // checked.
    for (int extreme : {INT_MAX, INT_MAX - 4, INT_MIN, INT_MIN + 1}) {
        const int key = Weekday::orderKey(extreme);
        EXPECT_GE(key, 0);
        EXPECT_LT(key, 7);
    }
}

TEST(RecurrenceRule, CopiesAreIndependentAndAnyNumberFits)
{
    RecurrenceRule rule(RecurrenceFrequency::Yearly);
    // 0 and 40 are no months, yet the rule stores them as they are, so code that reads the lists
    // cannot count on valid ranges.
    rule.bymonth = {0, 40};
    RecurrenceRule copy = rule;
    copy.byweekday.append(Weekday::Friday);
    copy.recurrenceEnd = RecurrenceEnd::withOccurrenceCount(3);
    EXPECT_TRUE(rule.byweekday.isEmpty());
    EXPECT_FALSE(rule.recurrenceEnd.has_value());
    EXPECT_EQ(copy.bymonth, (QList<qint64>{0, 40}));
}

TEST(RecurrenceRule, TextWithoutPrefixGivesNoRule)
{
    // This reader insists on the RRULE: prefix, with leading blanks and tabs allowed, unlike
    // RecurrenceRuleConversion, which also reads bare FREQ= text.
    EXPECT_FALSE(RecurrenceRule::fromRRuleText(QStringLiteral("FREQ=DAILY")).has_value());
    EXPECT_TRUE(RecurrenceRule::fromRRuleText(QStringLiteral(" \tRRULE:FREQ=DAILY")).has_value());
}

TEST_F(FixedClock, WeekdayPresetIsWeeklyMondayToFriday)
{
    const RecurrenceRule preset = RecurrenceRule::weekdayPreset();
    EXPECT_EQ(preset.frequency, RecurrenceFrequency::Weekly);
    EXPECT_EQ(preset.interval, 1);
    EXPECT_EQ(preset.byweekday, (QList<int>{2, 3, 4, 5, 6}));
    EXPECT_TRUE(preset.isWeekdayRecurrence());
    // 11 to 17 March 2024 runs from Monday to Sunday. Whatever the day, the five weekdays are
    // neither a weekly rule on that day nor a custom one.
    for (int d = 11; d <= 17; ++d) {
        EXPECT_FALSE(preset.isWeeklyRecurrence(local(2024, 3, d)));
        EXPECT_FALSE(preset.isCustomRecurrence(local(2024, 3, d)));
    }
}

// Which of the seven classifiers answers yes for a rule read against a date.
enum Shape { Daily, Weekdays, Weekly, BiWeekly, Monthly, Yearly, Custom };

struct ClassifierCase {
    // GoogleTest uses it as the suffix of the test name, so it must be unique in the table and
    // free of spaces and punctuation.
    const char *name;
    RecurrenceFrequency frequency;
    qint64 interval;
    QList<int> weekdays;
    QList<qint64> monthDays;
    QList<qint64> months;
    QDateTime occurrence;
    Shape shape;
};

class Classifiers : public ::testing::TestWithParam<ClassifierCase>
{
};

TEST_P(Classifiers, RecogniseExactlyOneShape)
{
    const ClassifierCase &c = GetParam();
    RecurrenceRule rule(c.frequency);
    rule.interval = c.interval;
    rule.byweekday = c.weekdays;
    rule.bymonthday = c.monthDays;
    rule.bymonth = c.months;
    // The order must match the enum Shape, since the loop below uses its values as indexes.
    const bool answers[] = {rule.isDailyRecurrence(),
                            rule.isWeekdayRecurrence(),
                            rule.isWeeklyRecurrence(c.occurrence),
                            rule.isBiWeeklyRecurrence(c.occurrence),
                            rule.isMonthlyRecurrence(c.occurrence),
                            rule.isYearlyRecurrence(c.occurrence),
                            rule.isCustomRecurrence(c.occurrence)};
    // All seven answers are checked, so a rule that two classifiers claim fails just like one that
    // none claims.
    for (int s = Daily; s <= Custom; ++s)
        EXPECT_EQ(answers[s], s == c.shape) << "classifier " << s;
}

const QDateTime kWednesday = local(2024, 3, 13);
// Also the last day of March, so both 31 and -1 point at it; -1 still counts as custom while 31
// counts as monthly.
const QDateTime kThe31st = local(2024, 3, 31);

// An empty list takes its day or month from the occurrence, while a list must name just that one:
// {4} is weekly on Wednesday the 13th, but {3} and {2, 5} are custom. The Monday-to-Friday shape
// accepts its five days in a mixed order, but neither a repeated Monday nor an interval of 2. For
// yearly rules the month decides, so {3} fits 2 March 1999 and not 2 April. A daily interval of 0
// and units below a day are custom.
INSTANTIATE_TEST_SUITE_P(
    Table, Classifiers,
    ::testing::Values(
        ClassifierCase{"DailyOne", RecurrenceFrequency::Daily, 1, {}, {}, {}, kWednesday, Daily},
        ClassifierCase{"DailyThree", RecurrenceFrequency::Daily, 3, {}, {}, {}, kWednesday, Custom},
        ClassifierCase{"DailyZero", RecurrenceFrequency::Daily, 0, {}, {}, {}, kWednesday, Custom},
        ClassifierCase{"WeeklyEmpty", RecurrenceFrequency::Weekly, 1, {}, {}, {}, kWednesday, Weekly},
        ClassifierCase{"BiWeeklyEmpty", RecurrenceFrequency::Weekly, 2, {}, {}, {}, kWednesday, BiWeekly},
        ClassifierCase{"WeeklyOnItsDay", RecurrenceFrequency::Weekly, 1, {4}, {}, {}, kWednesday, Weekly},
        ClassifierCase{"WeeklyWithMonths", RecurrenceFrequency::Weekly, 1, {4}, {}, {3}, kWednesday, Weekly},
        ClassifierCase{"BiWeeklyOnItsDay", RecurrenceFrequency::Weekly, 2, {4}, {}, {}, kWednesday, BiWeekly},
        ClassifierCase{
            "TuesdayReadOnWednesday", RecurrenceFrequency::Weekly, 1, {3}, {}, {}, kWednesday, Custom},
        ClassifierCase{
            "MondayAndThursday", RecurrenceFrequency::Weekly, 1, {2, 5}, {}, {}, kWednesday, Custom},
        ClassifierCase{"WeekdaysAnyOrder",
                       RecurrenceFrequency::Weekly,
                       1,
                       {6, 2, 4, 3, 5},
                       {},
                       {},
                       kWednesday,
                       Weekdays},
        ClassifierCase{"WeekdaysEveryTwoWeeks",
                       RecurrenceFrequency::Weekly,
                       2,
                       {2, 3, 4, 5, 6},
                       {},
                       {},
                       kWednesday,
                       Custom},
        ClassifierCase{"WeekdaysMondayTwice",
                       RecurrenceFrequency::Weekly,
                       1,
                       {2, 2, 3, 4, 5, 6},
                       {},
                       {},
                       kWednesday,
                       Custom},
        ClassifierCase{"MonthlyEmpty", RecurrenceFrequency::Monthly, 1, {}, {}, {}, kWednesday, Monthly},
        ClassifierCase{"MonthlyLastDay", RecurrenceFrequency::Monthly, 1, {}, {-1}, {}, kThe31st, Custom},
        ClassifierCase{"Monthly31On31st", RecurrenceFrequency::Monthly, 1, {}, {31}, {}, kThe31st, Monthly},
        ClassifierCase{"Monthly31On13th", RecurrenceFrequency::Monthly, 1, {}, {31}, {}, kWednesday, Custom},
        ClassifierCase{"YearlyEmpty", RecurrenceFrequency::Yearly, 1, {}, {}, {}, kWednesday, Yearly},
        ClassifierCase{"YearlyMarch", RecurrenceFrequency::Yearly, 1, {}, {}, {3}, local(1999, 3, 2), Yearly},
        ClassifierCase{
            "YearlyMarchInApril", RecurrenceFrequency::Yearly, 1, {}, {}, {3}, local(1999, 4, 2), Custom},
        ClassifierCase{"YearlyTwoMonths", RecurrenceFrequency::Yearly, 1, {}, {}, {3, 4}, kWednesday, Custom},
        ClassifierCase{"Hourly", RecurrenceFrequency::Hourly, 1, {}, {}, {}, kWednesday, Custom},
        ClassifierCase{"Secondly", RecurrenceFrequency::Secondly, 1, {}, {}, {}, kWednesday, Custom}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecurrenceRule, DailyRuleWithAnEndIsStillDaily)
{
    RecurrenceRule rule(RecurrenceFrequency::Daily);
    // An end, by date or by count, limits the series without changing its shape.
    rule.recurrenceEnd = RecurrenceEnd::withEndDate(local(2030, 1, 1));
    EXPECT_TRUE(rule.isDailyRecurrence());
    rule.recurrenceEnd = RecurrenceEnd::withOccurrenceCount(10);
    EXPECT_TRUE(rule.isDailyRecurrence());
}
