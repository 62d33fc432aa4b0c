#pragma once

#include <QDateTime>
#include <QStringView>
#include <optional>

// The strict lexical rules shared by both RRULE readers. Nothing here
// depends on the user's locale: digits are ASCII, dates are Gregorian.
class RRuleSyntax
{
public:
    // Tab, CR, LF and the Unicode space separators.
    static bool isWhiteSpace(QChar c);
    static QStringView trimmed(QStringView text);

    // An optional "+" or "-" and one or more ASCII digits, nothing else,
    // within the signed 64-bit range.
    static std::optional<qint64> integer(QStringView text);

    // "yyyyMMddTHHmmssZ" in UTC.
    static std::optional<QDateTime> utcDateTime(QStringView text);
    // "yyyyMMdd": local midnight of that day.
    static std::optional<QDateTime> localDate(QStringView text);
    // Either form, the date-time form first.
    static std::optional<QDateTime> date(QStringView text);

    // Writes a moment in the date-time form, in UTC.
    static QString utcDateTimeText(const QDateTime &moment);
};
