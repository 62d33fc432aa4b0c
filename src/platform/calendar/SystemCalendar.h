#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// One calendar of the system calendar, as a value taken at the last scan.
// The identifier is the calendar's folder relative to the calendar root and
// stays the same for the life of the folder.
struct SystemCalendar {
    QString identifier;
    QString title;
    QColor color;
    QString sourceIdentifier;
    bool allowsContentModifications = true;
    // Writable by the calendar settings, but its folder cannot be written for
    // now (its permissions, a read-only mount): read-only meanwhile, yet the
    // same calendar, so a chosen one stays chosen and edits to its events
    // wait to be written.
    bool unwritableForNow = false;
    // Some of its files could not be read; their last good contents stand in
    // for them (an unreadable file is never taken for a deleted event).
    bool readErrors = false;
    // Whether every unreadable file told the UIDs of its events (heldUids):
    // a deletion waits only for those. Otherwise none of its events is
    // known to be gone.
    bool heldUidsKnown = false;
    QStringList heldUids;
    // The files that could not be read, by name, and those of them whose
    // events could not be told at all (no UID in it, or it could not be
    // opened): each holds every deletion in the calendar. With read errors
    // and no file named, the folder itself could not be listed.
    QStringList unreadableFiles;
    QStringList untoldFiles;
    // Those of the unreadable files that were read but for some events
    // that cannot be used (a bad DTEND, ...): the others count, the UIDs
    // of those are held.
    QStringList partlyReadFiles;

    bool hasReadErrors() const { return readErrors; }
    bool operator==(const SystemCalendar &) const = default;
};
