#pragma once

#include "platform/calendar/IcalTime.h"

#include <QDateTime>
#include <QList>
#include <libical/ical.h>
#include <optional>

// The series "this and all future" writes when the user moved one
// occurrence and left the rule alone: every instance from that one on,
// moved by the same wall-clock step in the series' own zone (the same
// days and hours later there), and no other. The rule is rewritten so that
// it gives exactly those dates (BYDAY, BYMONTHDAY and WKST moved with them,
// an n-th weekday written as the weekday on the days it now falls on);
// each candidate is checked by expanding it against the old instances
// moved. Where no rule gives them, a series with an end lists its dates;
// one without an end cannot be written so, and nothing is answered.
class SeriesMove
{
public:
    struct Moved {
        // The new DTSTART, a wall time in the old one's zone and form.
        icaltimetype start = icaltime_null_time();
        // The new RRULE, its end included; none: the dates alone.
        std::optional<icalrecurrencetype> rule;
        // The dates after DTSTART (wall times) when there is no rule.
        QList<icaltimetype> dates;
    };

    // start, rule: the old series' DTSTART and RRULE (with its COUNT or
    // UNTIL); from: the instance the change starts at, one the series
    // gives; shift: wall-clock seconds each instance moves. Nothing when
    // from is no instance or no series gives the moved instances.
    static std::optional<Moved> move(const IcalTime &start, const icalrecurrencetype &rule,
                                     const QDateTime &from, qint64 shift);

    // The instant an instant becomes, moved by shift wall-clock seconds in
    // the zone of start.
    static QDateTime moved(const IcalTime &start, const QDateTime &instant, qint64 shift);
    // The wall-clock seconds from a's time to b's in the zone of start.
    static qint64 wallShift(const IcalTime &start, const QDateTime &a, const QDateTime &b);

    // The last instant UNTIL lets in, as the reader takes it; nothing
    // without UNTIL.
    static std::optional<QDateTime> untilInstantOf(const icalrecurrencetype &rule, const IcalTime &start);
    // UNTIL naming an instant, in the form RFC 5545 asks for the series'
    // start: a date for a date series, a floating time for a floating one,
    // else UTC.
    static icaltimetype untilValue(const QDateTime &instant, const IcalTime &start);
};
