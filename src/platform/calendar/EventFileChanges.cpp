/*
 * Collects file changes in nested listeners and folds them into one change per file. Each listener
 * saves the previous one when constructed and puts it back when destroyed, so listeners must be
 * destroyed in the reverse order of their creation.
 */
#include "platform/calendar/EventFileChanges.h"

#include <QHash>
#include <algorithm>

namespace
{
EventFileChanges *g_current = nullptr;
}

EventFileChanges::EventFileChanges() : m_outer(g_current)
{
    g_current = this;
}

EventFileChanges::~EventFileChanges()
{
    g_current = m_outer;
}

void EventFileChanges::add(std::vector<EventFileChange> changes)
{
    if (m_changes.empty()) {
        m_changes = std::move(changes);
        return;
    }
    m_changes.insert(m_changes.end(), std::make_move_iterator(changes.begin()),
                     std::make_move_iterator(changes.end()));
}

EventFileChanges *EventFileChanges::current()
{
    return g_current;
}

std::vector<EventFileChange> EventFileChanges::merged(const std::vector<EventFileChange> &inOrder)
{
    std::vector<EventFileChange> out;
    // Each file's place in out: a step of thousands of files is merged in
    // Undo's own event.
    QHash<std::pair<QString, QString>, size_t> places;
    places.reserve(qsizetype(inOrder.size()));
    out.reserve(inOrder.size());
    for (const EventFileChange &c : inOrder) {
        const auto place = places.constFind(std::pair(c.calendar, c.fileName));
        if (place == places.constEnd()) {
            // The map holds an index into out, which names the same entry however far the vector
            // grows.
            places.insert(std::pair(c.calendar, c.fileName), out.size());
            out.push_back(c);
            continue;
        }
        EventFileChange *same = &out[*place];
        // The first change's before is left alone: A to B followed by B to C becomes A to C, with
        // the intents of both in order. This relies on the input being in commit order, since the
        // last after wins.
        same->after = c.after;
        same->intents.insert(same->intents.end(), c.intents.begin(), c.intents.end());
        for (const QString &uid : c.uids)
            if (!same->uids.contains(uid))
                same->uids << uid;
        for (const auto &place : c.heldElsewhere)
            if (std::find(same->heldElsewhere.begin(), same->heldElsewhere.end(), place) ==
                same->heldElsewhere.end())
                same->heldElsewhere.push_back(place);
    }
    // A file made and removed again by the same change was never there.
    std::erase_if(out, [](const EventFileChange &c) { return !c.before && !c.after; });
    return out;
}
