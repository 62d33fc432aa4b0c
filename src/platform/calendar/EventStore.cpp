#include "platform/calendar/EventStore.h"

#include "platform/calendar/EventFileMerge.h"
#include "platform/calendar/IcalEventFile.h"

namespace event_store
{
QString titleIn(const QByteArray &text, const QString &fileName)
{
    QString error;
    if (const auto file = IcalEventFile::parse(text, &error))
        for (const Event &e : file->storedEvents())
            if (!e.title.isEmpty())
                return e.title;
    return fileName;
}
} // namespace event_store

using namespace event_store;

PutBackPlan EventStore::planPutBack(const std::vector<EventFileChange> &changes, bool toBefore)
{
    PutBackPlan plan;
    for (const EventFileChange &c : changes) {
        std::optional<QByteArray> now;
        QString error;
        if (!readFileText(c.calendar, c.fileName, &now, &error)) {
            plan.unreadable = error;
            return plan;
        }
        const std::optional<QByteArray> &from = toBefore ? c.after : c.before;
        const std::optional<QByteArray> &to = toBefore ? c.before : c.after;
        const EventFileMerge::Result merged = EventFileMerge::merge(from, to, now);
        switch (merged.outcome) {
        case EventFileMerge::Outcome::Conflict:
            plan.conflict = merged.reason;
            return plan;
        case EventFileMerge::Outcome::Unchanged:
            continue;
        case EventFileMerge::Outcome::Restored:
            plan.restored << titleIn(*merged.text, c.fileName);
            break;
        case EventFileMerge::Outcome::Exact:
        case EventFileMerge::Outcome::Merged:
            break;
        }
        plan.files.push_back({c.calendar, c.fileName, now, merged.text});
    }
    return plan;
}

bool EventStore::putFilesBack(const std::vector<EventFileChange> &changes, bool toBefore, QString *error)
{
    const PutBackPlan plan = planPutBack(changes, toBefore);
    if (!plan.canWrite()) {
        if (error)
            *error = plan.conflict.isEmpty() ? plan.unreadable : plan.conflict;
        return false;
    }
    return plan.files.empty() || writeFiles(plan.files, error);
}
