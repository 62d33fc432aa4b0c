#pragma once

#include <QDateTime>
#include <QString>

// The note panel's line about when the note was made, relative to now:
// tomorrow, yesterday, today or any other day, tested in that order on the
// local calendar's days (a daylight-saving day is one day like any other).
class NoteCreateDate
{
public:
    // Empty for an invalid date.
    static QString text(const QDateTime &creationDate, const QDateTime &now);
};
