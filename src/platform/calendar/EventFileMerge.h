#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Takes one change of an event file back (or makes it again) over what
// the file holds now, field by field: what another program wrote since
// stays. `from` is the file as the change left it, `to` as it is to be,
// `now` as it is; nothing stands for no file.
//
// Each event (by UID and RECURRENCE-ID) is merged on its own, each
// property by name: a field the change did not touch keeps what the file
// holds now; one that only the change touched gets its value; one that
// both touched in different ways cannot be merged. Lists (EXDATE, RDATE,
// ATTENDEE, CATEGORIES, alarms, ...) are merged item by item. The stamps
// every writer renews (DTSTAMP, LAST-MODIFIED, SEQUENCE) never hold a
// merge up: what the file holds now stays.
class EventFileMerge
{
public:
    enum class Outcome {
        Unchanged, // the file already holds what it is to be
        Exact,     // the file is as the change left it: `to` is written as it is
        Merged,    // another program's writes kept, the change taken over them
        Restored,  // the file was removed by another program: `to` is written whole
        Conflict,  // cannot be merged: nothing may be written
    };
    struct Result {
        Outcome outcome = Outcome::Conflict;
        std::optional<QByteArray> text; // what the file is to hold (nothing: no file)
        QString reason;                 // for Conflict: what stood in the way
    };

    static Result merge(const std::optional<QByteArray> &from, const std::optional<QByteArray> &to,
                        const std::optional<QByteArray> &now);
};
