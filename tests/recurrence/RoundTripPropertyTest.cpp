// Property tests: any rule written and read back keeps every field that the
// text carries, for a few thousand generated rules.
#include "recurrence/RRule.h"
#include "recurrence/RecurrenceRuleConversion.h"

#include <QTimeZone>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace
{
// Source of random rules from a fixed seed, so a failing run can be repeated with the same rules.
// Many values are deliberately out of range, because writing and reading must cope with them.
class Generator
{
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Both ends are included, and low must not exceed high.
    qint64 between(qint64 low, qint64 high)
    {
        return std::uniform_int_distribution<qint64>(low, high)(m_random);
    }
    bool chance(int percent) { return between(1, 100) <= percent; }

    // Mostly near the ranges of the lists, sometimes anywhere.
    qint64 listValue()
    {
        // The usual span of -400 to 400 reaches past the widest list limit of 366, so valid and
        // refused values both turn up often. The rest covers the full 64 bits, to catch arithmetic
        // that overflows.
        return chance(90) ? between(-400, 400)
                          : between(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    }

    QList<qint64> numbers()
    {
        QList<qint64> list;
        // The length is drawn once, at most 3 for half of the lists and at most 12 for the others.
        // Values are neither sorted nor unique, and the list may be empty.
        for (qint64 n = between(0, chance(50) ? 3 : 12); n > 0; --n)
            list << listValue();
        return list;
    }

    QDateTime moment()
    {
        // 1970 .. 2200, with milliseconds, in zones with odd offsets too.
        static const QByteArray zones[] = {"UTC", "Europe/Berlin", "Asia/Kolkata", "America/St_Johns",
                                           "Pacific/Chatham"};
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(between(0, 7258118400000LL), QTimeZone::utc());
        // Only the time zone changes here, not the instant, so the written text must account for
        // the offset.
        return utc.toTimeZone(QTimeZone(zones[between(0, 4)]));
    }

    RecurrenceRule rule()
    {
        RecurrenceRule r(static_cast<RecurrenceFrequency>(between(0, 6)));
        // Includes zero and negative intervals, which have to read back as 1.
        r.interval = chance(80) ? between(-3, 1000) : listValue();
        r.firstDayOfWeek = static_cast<int>(between(1, 7));
        r.startDate = moment();
        switch (between(0, 2)) {
        case 0:
            break;
        case 1:
            r.recurrenceEnd = RecurrenceEnd::withEndDate(moment());
            break;
        default:
            // Counts from -2 to 0 are produced on purpose: they describe no end and must disappear
            // in the round trip.
            r.recurrenceEnd = RecurrenceEnd::withOccurrenceCount(chance(80) ? between(-2, 500) : listValue());
        }
        r.bysetpos = numbers();
        r.byyearday = numbers();
        r.bymonth = numbers();
        r.byweekno = numbers();
        r.bymonthday = numbers();
        // Up to nine draws from seven weekdays, so repeated days occur and have to survive.
        for (qint64 n = between(0, 9); n > 0; --n)
            r.byweekday << static_cast<int>(between(1, 7));
        r.byhour = numbers();
        r.byminute = numbers();
        r.bysecond = numbers();
        return r;
    }

private:
    std::mt19937_64 m_random;
};

// Predicts what reading keeps of a list: values outside low to high are dropped and the rest is
// sorted, with duplicates left in. For example, 400, 5, 0, -3, 5 with limits of 366 and no zero
// becomes -3, 5, 5.
QList<qint64> inRange(QList<qint64> list, qint64 low, qint64 high, bool zeroAllowed)
{
    list.removeIf([&](qint64 v) { return v < low || v > high || (!zeroAllowed && v == 0); });
    std::sort(list.begin(), list.end());
    return list;
}

QList<qint64> sorted(QList<qint64> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The text carries no milliseconds, so moments are compared as seconds since the epoch. That also
// makes the comparison independent of the time zone.
qint64 wholeSeconds(const QDateTime &moment)
{
    return moment.toSecsSinceEpoch();
}
} // namespace

TEST(RoundTripProperty, AWrittenRuleReadBackKeepsItsFields)
{
    Generator generate(20240315);
    for (int i = 0; i < 20000; ++i) {
        const RecurrenceRule rule = generate.rule();
        const QString text = RRule::rruleText(rule);
        // Adds the written text to each failure message, which is enough to reproduce the case
        // without the generator.
        SCOPED_TRACE(text.toStdString());
        const auto back = RRule::parseRRuleText(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->frequency, rule.frequency);
        EXPECT_EQ(back->interval, std::max<qint64>(rule.interval, 1));
        EXPECT_EQ(back->firstDayOfWeek, rule.firstDayOfWeek);
        EXPECT_EQ(wholeSeconds(back->startDate), wholeSeconds(rule.startDate));
        // An occurrence count below 1 is treated like no end at all, so both have to read back
        // empty.
        if (!rule.recurrenceEnd ||
            (!rule.recurrenceEnd->hasEndDate() && rule.recurrenceEnd->occurrenceCount() < 1)) {
            EXPECT_FALSE(back->recurrenceEnd);
        } else if (rule.recurrenceEnd->hasEndDate()) {
            ASSERT_TRUE(back->recurrenceEnd && back->recurrenceEnd->hasEndDate());
            EXPECT_EQ(wholeSeconds(back->recurrenceEnd->endDate()),
                      wholeSeconds(rule.recurrenceEnd->endDate()));
        } else {
            EXPECT_EQ(back->recurrenceEnd, rule.recurrenceEnd);
        }
        EXPECT_EQ(back->bysetpos, inRange(rule.bysetpos, -366, 366, false));
        EXPECT_EQ(back->byyearday, inRange(rule.byyearday, -366, 366, false));
        EXPECT_EQ(back->bymonth, inRange(rule.bymonth, 1, 12, true));
        EXPECT_EQ(back->byweekno, inRange(rule.byweekno, -53, 53, false));
        EXPECT_EQ(back->bymonthday, inRange(rule.bymonthday, -31, 31, false));
        QList<int> days = rule.byweekday;
        // Weekdays come back ordered from Monday, whatever order the rule had, with repeated days
        // kept.
        Weekday::sortMondayFirst(days);
        EXPECT_EQ(back->byweekday, days);
        // No range is applied to hours, minutes and seconds: an hour of 400 is expected back and
        // only the order changes.
        EXPECT_EQ(back->byhour, sorted(rule.byhour));
        EXPECT_EQ(back->byminute, sorted(rule.byminute));
        EXPECT_EQ(back->bysecond, sorted(rule.bysecond));
        // What was read once is written the same way again.
        EXPECT_EQ(RRule::rruleText(*RRule::parseRRuleText(RRule::rruleText(*back))), RRule::rruleText(*back));
        // Stops at the first bad rule, since one fault would otherwise be reported for thousands
        // of them.
        if (HasFailure())
            break;
    }
}

TEST(RoundTripProperty, ASystemRuleWrittenAndReadBackIsTheSame)
{
    using Rule = SystemRecurrenceRule;
    Generator generate(7);
    // Leaves the list out in 40 of 100 cases, otherwise gives one to six values. Zero is drawn
    // again, because the ranges for days and weeks run across it and this test wants only values
    // that come back unchanged.
    auto numbers = [&](int low, int high) -> Rule::Numbers {
        if (generate.chance(40))
            return std::nullopt;
        QList<int> list;
        for (qint64 n = generate.between(1, 6); n > 0; --n) {
            int v = 0;
            while (v == 0)
                v = static_cast<int>(generate.between(low, high));
            list << v;
        }
        return list;
    };
    for (int i = 0; i < 20000; ++i) {
        std::optional<QList<Rule::DayOfWeek>> days;
        if (generate.chance(60)) {
            days.emplace();
            for (qint64 n = generate.between(1, 5); n > 0; --n)
                days->append({static_cast<int>(generate.between(1, 7)),
                              generate.chance(50) ? 0 : static_cast<int>(generate.between(-53, 53))});
        }
        std::optional<RecurrenceEnd> end;
        // The second chance counts only when the first fails, so about 30 percent get a count, 35
        // percent an end date and 35 percent no end. The dates are whole seconds in UTC, which
        // lets the rules be compared directly.
        if (generate.chance(30))
            end = RecurrenceEnd::withOccurrenceCount(generate.between(1, 1000));
        else if (generate.chance(50))
            end = RecurrenceEnd::withEndDate(
                QDateTime::fromSecsSinceEpoch(generate.between(0, 7258118400LL), QTimeZone::utc()));
        const Rule rule(static_cast<Rule::Frequency>(generate.between(0, 3)), generate.between(1, 99999),
                        days, numbers(-31, 31), numbers(1, 12), numbers(-53, 53), numbers(-366, 366),
                        numbers(-366, 366), end);
        const auto text = RecurrenceRuleConversion::stringForICalendar(rule);
        ASSERT_TRUE(text);
        SCOPED_TRACE(text->toStdString());
        // Unlike the test above, this demands full equality, with no sorting or filtering
        // beforehand, because the generated values stay within their limits.
        ASSERT_EQ(RecurrenceRuleConversion::recurrenceRuleFromString(*text), rule);
        // The task side reads the same text too.
        const auto taskRule = RRule::parseRRuleText(*text);
        ASSERT_TRUE(taskRule);
        // Only the interval is compared on this side; the point is that the other reader accepts
        // the text.
        EXPECT_EQ(taskRule->interval, rule.interval());
    }
}
