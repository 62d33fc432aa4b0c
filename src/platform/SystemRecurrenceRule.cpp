/*
 * Holds a recurrence rule as plain values and writes it as RFC 5545 text. Each part is collected
 * as "KEY=value" in a fixed order and the parts are joined with semicolons, so equal rules give
 * equal text. Optional parts that are absent or empty are left out, while the frequency and the
 * interval are written for every rule.
 */
#include "platform/SystemRecurrenceRule.h"

#include <QStringList>

namespace
{
QString frequencyName(SystemRecurrenceRule::Frequency frequency)
{
    switch (frequency) {
    case SystemRecurrenceRule::Frequency::Daily:
        return QStringLiteral("DAILY");
    case SystemRecurrenceRule::Frequency::Weekly:
        return QStringLiteral("WEEKLY");
    case SystemRecurrenceRule::Frequency::Monthly:
        return QStringLiteral("MONTHLY");
    case SystemRecurrenceRule::Frequency::Yearly:
        return QStringLiteral("YEARLY");
    }
    // Reached only by a value that none of the cases names, which is then written as daily.
    return QStringLiteral("DAILY");
}

QString digits(int value, int width)
{
    // Pads with zeros on the left: 7 at width 2 gives "07". A longer number is not cut.
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

void appendNumbers(QStringList &parts, const char *key, const SystemRecurrenceRule::Numbers &numbers)
{
    // An absent list and an empty one both write nothing, since a key without a value would not be
    // a valid part.
    if (!numbers || numbers->isEmpty())
        return;
    QStringList entries;
    for (int n : *numbers)
        entries << QString::number(n);
    parts << QLatin1String(key) + QLatin1Char('=') + entries.join(QLatin1Char(','));
}
} // namespace

SystemRecurrenceRule::SystemRecurrenceRule(Frequency frequency, qint64 interval,
                                           std::optional<QList<DayOfWeek>> daysOfTheWeek,
                                           Numbers daysOfTheMonth, Numbers monthsOfTheYear,
                                           Numbers weeksOfTheYear, Numbers daysOfTheYear,
                                           Numbers setPositions, std::optional<RecurrenceEnd> end)
    : m_frequency(frequency), m_interval(interval), m_daysOfTheWeek(std::move(daysOfTheWeek)),
      m_daysOfTheMonth(std::move(daysOfTheMonth)), m_monthsOfTheYear(std::move(monthsOfTheYear)),
      m_weeksOfTheYear(std::move(weeksOfTheYear)), m_daysOfTheYear(std::move(daysOfTheYear)),
      m_setPositions(std::move(setPositions)), m_end(std::move(end))
{
}

QString SystemRecurrenceRule::weekdayCode(int dayOfTheWeek)
{
    static const char *const codes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    // Days count from 1 for Sunday to 7 for Saturday; anything else gives an empty string, which
    // the caller takes as a day to skip.
    if (dayOfTheWeek < 1 || dayOfTheWeek > 7)
        return QString();
    return QLatin1String(codes[dayOfTheWeek - 1]);
}

QString SystemRecurrenceRule::utcDateTimeText(const QDateTime &moment)
{
    // The closing 'Z' marks UTC, so the moment is converted before it is split: 09:07:00 on 5
    // March 2024 at UTC+2 gives "20240305T070700Z".
    const QDateTime utc = moment.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return digits(d.year(), 4) + digits(d.month(), 2) + digits(d.day(), 2) + QLatin1Char('T') +
           digits(t.hour(), 2) + digits(t.minute(), 2) + digits(t.second(), 2) + QLatin1Char('Z');
}

QString SystemRecurrenceRule::rfc5545Text() const
{
    QStringList parts;
    parts << QStringLiteral("FREQ=") + frequencyName(m_frequency);
    parts << QStringLiteral("INTERVAL=") + QString::number(m_interval);
    // An end is either a date or a count, so UNTIL and COUNT never appear together; without an end
    // the rule has neither and goes on forever.
    if (m_end) {
        if (m_end->hasEndDate())
            parts << QStringLiteral("UNTIL=") + utcDateTimeText(m_end->endDate());
        else
            parts << QStringLiteral("COUNT=") + QString::number(m_end->occurrenceCount());
    }
    if (m_daysOfTheWeek && !m_daysOfTheWeek->isEmpty()) {
        QStringList days;
        for (const DayOfWeek &day : *m_daysOfTheWeek) {
            const QString code = weekdayCode(day.dayOfTheWeek);
            if (code.isEmpty())
                continue;
            // A week number of 0 means every such day: day 6 gives "FR" with 0, "2FR" with 2 and
            // "-1FR" with -1, the last Friday.
            days << (day.weekNumber != 0 ? QString::number(day.weekNumber) + code : code);
        }
        // Tested again because every day in the list may have been skipped above, and BYDAY would
        // then have no value.
        if (!days.isEmpty())
            parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
    }
    appendNumbers(parts, "BYMONTHDAY", m_daysOfTheMonth);
    appendNumbers(parts, "BYMONTH", m_monthsOfTheYear);
    appendNumbers(parts, "BYWEEKNO", m_weeksOfTheYear);
    appendNumbers(parts, "BYYEARDAY", m_daysOfTheYear);
    appendNumbers(parts, "BYSETPOS", m_setPositions);
    return parts.join(QLatin1Char(';'));
}

QString SystemRecurrenceRule::description() const
{
    // A daily rule with interval 1 and nothing else reads "SystemRecurrenceRule (daily) RRULE
    // FREQ=DAILY;INTERVAL=1".
    return QStringLiteral("SystemRecurrenceRule (%1) RRULE %2")
        .arg(frequencyName(m_frequency).toLower(), rfc5545Text());
}

bool SystemRecurrenceRule::operator==(const SystemRecurrenceRule &other) const
{
    // Compares the stored values, not the text: lists must match in order, and an absent list
    // differs from an empty one although both write the same text.
    return m_frequency == other.m_frequency && m_interval == other.m_interval &&
           m_daysOfTheWeek == other.m_daysOfTheWeek && m_daysOfTheMonth == other.m_daysOfTheMonth &&
           m_monthsOfTheYear == other.m_monthsOfTheYear && m_weeksOfTheYear == other.m_weeksOfTheYear &&
           m_daysOfTheYear == other.m_daysOfTheYear && m_setPositions == other.m_setPositions &&
           m_end == other.m_end;
}
