#pragma once

#include "platform/calendar/EventFileChanges.h"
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
    // One file of a step taken back (Undo, toBefore) or made again (Redo)
    // over the file as it is now (nothing: no file). Where it still holds
    // what the step left (or what it is to hold) the other text is written
    // exactly. Else Redo makes the step's changes again, and Undo takes
    // each back: the fields' old values back where the file still holds
    // the step's (or already the old ones), the exclusion taken out, the
    // series' end and the occurrences the step took out back, a removed
    // event back, a file the step made removed while another program
    // changed none of what the user saw of it. False, with the reason in
    // the app's words, when that no longer fits the file: nothing is to
    // be written.
    struct PutBack {
        std::optional<QByteArray> text;
        // Redo of a split: the new series made again (its file's change
        // takes it).
        std::vector<std::shared_ptr<const IcalEventFile>> splits;
    };
    static bool putBack(const EventFileChange &change, bool toBefore, const std::optional<QByteArray> &now,
                        PutBack *out, QString *reason);
    // Whether the file holds the change from `before` to `text` already
    // (each event and line of the changed events that it made or took
    // out), whatever else another program wrote beside it.
    static bool holdsAlready(const QByteArray &now, const QByteArray &before, const QByteArray &text,
                             const std::vector<EventIntent> &intents);
    // Why a change no longer fits: another program changed or removed the
    // event since (its title as the user knows it).
    static QString changedSince(const QString &title);
    static QString removedSince(const QString &title);
    // The title of the first event of a file's text (empty: none).
    static QString titleIn(const QByteArray &text);
    // Whether the file holds the events of this UID and nothing else but
    // time zones: removing the UID removes the file.
    static bool holdsOnly(const IcalEventFile &file, const QString &uid);
    // The fields of `to` that differ from `from`.
    static unsigned changedFields(const Event &from, const Event &to);
};
