#pragma once

#include "platform/calendar/EventIntent.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// One file of a calendar folder as a commit changed it: its text before and
// after (nothing: no file there).
struct EventFileChange {
    QString calendar; // the calendar's identifier
    QString fileName;
    std::optional<QByteArray> before;
    std::optional<QByteArray> after;
    QStringList uids; // the UIDs either text holds
    // The user's changes that made `after` of `before`: a write that
    // waits makes them again over the file as it is then, Redo makes them
    // again and Undo takes them back.
    std::vector<EventIntent> intents;
    // Other files that held one of its UIDs when the change was made (the
    // same invitation in two calendars, a sync tool's conflict copy): the
    // event found there later is not this file's under another name.
    std::vector<std::pair<QString, QString>> heldElsewhere; // calendar, file name
};

// One file to write back: what it held when the write was planned and what
// it is to hold (nothing: no file).
struct EventFileWrite {
    QString calendar;
    QString fileName;
    std::optional<QByteArray> expect;
    std::optional<QByteArray> text;
};

// How files are to be put back (EventStore::planPutBack).
struct PutBackPlan {
    std::vector<EventFileWrite> files; // those that change, in order
    // Why it cannot be made (nothing may be written); empty when it can.
    QString conflict;
    // Why a file could not be read now (try again later); empty when all were.
    QString unreadable;
    bool canWrite() const { return conflict.isEmpty() && unreadable.isEmpty(); }
};

// While one lives, every commit of an event store (on the main thread) tells
// it each file it changes; the innermost one alone hears. What a change by
// hand did to the calendar is kept this way, so that Undo can put the files
// back as they were (and Redo as the change left them).
class EventFileChanges
{
public:
    EventFileChanges();
    ~EventFileChanges();
    EventFileChanges(const EventFileChanges &) = delete;
    EventFileChanges &operator=(const EventFileChanges &) = delete;

    // The one listening now; nullptr for none.
    static EventFileChanges *current();
    // A commit's files, in order (thousands moved in, not copied).
    void add(std::vector<EventFileChange> changes);
    std::vector<EventFileChange> take() { return std::move(m_changes); }

    // The changes of several commits made one per file: each file's text
    // before the first and after the last (a file's name is its place).
    static std::vector<EventFileChange> merged(const std::vector<EventFileChange> &inOrder);

private:
    EventFileChanges *m_outer;
    std::vector<EventFileChange> m_changes;
};
