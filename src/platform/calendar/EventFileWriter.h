#pragma once

#include "platform/calendar/EventIntent.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class IcalEventFile;

// Turns the user's changes (EventIntent) into an event file's new text: the
// file read as it is when it is written, each change applied to it through
// the editor (IcalEventEditor, written back by IcalLineEditor), so that what
// another program wrote since stays. The first write of a change and every
// later one (made again over a file rewritten meanwhile) come through here.
// A change no longer fits the file when the event or occurrence it names is
// gone from it, or another program changed one of its fields to something
// else: nothing is written then, and the reason tells why.
class EventFileWriter
{
public:
    // What a change leaves: the file (null: it goes) and, for a split, the
    // new series' file.
    struct Applied {
        std::shared_ptr<const IcalEventFile> file;
        std::shared_ptr<const IcalEventFile> split;
        // Not written, and never to be: the editor found no rule for the move.
        bool refusedForGood = false;
    };
    // The file's changes made in turn over its text now (nothing: no file).
    struct Rewritten {
        std::shared_ptr<const IcalEventFile> file;
        std::vector<std::shared_ptr<const IcalEventFile>> splits;
    };

    // The change of `event` (a save with its fields, or a removal) as made
    // over the file as read.
    static EventIntent intentOf(const IcalEventFile &file, const Event &event, EventIntent::Kind kind,
                                RepeatSpan span);
    // Applies the change to the file. False, with the reason (the editor's
    // message, or why it no longer fits), when nothing is to be written. A
    // split made anew keeps its UID; its first one is noted in the intent.
    static bool apply(const std::shared_ptr<const IcalEventFile> &file, EventIntent &intent, Applied *out,
                      QString *error);
    // The changes applied in turn over the file's text as read now.
    static bool applyOver(const std::optional<QByteArray> &now, std::vector<EventIntent> &intents,
                          Rewritten *out, QString *reason);
    // Whether the file holds the events of this UID and nothing else but
    // time zones: removing the UID removes the file.
    static bool holdsOnly(const IcalEventFile &file, const QString &uid);
    // The fields of `to` that differ from `from`.
    static unsigned changedFields(const Event &from, const Event &to);
};
