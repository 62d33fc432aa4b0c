/*
 * Pins down how recurrence rules are written as RRULE text and read back. The writing tests
 * compare whole strings, so the order of the parts counts as well. The reading tests go through
 * read(), which also records whether the reader printed its error line. Reading is strict about
 * the prefix and the frequency, without which there is no rule, and lenient about the rest: an
 * unreadable part falls back to a default, keeps an earlier value or loses the bad entry. The
 * clock is fixed in the RRuleCodec tests because it supplies a missing start date.
 */
#include "recurrence/RRule.h"
#include "platform/Clock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace
{
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Reads text and tells whether the reader wrote its console line.
struct Reading {
    // Has no value when the text was refused.
    std::optional<RecurrenceRule> rule;
    bool complained = false;
};

// Captures standard output only while the text is parsed. Silence and the exact error line are
// both accepted; any other output fails the test that called this.
Reading read(const QString &text)
{
    ::testing::internal::CaptureStdout();
    Reading r{RRule::parseRRuleText(text)};
    const std::string out = ::testing::internal::GetCapturedStdout();
    r.complained = out == "error: invalid frequency\n";
    EXPECT_TRUE(out.empty() || r.complained) << out;
    return r;
}

class RRuleCodec : public ::testing::Test
{
protected:
    // A rule without a readable start date begins now, so the time has to stand still for the
    // comparisons with Clock::now().
    void SetUp() override { Clock::setFixed(utc(2024, 1, 10, 8, 0, 0)); }
    void TearDown() override { Clock::reset(); }

    static RecurrenceRule weekly(QList<int> days)
    {
        RecurrenceRule rule(RecurrenceFrequency::Weekly);
        rule.startDate = utc(2024, 3, 15, 9, 30);
        rule.byweekday = std::move(days);
        return rule;
    }
};
} // namespace

// Weekdays are written in the order given, here WE before MO; sorting happens on reading. In the
// second rule the 0 among the month days is left out, while -1 is kept.
TEST_F(RRuleCodec, WritesTheTwoExamples)
{
    EXPECT_EQ(RRule::rruleText(weekly({Weekday::Wednesday, Weekday::Monday})),
              QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=1;WKST=MO;DTSTART=20240315T093000Z;BYDAY=WE,MO"));

    RecurrenceRule monthly(RecurrenceFrequency::Monthly);
    monthly.interval = 2;
    monthly.firstDayOfWeek = Weekday::Sunday;
    monthly.startDate = utc(2024, 1, 31, 8);
    monthly.recurrenceEnd = RecurrenceEnd::withOccurrenceCount(10);
    monthly.bymonthday = {-1, 0};
    EXPECT_EQ(RRule::rruleText(monthly),
              QStringLiteral(
                  "RRULE:FREQ=MONTHLY;INTERVAL=2;WKST=SU;DTSTART=20240131T080000Z;COUNT=10;BYMONTHDAY=-1"));
}

// An interval below 1 is written as 1. Entries outside their range are dropped, so of the months
// 0, 13 and 5 only 5 remains, and a list that loses all its entries, like the month days 0 and 32,
// gets no part at all. Hours are not checked: 25 and -1 are written as they are.
TEST_F(RRuleCodec, WritesOnlyWhatIsInRange)
{
    RecurrenceRule rule = weekly({});
    rule.interval = -3;
    rule.bymonth = {0, 13, 5};
    rule.bymonthday = {0, 32};
    rule.byhour = {25, -1};
    rule.bysetpos = {-367, 366, 0};
    rule.byyearday = {-366};
    rule.byweekno = {54, -53};
    rule.recurrenceEnd = RecurrenceEnd::withEndDate(utc(2024, 12, 31, 23, 59, 59));
    EXPECT_EQ(
        RRule::rruleText(rule),
        QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=1;WKST=MO;DTSTART=20240315T093000Z;UNTIL=20241231T235959Z;"
                       "BYSETPOS=366;BYYEARDAY=-366;BYMONTH=5;BYWEEKNO=-53;BYHOUR=25,-1"));
    rule.interval = 0;
    EXPECT_TRUE(RRule::rruleText(rule).contains(QLatin1String(";INTERVAL=1;")));
}

TEST_F(RRuleCodec, WritesDatesInUtcWithAsciiDigitsWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    RecurrenceRule rule = weekly({});
    // Tokyo is nine hours ahead of UTC, so 0:30 on 1 July is written as 15:30 on 30 June.
    rule.startDate = QDateTime(QDate(2024, 7, 1), QTime(0, 30), QTimeZone("Asia/Tokyo"));
    const QString text = RRule::rruleText(rule);
    // The default locale holds for the whole process, so it is put back before the check and later
    // tests are not affected.
    QLocale::setDefault(before);
    EXPECT_TRUE(text.contains(QLatin1String("DTSTART=20240630T153000Z"))) << text.toStdString();
}

// Shows the values a rule gets when the text names nothing but the frequency: interval 1, weeks
// from Monday, start now, no end and empty lists.
TEST_F(RRuleCodec, ReadsAPlainDailyRule)
{
    const Reading r = read(QStringLiteral("RRULE:FREQ=DAILY"));
    ASSERT_TRUE(r.rule);
    EXPECT_FALSE(r.complained);
    EXPECT_EQ(r.rule->frequency, RecurrenceFrequency::Daily);
    EXPECT_EQ(r.rule->interval, 1);
    EXPECT_EQ(r.rule->firstDayOfWeek, Weekday::Monday);
    EXPECT_EQ(r.rule->startDate, Clock::now());
    EXPECT_FALSE(r.rule->recurrenceEnd);
    EXPECT_TRUE(r.rule->byweekday.isEmpty() && r.rule->bymonthday.isEmpty() && r.rule->byhour.isEmpty());
}

// The two outcomes differ in noise: text without the exact prefix is refused silently, while text
// with the prefix but no usable frequency also prints the error line.
struct RRuleRefusalCase {
    const char *text;
    bool complains;
};

class RRuleRefusals : public ::testing::TestWithParam<RRuleRefusalCase>
{
};

TEST_P(RRuleRefusals, GiveNoRule)
{
    const Reading r = read(QString::fromUtf8(GetParam().text));
    EXPECT_FALSE(r.rule.has_value());
    EXPECT_EQ(r.complained, GetParam().complains);
}

// Upper and lower case count, both in the prefix and in the parts. An unknown second FREQ spoils
// the valid first one, unlike a bad INTERVAL or UNTIL, which leaves the earlier value in place.
// The vertical tab at the end is not stripped and so becomes part of the frequency.
INSTANTIATE_TEST_SUITE_P(
    Table, RRuleRefusals,
    ::testing::Values(RRuleRefusalCase{"FREQ=DAILY", false}, RRuleRefusalCase{"rrule:FREQ=DAILY", false},
                      RRuleRefusalCase{"", false}, RRuleRefusalCase{"RRULE:", true},
                      RRuleRefusalCase{"RRULE:;;", true}, RRuleRefusalCase{"RRULE:INTERVAL=2", true},
                      RRuleRefusalCase{"RRULE: FREQ=DAILY", true},
                      RRuleRefusalCase{"RRULE:FREQ=YEARLY;FREQ=HALFYEARLY", true},
                      RRuleRefusalCase{"RRULE:FREQ=daily", true}, RRuleRefusalCase{"RRULE:freq=DAILY", true},
                      RRuleRefusalCase{"RRULE:FREQ=DAILY\v", true}));

TEST_F(RRuleCodec, WhiteSpaceAndLineBreaksAtTheEndsAreIgnored)
{
    for (const char16_t *text : {u" \t RRULE:FREQ=DAILY\t ", u"RRULE:FREQ=DAILY\r\n", u"\nRRULE:FREQ=DAILY\n",
                                 u"\u00a0RRULE:FREQ=DAILY\u3000"}) {
        const Reading r = read(QString::fromUtf16(text));
        ASSERT_TRUE(r.rule) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(r.rule->frequency, RecurrenceFrequency::Daily);
    }
    // Line breaks inside the text stay part of it.
    EXPECT_FALSE(read(QStringLiteral("RRULE:FREQ=DAILY\r\n;INTERVAL=2\n")).rule);
}

TEST_F(RRuleCodec, LastFrequencyDecides)
{
    EXPECT_EQ(read(QStringLiteral("RRULE:FREQ=DAILY;FREQ=YEARLY")).rule->frequency,
              RecurrenceFrequency::Yearly);
}

struct RRuleIntervalCase {
    const char *parts;
    qint64 interval;
};

class RRuleInterval : public ::testing::TestWithParam<RRuleIntervalCase>
{
};

TEST_P(RRuleInterval, Reads)
{
    const Reading r = read(QStringLiteral("RRULE:FREQ=DAILY;") + QString::fromUtf8(GetParam().parts));
    ASSERT_TRUE(r.rule);
    EXPECT_EQ(r.rule->interval, GetParam().interval);
}

// What can't be read as a whole number of at least 1 gives 1, or leaves an earlier valid interval
// standing, as in "5" followed by "x". A plus sign is accepted, a leading space and non-ASCII
// digits are not. The largest 64-bit value is still read; one more overflows and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RRuleInterval,
    ::testing::Values(RRuleIntervalCase{";INTERVAL=3;", 3}, RRuleIntervalCase{"INTERVAL=0", 1},
                      RRuleIntervalCase{"INTERVAL=-4", 1}, RRuleIntervalCase{"INTERVAL=+3", 3},
                      RRuleIntervalCase{"INTERVAL=abc", 1}, RRuleIntervalCase{"INTERVAL=", 1},
                      RRuleIntervalCase{"INTERVAL=2=3", 1}, RRuleIntervalCase{"INTERVAL= 2", 1},
                      RRuleIntervalCase{"INTERVAL=\u0662", 1}, // Arabic-Indic two
                      RRuleIntervalCase{"INTERVAL=9223372036854775807", INT64_MAX},
                      RRuleIntervalCase{"INTERVAL=9223372036854775808", 1},
                      RRuleIntervalCase{"INTERVAL=5;INTERVAL=x", 5}));

struct RRuleListCase {
    const char *part;
    // A pointer to member picks the list to check, so one test body serves all the BY parts.
    QList<qint64> RecurrenceRule::*list;
    QList<qint64> expected;
};

class RRuleLists : public ::testing::TestWithParam<RRuleListCase>
{
};

// Entries that are unreadable or out of range are skipped one by one and the rest is sorted:
// "31,-1,0,32,15" becomes -1, 15, 31. Duplicates are kept. When a part is repeated the last one
// replaces the earlier, so minute 5 is gone after "7,6".
TEST_P(RRuleLists, KeepOnlyReadableEntriesInRangeSorted)
{
    const Reading r = read(QStringLiteral("RRULE:FREQ=MONTHLY;") + QString::fromUtf8(GetParam().part));
    ASSERT_TRUE(r.rule);
    EXPECT_EQ((*r.rule).*(GetParam().list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RRuleLists,
    ::testing::Values(RRuleListCase{"BYMONTHDAY=31,-1,0,32,15", &RecurrenceRule::bymonthday, {-1, 15, 31}},
                      RRuleListCase{"BYMONTHDAY=1,,x,+2, 3", &RecurrenceRule::bymonthday, {1, 2}},
                      RRuleListCase{"BYMONTH=3,3", &RecurrenceRule::bymonth, {3, 3}},
                      RRuleListCase{"BYMONTH=0,12,13", &RecurrenceRule::bymonth, {12}},
                      RRuleListCase{"BYHOUR=25,-1,9", &RecurrenceRule::byhour, {-1, 9, 25}},
                      RRuleListCase{"BYSETPOS=-366,367,0,1", &RecurrenceRule::bysetpos, {-366, 1}},
                      RRuleListCase{"BYYEARDAY=366,-367", &RecurrenceRule::byyearday, {366}},
                      RRuleListCase{"BYWEEKNO=53,-54,-53", &RecurrenceRule::byweekno, {-53, 53}},
                      RRuleListCase{"BYMINUTE=5;BYMINUTE=7,6", &RecurrenceRule::byminute, {6, 7}},
                      RRuleListCase{"BYSECOND=x", &RecurrenceRule::bysecond, {}}));

// Digits 0 to 6 stand for Monday to Sunday, while the stored numbers start with Sunday as 1, so
// "0,6" gives 2 and 1. The days are ordered from Monday to Sunday whatever the text's order, and
// duplicates stay. A day with a number before it, such as "1MO", is skipped.
TEST_F(RRuleCodec, ReadsWeekdaySymbols)
{
    struct {
        const char *value;
        QList<int> days;
    } cases[] = {{"SU,MO", {2, 1}}, {"0,6", {2, 1}},   {"1MO,FR", {6}},
                 {"mo", {}},        {"MO,MO", {2, 2}}, {"7,SU", {1}}};
    for (const auto &c : cases) {
        const Reading r = read(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=") + QLatin1String(c.value));
        ASSERT_TRUE(r.rule);
        EXPECT_EQ(r.rule->byweekday, c.days) << c.value;
    }
    EXPECT_EQ(read(QStringLiteral("RRULE:FREQ=WEEKLY;WKST=XX")).rule->firstDayOfWeek, Weekday::Monday);
    EXPECT_EQ(read(QStringLiteral("RRULE:FREQ=WEEKLY;WKST=SU")).rule->firstDayOfWeek, Weekday::Sunday);
    EXPECT_EQ(RRule::weekdayFromSymbol(u"6"), Weekday::Sunday);
    EXPECT_FALSE(RRule::weekdayFromSymbol(u"Mo"));
    // The digit form is one character only, so a leading zero is refused.
    EXPECT_FALSE(RRule::weekdayFromSymbol(u"06"));
}

TEST_F(RRuleCodec, ReadsStartDates)
{
    EXPECT_EQ(read(QStringLiteral("RRULE:FREQ=DAILY;DTSTART=20240315T093000Z")).rule->startDate,
              utc(2024, 3, 15, 9, 30));
    // A date alone is local midnight of that day, with that day's offset (Berlin: +1 in March, +2 in July).
    EXPECT_EQ(read(QStringLiteral("RRULE:FREQ=DAILY;DTSTART=20240315")).rule->startDate,
              utc(2024, 3, 14, 23));
    EXPECT_EQ(read(QStringLiteral("RRULE:FREQ=DAILY;DTSTART=20240715")).rule->startDate,
              utc(2024, 7, 14, 22));
    // Among these are a missing and a doubled Z, month 13, 30 February, hour 24, a date one digit
    // short, year 0 and full-width digits. A bad start never refuses the rule; it only leaves the
    // start at the current time.
    for (const char *bad : {"next", "20240315T093000", "20240315T093000ZZ", "20241315T093000Z", "20240230",
                            "20240315T243000Z", "2024031", "00000101", "２０２４０３１５"}) {
        const Reading r = read(QStringLiteral("RRULE:FREQ=DAILY;DTSTART=") + QString::fromUtf8(bad));
        ASSERT_TRUE(r.rule);
        EXPECT_EQ(r.rule->startDate, Clock::now()) << bad;
    }
}

// COUNT and UNTIL share one end, and the last readable one wins, whichever kind it is. An
// unreadable UNTIL is passed over like a count below 1.
TEST_F(RRuleCodec, ReadsTheEnd)
{
    auto end = [](const char *parts) {
        return read(QStringLiteral("RRULE:FREQ=DAILY;") + QLatin1String(parts)).rule->recurrenceEnd;
    };
    EXPECT_EQ(end("COUNT=5;UNTIL=20241231T000000Z"), RecurrenceEnd::withEndDate(utc(2024, 12, 31)));
    EXPECT_EQ(end("UNTIL=20241231T000000Z;COUNT=5"), RecurrenceEnd::withOccurrenceCount(5));
    // A count below 1 could never end the series; an earlier end stays.
    EXPECT_FALSE(end("COUNT=0"));
    EXPECT_FALSE(end("COUNT=-2"));
    EXPECT_EQ(end("COUNT=3;COUNT=0"), RecurrenceEnd::withOccurrenceCount(3));
    EXPECT_EQ(end("UNTIL=20241231T000000Z;UNTIL=bad"), RecurrenceEnd::withEndDate(utc(2024, 12, 31)));
}

TEST_F(RRuleCodec, IgnoresOtherParts)
{
    const Reading r =
        read(QStringLiteral("RRULE:FREQ=WEEKLY;X-NAME=1;RDATE=20240101;EXDATE=20240102;BYDAY=TU"));
    ASSERT_TRUE(r.rule);
    // The weekday stands after the unknown parts, so finding it shows that they were skipped and
    // did not stop the reading.
    EXPECT_EQ(r.rule->byweekday, QList<int>{Weekday::Tuesday});
}

// Midnight in Berlin on 31 December is 23:00 UTC on the 30th. The rule keeps the moment and not
// the form, so a bare date comes back with a time.
TEST_F(RRuleCodec, DateOnlyUntilIsWrittenBackAsLocalMidnight)
{
    const Reading r = read(QStringLiteral("RRULE:FREQ=DAILY;UNTIL=20241231"));
    ASSERT_TRUE(r.rule);
    EXPECT_TRUE(RRule::rruleText(*r.rule).contains(QLatin1String(";UNTIL=20241230T230000Z")));
}

// What is kept is the meaning, not each detail: fractions of a second are lost and the lists come
// back sorted.
TEST_F(RRuleCodec, RoundTripKeepsTheRule)
{
    RecurrenceRule rule(RecurrenceFrequency::Yearly);
    rule.interval = 4;
    rule.firstDayOfWeek = Weekday::Saturday;
    // At the end of summer time this local time occurs twice. Since the text is in UTC it names
    // one moment, and the check below compares seconds since the epoch, which also leaves out the
    // 999 milliseconds.
    rule.startDate = QDateTime(QDate(2025, 10, 26), QTime(2, 30, 15, 999), QTimeZone("Europe/Berlin"));
    rule.recurrenceEnd = RecurrenceEnd::withEndDate(utc(2031, 2, 3, 4, 5, 6).addMSecs(700));
    rule.bymonth = {11, 2};
    rule.byweekday = {Weekday::Sunday, Weekday::Thursday};
    rule.bysetpos = {-1};
    const Reading r = read(RRule::rruleText(rule));
    ASSERT_TRUE(r.rule);
    EXPECT_EQ(r.rule->frequency, RecurrenceFrequency::Yearly);
    EXPECT_EQ(r.rule->interval, 4);
    EXPECT_EQ(r.rule->firstDayOfWeek, Weekday::Saturday);
    EXPECT_EQ(r.rule->startDate.toSecsSinceEpoch(), rule.startDate.toSecsSinceEpoch());
    // The 700 milliseconds given to the end above are cut off, not rounded up to the next second.
    EXPECT_EQ(r.rule->recurrenceEnd, RecurrenceEnd::withEndDate(utc(2031, 2, 3, 4, 5, 6)));
    EXPECT_EQ(r.rule->bymonth, (QList<qint64>{2, 11}));
    EXPECT_EQ(r.rule->byweekday, (QList<int>{Weekday::Thursday, Weekday::Sunday}));
    EXPECT_EQ(r.rule->bysetpos, QList<qint64>{-1});
}
