#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <libical/ical.h>

// The time zones a file's TZIDs name: its own VTIMEZONEs, each the one
// expansion of its definition the process keeps. libical expands a zone's
// whole history at its first use, and again, from its first observance, for
// every later year asked past what it covered. So a definition is expanded
// once per launch, through the last year libical expands, by the thread
// that first meets it (the reading threads, off the window's), and every
// file holding the same definition shares it. Onset rules of BYMONTH,
// BYMONTHDAY and BYDAY are counted out here: libical's iterator searches
// about a second for each whose days never meet (a Horde invitation's
// America/Sao_Paulo has 19 such among its 66 observances). A rule asking
// for more than a few onsets a year (no real zone does; a small hand-made
// block can ask for millions) is counted through the years the sync
// window needs only, those around the year of Clock::now().
class IcalZones
{
public:
    IcalZones() = default;
    // The zones of root's VTIMEZONEs; a definition met for the first time is
    // expanded here.
    explicit IcalZones(icalcomponent *root);
    void add(icalcomponent *vtimezone);
    // A zone of the process (a built-in one) under a TZID.
    void insert(const char *tzid, icaltimezone *zone);
    // The file's zone of this TZID, or null.
    icaltimezone *find(const char *tzid) const;
    // The file defines this TZID without usable onsets (an observance
    // without DTSTART or TZOFFSETTO) and the system has no zone of that
    // name: times in it cannot be read.
    bool isUnusable(const char *tzid) const;
    // Whether a VTIMEZONE gives an onset for each of its observances.
    static bool hasOnsets(icalcomponent *vtimezone);
    // Makes libical's table of built-in zones, once a process. libical makes
    // it on the first look-up without a lock: a second thread looking a zone
    // up meanwhile walks a table still growing. Called before any look-up.
    static void prepareBuiltins();

    // Definitions expanded so far (tests, benches).
    static int expansions();
    // The last year an expansion covers: an instant past it is taken 400
    // years (a whole cycle of the Gregorian calendar) earlier, where a
    // zone's rules give the same offset, so that no later use expands the
    // zone again.
    static constexpr int LastExpandedYear = 2577;

private:
    QHash<QByteArray, icaltimezone *> m_byTzid;
    QSet<QByteArray> m_unusable;
};
