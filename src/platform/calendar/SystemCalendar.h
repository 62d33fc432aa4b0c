#pragma once

#include <QColor>
#include <QString>

// One calendar of the system calendar, as a value taken at the last scan.
// The identifier is the calendar's folder relative to the calendar root and
// stays the same for the life of the folder.
struct SystemCalendar {
    QString identifier;
    QString title;
    QColor color;
    QString sourceIdentifier;
    bool allowsContentModifications = true;
    // Some of its files could not be read; their last good contents stand in
    // for them (an unreadable file is never taken for a deleted event).
    bool readErrors = false;

    bool hasReadErrors() const { return readErrors; }
    bool operator==(const SystemCalendar &) const = default;
};
