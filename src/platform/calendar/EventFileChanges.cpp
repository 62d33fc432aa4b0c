#include "platform/calendar/EventFileChanges.h"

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

EventFileChanges *EventFileChanges::current()
{
    return g_current;
}

std::vector<EventFileChange> EventFileChanges::merged(const std::vector<EventFileChange> &inOrder)
{
    std::vector<EventFileChange> out;
    for (const EventFileChange &c : inOrder) {
        auto same = std::find_if(out.begin(), out.end(), [&c](const EventFileChange &o) {
            return o.calendar == c.calendar && o.fileName == c.fileName;
        });
        if (same == out.end()) {
            out.push_back(c);
            continue;
        }
        same->after = c.after;
        for (const QString &uid : c.uids)
            if (!same->uids.contains(uid))
                same->uids << uid;
    }
    // A file made and removed again by the same change was never there.
    std::erase_if(out, [](const EventFileChange &c) { return !c.before && !c.after; });
    return out;
}
