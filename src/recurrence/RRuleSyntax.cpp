/*
 * Reads the smallest pieces of RRULE text: white space, integers and dates. The readers return no
 * value as soon as a character does not fit, and leave the choice of a fallback to the caller.
 * Both date forms share the same day check and test the text's length before picking digits by
 * position.
 */
#include "recurrence/RRuleSyntax.h"

#include "platform/SystemRecurrenceRule.h"

#include <QTimeZone>
#include <limits>

namespace
{
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Exactly `count` ASCII digits at `from`, as a number.
std::optional<int> fixedDigits(QStringView text, qsizetype from, int count)
{
    // The text must hold at least from + count characters, because the length is not checked here;
    // the date readers do that beforehand.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(from + i);
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Looks at the first eight characters only, so it serves both the plain date and the date-time
// form. Impossible days such as 20230229 are refused.
std::optional<QDate> calendarDate(QStringView text)
{
    const auto year = fixedDigits(text, 0, 4);
    const auto month = fixedDigits(text, 4, 2);
    const auto day = fixedDigits(text, 6, 2);
    if (!year || !month || !day || *year < 1 || !QDate::isValid(*year, *month, *day))
        return std::nullopt;
    return QDate(*year, *month, *day);
}
} // namespace

bool RRuleSyntax::isWhiteSpace(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
           c.category() == QChar::Separator_Space;
}

QStringView RRuleSyntax::trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<qint64> RRuleSyntax::integer(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits too.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isAsciiDigit(c))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tests for overflow before it can happen, relying on division rounding toward zero. With
        // value at -922337203685477580, a digit of 8 just reaches the minimum and passes, while
        // for 9 the limit is -922337203685477579 and the text is refused.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 is accepted
        // only with a minus sign.
        if (value == min)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<QDateTime> RRuleSyntax::utcDateTime(QStringView text)
{
    // Fixes the layout: eight date digits, "T" at 8, six time digits, "Z" at 15. The reads by
    // position below depend on this length.
    if (text.size() != 16 || text.at(8) != QLatin1Char('T') || text.at(15) != QLatin1Char('Z'))
        return std::nullopt;
    const auto date = calendarDate(text);
    const auto hour = fixedDigits(text, 9, 2);
    const auto minute = fixedDigits(text, 11, 2);
    const auto second = fixedDigits(text, 13, 2);
    if (!date || !hour || !minute || !second || !QTime::isValid(*hour, *minute, *second))
        return std::nullopt;
    return QDateTime(*date, QTime(*hour, *minute, *second), QTimeZone::utc());
}

std::optional<QDateTime> RRuleSyntax::localDate(QStringView text)
{
    if (text.size() != 8)
        return std::nullopt;
    const auto date = calendarDate(text);
    if (!date)
        return std::nullopt;
    // startOfDay copes with days whose midnight falls in a daylight-saving gap.
    const QDateTime midnight = date->startOfDay(Qt::LocalTime);
    // Only moments that can be written back in the date-time form.
    const int utcYear = midnight.toUTC().date().year();
    // East of Greenwich, local midnight of 00010101 still belongs to the day before in UTC, which
    // lies before year 1, so it is refused.
    if (!midnight.isValid() || utcYear < 1 || utcYear > 9999)
        return std::nullopt;
    return midnight;
}

std::optional<QDateTime> RRuleSyntax::date(QStringView text)
{
    // The forms differ in length, 16 against 8 characters, so a faulty date-time cannot slip
    // through as a plain date.
    if (auto moment = utcDateTime(text))
        return moment;
    return localDate(text);
}

QString RRuleSyntax::utcDateTimeText(const QDateTime &moment)
{
    return SystemRecurrenceRule::utcDateTimeText(moment);
}
