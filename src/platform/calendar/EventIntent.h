#pragma once

#include "platform/calendar/Event.h"
#include "platform/calendar/EventRecurrenceId.h"
#include "platform/calendar/RepeatSpan.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// One change of an event file as the user made it, never the file's text:
// which event (its UID and, for an occurrence, the instance it names as
// read) and what becomes of it. A save names the fields it changed, with
// their values before and after; a removal takes the event away, excludes
// the occurrence, or ends the series before it; a save of this and all
// future from a later occurrence splits the series there. EventFileWriter
// applies it to the file as the file is when it is written.
struct EventIntent {
    enum class Kind { Save, Remove };
    // The fields a save may change (IcalEventEditor writes them), the
    // rule with them.
    enum Field : unsigned {
        Title = 1,
        Notes = 2,
        Location = 4,
        Geo = 8,
        Alarms = 16,
        Times = 32,
        Rule = 64,
        AllFields = 127,
    };

    Kind kind = Kind::Save;
    RepeatSpan span = RepeatSpan::ThisEvent;
    QString uid;
    std::optional<EventRecurrenceId> recurrenceId;
    // The event (or occurrence) as its file held it when the change was
    // made, and as the user left it.
    Event before;
    Event after;
    unsigned fields = 0; // of after that differ from before
    // Whether `before` was found in the file the change was made over: a
    // change made again later fits only while its event is still there.
    bool anchored = false;
    // A split: the new series' UID, kept when the split is made again.
    QString splitUid;
    // An occurrence's series' first start as read: another program's move
    // of the whole series moves the occurrence with it.
    QDateTime seriesStart;

    // As the store's record keeps it (what a change waiting to be written
    // needs of it), and read back; nothing when it cannot be read.
    QVariantMap toVariant() const;
    static std::optional<EventIntent> fromVariant(const QVariantMap &map);
};
