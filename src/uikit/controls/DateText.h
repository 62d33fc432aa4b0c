#pragma once

#include <QDateTime>
#include <QString>

// Dates as the controls show them, in the user's locale.
class DateText
{
public:
    // The medium date ("Mar 17, 2026"), with the short time after it when
    // withTime ("Mar 17, 2026, 10:42 AM").
    static QString medium(const QDateTime &date, bool withTime);
    // A date the user typed: the medium or the short date of the locale
    // (four-digit years) or ISO, with the short time after it when withTime.
    // A part not typed (the time, or a time not shown) is taken from
    // reference, or midnight without one. Invalid when the text is no date.
    static QDateTime parse(const QString &text, bool withTime, const QDateTime &reference);
};
