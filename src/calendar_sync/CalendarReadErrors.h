#pragma once

#include "platform/UpwardSlot.h"
#include "platform/calendar/SystemCalendar.h"

#include <QList>
#include <QString>

// The chosen calendars' read errors, told to the user: a file whose events
// cannot be told (it cannot be opened, or holds no UID) keeps every event
// deleted from its calendar as a task, and the user learns which file holds
// them back; a file read but for an event that cannot be used (a bad DTEND)
// is named too. Each once per calendar and run of errors (a calendar read
// whole again ends its run).
class CalendarReadErrors
{
public:
    // Looks at the calendars as the last refresh read them; tells each one
    // whose deletions wait on a file, unless its run was told already.
    // settingsUnread: the settings' message stands for their held-back
    // deletions (they stay as last listed, their folders are not at fault).
    static void note(const QList<SystemCalendar> &calendars, bool settingsUnread = false);
    // The calendar settings file that cannot be read (empty: it reads),
    // told once per run: "The calendar settings “…” cannot be read: the
    // calendars are kept as they were."
    static void noteSettings(const QString &file);
    static QString unreadableSettingsMessage(const QString &file);
    // "Events deleted from Work are kept as tasks until “x.ics” can be
    // read."; empty when no deletion waits.
    static QString heldBackMessage(const SystemCalendar &calendar);
    // "Some events in Work cannot be read (“x.ics”); they are left as they
    // are until mended."; empty when every file read parsed in full.
    static QString unusableEventsMessage(const SystemCalendar &calendar);
    // The calendar's read errors in a few words, for its row in the chooser;
    // empty when it reads whole.
    static QString summary(const SystemCalendar &calendar);
    // Every run ends (a new store, the tests).
    static void reset();

    static inline UpwardSlot<void(const QString &message)> deletionsHeldBack{
        "CalendarReadErrors::deletionsHeldBack"};
    static inline UpwardSlot<void(const QString &message)> eventsUnusable{
        "CalendarReadErrors::eventsUnusable"};
};
