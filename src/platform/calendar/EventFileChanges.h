#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One file of a calendar folder as a commit changed it: its text before and
// after (nothing: no file there).
struct EventFileChange {
    QString calendar; // the calendar's identifier
    QString fileName;
    std::optional<QByteArray> before;
    std::optional<QByteArray> after;
    QStringList uids; // the UIDs either text holds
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
    void add(EventFileChange change) { m_changes.push_back(std::move(change)); }
    std::vector<EventFileChange> take() { return std::move(m_changes); }

    // The changes of several commits made one per file: each file's text
    // before the first and after the last (a file's name is its place).
    static std::vector<EventFileChange> merged(const std::vector<EventFileChange> &inOrder);

private:
    EventFileChanges *m_outer;
    std::vector<EventFileChange> m_changes;
};
