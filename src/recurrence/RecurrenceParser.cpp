/*
 * Builds a SystemRecurrenceRule by searching the trimmed text anew for each part instead of
 * splitting it once, so the order of parts does not matter and no prefix is required. Only a
 * missing frequency prevents a rule; other unreadable parts fall back to a default or count as
 * absent. INTERVAL and UNTIL use the last occurrence in exact case, up to a semicolon. The lists
 * and COUNT use the first occurrence in any case, up to the first character that cannot belong to
 * them.
 */
#include "recurrence/RecurrenceParser.h"

#include "recurrence/RRuleSyntax.h"

namespace
{
using DayOfWeek = SystemRecurrenceRule::DayOfWeek;

bool isNumberCharacter(QChar c)
{
    return (c.unicode() >= '0' && c.unicode() <= '9') || c == QLatin1Char(',') || c == QLatin1Char('-') ||
           c == QLatin1Char('+');
}

bool isWeekdayCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(',') || c == QLatin1Char('-') ||
           c == QLatin1Char('+');
}

// The value after the last occurrence of key (case-sensitive), up to ";".
std::optional<QStringView> lastValue(QStringView text, QLatin1String key)
{
    const qsizetype at = text.lastIndexOf(key);
    if (at < 0)
        return std::nullopt;
    // The result is a view into the searched text and must not outlive it.
    QStringView value = text.mid(at + key.size());
    const qsizetype end = value.indexOf(QLatin1Char(';'));
    return end < 0 ? value : value.left(end);
}

// Days are numbered from Sunday as 1 to Saturday as 7, unlike the Monday-based order keys in
// RRule.
std::optional<int> weekdayFromCode(QStringView code)
{
    static const char *const codes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int day = 1; day <= 7; ++day)
        if (code == QLatin1String(codes[day - 1]))
            return day;
    return std::nullopt;
}
} // namespace

QStringView RecurrenceParser::text() const
{
    return RRuleSyntax::trimmed(ruleString);
}

std::optional<SystemRecurrenceRule> RecurrenceParser::parsedRule() const
{
    const auto freq = frequency();
    if (!freq)
        return std::nullopt;
    return SystemRecurrenceRule(
        *freq, interval(), daysOfTheWeek(), numberList(QStringLiteral("BYMONTHDAY="), -31, 31),
        numberList(QStringLiteral("BYMONTH="), 1, 12), numberList(QStringLiteral("BYWEEKNO="), -53, 53),
        numberList(QStringLiteral("BYYEARDAY="), -366, 366),
        numberList(QStringLiteral("BYSETPOS="), -366, 366), recurrenceEnd());
}

std::optional<SystemRecurrenceRule::Frequency> RecurrenceParser::frequency() const
{
    using F = SystemRecurrenceRule::Frequency;
    const QStringView t = text();
    // The tests run in a fixed order, so with several FREQ parts the order here decides, not the
    // text: "FREQ=YEARLY;FREQ=DAILY" is daily. HOURLY and finer frequencies match nothing and give
    // no rule.
    if (t.contains(QLatin1String("FREQ=DAILY")))
        return F::Daily;
    if (t.contains(QLatin1String("FREQ=WEEKLY")))
        return F::Weekly;
    if (t.contains(QLatin1String("FREQ=MONTHLY")))
        return F::Monthly;
    if (t.contains(QLatin1String("FREQ=YEARLY")))
        return F::Yearly;
    return std::nullopt;
}

qint64 RecurrenceParser::interval() const
{
    const auto value = lastValue(text(), QLatin1String("INTERVAL="));
    if (!value)
        return 1;
    const auto n = RRuleSyntax::integer(*value);
    // An interval that is missing, unreadable or below 1 counts as 1.
    return n && *n >= 1 ? *n : 1;
}

std::optional<QStringList> RecurrenceParser::matchedPieces(const QString &key, bool weekdayCharacters) const
{
    const QStringView t = text();
    // The "=" inside the key matters: it keeps "BYMONTH=" from matching the start of
    // "BYMONTHDAY=".
    const qsizetype at = t.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    qsizetype end = at + key.size();
    // The value stops at the first foreign character, not just at a semicolon: "BYMONTHDAY=1,2 ,3"
    // yields 1 and 2.
    while (end < t.size() &&
           (weekdayCharacters ? isWeekdayCharacter(t.at(end)) : isNumberCharacter(t.at(end))))
        ++end;
    QStringList pieces;
    for (QStringView piece : t.mid(at + key.size(), end - at - key.size()).split(QLatin1Char(',')))
        pieces << piece.toString();
    return pieces;
}

SystemRecurrenceRule::Numbers RecurrenceParser::numberList(const QString &key, int min, int max) const
{
    const auto pieces = matchedPieces(key, false);
    if (!pieces)
        return std::nullopt;
    QList<int> numbers;
    for (const QString &piece : *pieces) {
        const auto n = RRuleSyntax::integer(piece);
        // The range check comes before the narrowing to int, so a huge 64-bit number cannot wrap
        // into a valid one. Zero is dropped for each list.
        if (n && *n >= min && *n <= max && *n != 0)
            numbers << static_cast<int>(*n);
    }
    // A list without a usable number is reported like an absent part, so callers do not meet an
    // empty list.
    if (numbers.isEmpty())
        return std::nullopt;
    return numbers;
}

std::optional<QList<DayOfWeek>> RecurrenceParser::daysOfTheWeek() const
{
    const auto pieces = matchedPieces(QStringLiteral("BYDAY="), true);
    if (!pieces)
        return std::nullopt;
    QList<DayOfWeek> days;
    for (const QString &piece : *pieces) {
        const QStringView entry(piece);
        if (entry.size() < 2)
            continue;
        // The day code is the last two characters and what precedes it is the week number: "-1FR"
        // gives day 6 with week -1, and "FR" gives week 0.
        const auto day = weekdayFromCode(entry.right(2));
        if (!day)
            continue;
        int weekNumber = 0;
        if (entry.size() > 2) {
            // A prefix that is not an integer is ignored and the day is kept with week 0, whereas
            // a number beyond 53 either way drops the entry.
            if (const auto n = RRuleSyntax::integer(entry.left(entry.size() - 2))) {
                if (*n < -53 || *n > 53)
                    continue; // no such week: leave this entry out
                weekNumber = static_cast<int>(*n);
            }
        }
        days << DayOfWeek{*day, weekNumber};
    }
    if (days.isEmpty())
        return std::nullopt;
    return days;
}

std::optional<RecurrenceEnd> RecurrenceParser::recurrenceEnd() const
{
    // A readable UNTIL takes precedence over COUNT, wherever the two stand in the text.
    if (const auto until = lastValue(text(), QLatin1String("UNTIL="))) {
        if (const auto moment = RRuleSyntax::date(*until))
            return RecurrenceEnd::withEndDate(*moment);
        // An unreadable end date falls back to COUNT, if any.
    }
    const auto pieces = matchedPieces(QStringLiteral("COUNT="), false);
    if (!pieces)
        return std::nullopt;
    // There is a first piece even for "COUNT=", because splitting an empty value yields one empty
    // string, which then fails as an integer. For "COUNT=5,7" the 5 is used.
    const auto count = RRuleSyntax::integer(pieces->first());
    if (!count || *count < 1)
        return std::nullopt;
    return RecurrenceEnd::withOccurrenceCount(*count);
}
