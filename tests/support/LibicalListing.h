#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The occurrences the .ics files of a folder give as libical's own
// recurrence iterator reads them, a reader beside the app's: RRULE from
// DTSTART (a DTSTART the rule does not give is left out, as the iterator
// leaves it out), RDATE, EXDATE and RECURRENCE-ID overrides, each start in
// UTC. Zones are the file's VTIMEZONEs, else libical's built-in ones.
class LibicalListing
{
public:
    struct Occurrence {
        QString uid;
        QDateTime start;
        QString title;
    };
    // Starts in [from, to), sorted by start.
    static QList<Occurrence> folder(const QString &path, const QDateTime &from, const QDateTime &to);
};
