/*
 * Converts between a RecurrenceRule and one line of RRULE text. Writing emits the parts in a fixed
 * order and drops list values outside their range. Reading accepts the parts in any order, applies
 * the same ranges, and passes over unknown or malformed pieces; a missing prefix or frequency is
 * what makes it fail. Lists come back sorted, so a rule that is written and read again may hold
 * its values in another order.
 */
#include "recurrence/RRule.h"

#include "recurrence/RRuleSyntax.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{
// Inclusive bounds for the values of one list part. Zero needs its own flag because it lies inside
// ranges such as -31 to 31, where counting starts at 1 or, from the end, at -1.
struct Range {
    qint64 min;
    qint64 max;
    bool zeroAllowed;
    bool contains(qint64 v) const { return v >= min && v <= max && (zeroAllowed || v != 0); }
};

constexpr Range kSetPosRange{-366, 366, false};
constexpr Range kYearDayRange{-366, 366, false};
constexpr Range kMonthRange{1, 12, true};
constexpr Range kWeekNoRange{-53, 53, false};
constexpr Range kMonthDayRange{-31, 31, false};
constexpr Range kAnyRange{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), true};

// Filters before writing, so a list without a usable value, such as BYMONTH holding just 13, adds
// no part at all instead of a bare "BYMONTH=".
void appendList(QString &text, const char *key, const QList<qint64> &values, const Range &range)
{
    QStringList entries;
    for (qint64 v : values)
        if (range.contains(v))
            entries << QString::number(v);
    if (entries.isEmpty())
        return;
    text += QLatin1String(key) + QLatin1Char('=') + entries.join(QLatin1Char(',')) + QLatin1Char(';');
}

void appendPart(QString &text, const char *key, const QString &value)
{
    text += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char(';');
}

QList<qint64> readList(QStringView value, const Range &range)
{
    QList<qint64> result;
    for (QStringView entry : value.split(QLatin1Char(','))) {
        // Each entry is judged alone: for BYMONTHDAY, "5,x,40,-1" loses x and 40, and the rest is
        // sorted to -1, 5. Duplicates are kept.
        const auto number = RRuleSyntax::integer(entry);
        if (number && range.contains(*number))
            result.append(*number);
    }
    std::sort(result.begin(), result.end());
    return result;
}
} // namespace

std::optional<int> RRule::weekdayFromSymbol(QStringView symbol)
{
    static const char *const codes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    for (int key = 0; key < 7; ++key) {
        // The index counts from Monday, so "TU" and "1" both reach fromOrderKey with 1. Matching
        // is case-sensitive.
        if (symbol == QLatin1String(codes[key]) ||
            (symbol.size() == 1 && symbol.at(0).unicode() == '0' + key))
            return Weekday::fromOrderKey(key);
    }
    return std::nullopt;
}

QString RRule::rruleText(const RecurrenceRule &rule)
{
    QString text = QStringLiteral("RRULE:");
    appendPart(text, "FREQ", RecurrenceFrequencyName::of(rule.frequency));
    // The reader raises an interval below 1 to 1 in the same way, so both directions agree.
    appendPart(text, "INTERVAL", QString::number(rule.interval < 1 ? 1 : rule.interval));
    if (Weekday::isValid(rule.firstDayOfWeek))
        appendPart(text, "WKST", Weekday::rruleCode(rule.firstDayOfWeek));
    if (rule.startDate.isValid())
        appendPart(text, "DTSTART", RRuleSyntax::utcDateTimeText(rule.startDate));
    if (rule.recurrenceEnd) {
        // An end is written as either UNTIL or COUNT. If its end date is invalid, neither part
        // appears and the text carries no end.
        if (rule.recurrenceEnd->hasEndDate()) {
            if (rule.recurrenceEnd->endDate().isValid())
                appendPart(text, "UNTIL", RRuleSyntax::utcDateTimeText(rule.recurrenceEnd->endDate()));
        } else {
            appendPart(text, "COUNT", QString::number(rule.recurrenceEnd->occurrenceCount()));
        }
    }
    appendList(text, "BYSETPOS", rule.bysetpos, kSetPosRange);
    appendList(text, "BYYEARDAY", rule.byyearday, kYearDayRange);
    appendList(text, "BYMONTH", rule.bymonth, kMonthRange);
    appendList(text, "BYWEEKNO", rule.byweekno, kWeekNoRange);
    appendList(text, "BYMONTHDAY", rule.bymonthday, kMonthDayRange);
    QStringList days;
    for (int day : rule.byweekday)
        if (Weekday::isValid(day))
            days << Weekday::rruleCode(day);
    if (!days.isEmpty())
        appendPart(text, "BYDAY", days.join(QLatin1Char(',')));
    appendList(text, "BYHOUR", rule.byhour, kAnyRange);
    appendList(text, "BYMINUTE", rule.byminute, kAnyRange);
    appendList(text, "BYSECOND", rule.bysecond, kAnyRange);
    // Each part was written with a closing semicolon, so exactly one is left over at the end.
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text;
}

std::optional<RecurrenceRule> RRule::parseRRuleText(const QString &input)
{
    // The views taken from here on point into input, which outlives them because it stays alive
    // for the whole call.
    const QStringView text = RRuleSyntax::trimmed(input);
    if (!text.startsWith(QLatin1String("RRULE:")))
        return std::nullopt;

    // Daily is just a placeholder. The frequency that was read is kept apart in an optional, so
    // that a missing FREQ can be told from a real DAILY.
    RecurrenceRule rule(RecurrenceFrequency::Daily);
    std::optional<RecurrenceFrequency> frequency;
    for (QStringView piece : text.mid(6).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto parts = piece.split(QLatin1Char('='));
        // A piece needs exactly one "=" and a value. "COUNT=" or "A=B=C" is skipped without
        // failing the whole text.
        if (parts.size() != 2 || parts.at(1).isEmpty())
            continue;
        const QStringView key = parts.at(0);
        const QStringView value = parts.at(1);
        if (key == QLatin1String("FREQ")) {
            // Assigned even when parsing fails, so with several FREQ parts the last one decides,
            // and an unreadable last one makes the text invalid.
            frequency = RecurrenceFrequencyName::parse(value);
        } else if (key == QLatin1String("INTERVAL")) {
            if (const auto n = RRuleSyntax::integer(value))
                rule.interval = *n < 1 ? 1 : *n;
        } else if (key == QLatin1String("WKST")) {
            if (const auto day = weekdayFromSymbol(value))
                rule.firstDayOfWeek = *day;
        } else if (key == QLatin1String("DTSTART")) {
            if (const auto moment = RRuleSyntax::date(value))
                rule.startDate = *moment;
        } else if (key == QLatin1String("UNTIL")) {
            // UNTIL and COUNT fill the same field, so if both are readable, the later one in the
            // text replaces the earlier.
            if (const auto moment = RRuleSyntax::date(value))
                rule.recurrenceEnd = RecurrenceEnd::withEndDate(*moment);
        } else if (key == QLatin1String("COUNT")) {
            // A count below 1 could never end the series: ignore it.
            if (const auto n = RRuleSyntax::integer(value); n && *n >= 1)
                rule.recurrenceEnd = RecurrenceEnd::withOccurrenceCount(*n);
        } else if (key == QLatin1String("BYSETPOS")) {
            // A repeated list part replaces the earlier list rather than adding to it, even when
            // none of its own entries is usable.
            rule.bysetpos = readList(value, kSetPosRange);
        } else if (key == QLatin1String("BYYEARDAY")) {
            rule.byyearday = readList(value, kYearDayRange);
        } else if (key == QLatin1String("BYMONTH")) {
            rule.bymonth = readList(value, kMonthRange);
        } else if (key == QLatin1String("BYWEEKNO")) {
            rule.byweekno = readList(value, kWeekNoRange);
        } else if (key == QLatin1String("BYMONTHDAY")) {
            rule.bymonthday = readList(value, kMonthDayRange);
        } else if (key == QLatin1String("BYDAY")) {
            QList<int> days;
            for (QStringView entry : value.split(QLatin1Char(',')))
                if (const auto day = weekdayFromSymbol(entry))
                    days.append(*day);
            // Days end up in week order from Monday whatever the text order: "FR,MO" becomes
            // Monday, Friday.
            Weekday::sortMondayFirst(days);
            rule.byweekday = days;
        } else if (key == QLatin1String("BYHOUR")) {
            rule.byhour = readList(value, kAnyRange);
        } else if (key == QLatin1String("BYMINUTE")) {
            rule.byminute = readList(value, kAnyRange);
        } else if (key == QLatin1String("BYSECOND")) {
            rule.bysecond = readList(value, kAnyRange);
        }
    }
    if (!frequency) {
        std::fputs("error: invalid frequency\n", stdout);
        std::fflush(stdout);
        return std::nullopt;
    }
    rule.frequency = *frequency;
    return rule;
}
