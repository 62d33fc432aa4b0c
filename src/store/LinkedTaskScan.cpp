/*
 * Collects the linked tasks of visible calendars in resumable slices: run appends matches and
 * keeps its place between calls, then take sorts them and hands them over.
 */
#include "store/LinkedTaskScan.h"

#include "platform/objectstore/ColumnScan.h"
#include "store/EntityTask.h"

#include <algorithm>

LinkedTaskScan::LinkedTaskScan(const ObjectStore &store) : m_store(store) {}

bool LinkedTaskScan::run(QDeadlineTimer deadline)
{
    const ColumnScan scan(m_store, EntityTask::EntityIndex);
    const TextColumn::Values links = scan.texts(EntityTask::Attr::calendarID);
    const TextColumn::Values calendars = scan.texts(EntityTask::Attr::typeCalendarID);
    const NumberColumn::Values starts = scan.numbers(EntityTask::Attr::startDate);
    for (quint32 n = 1; m_next < scan.size(); ++n) {
        const quint32 i = m_next++;
        if (Record *r = scan.record(i); r && !links.isNull(i) && m_visibility.visible(calendars[i]))
            m_read.push_back({starts[i], i, static_cast<EntityTask *>(r)});
        // n restarts at 1 in each run, so even an expired deadline lets 256 tasks through: 600
        // tasks need at most three runs. With 512, the second run ends on the last task and
        // answers true.
        if (n % LookEvery == 0 && m_next < scan.size() && deadline.hasExpired())
            return false;
    }
    return true;
}

std::vector<EntityTask *> LinkedTaskScan::take()
{
    // By start, then by place: the order of a stable sort by start of the
    // tasks in the store's order.
    std::sort(m_read.begin(), m_read.end(), [](const Linked &a, const Linked &b) {
        return a.start != b.start ? a.start < b.start : a.slot < b.slot;
    });
    std::vector<EntityTask *> out;
    out.reserve(m_read.size());
    for (const Linked &l : m_read)
        out.push_back(l.task);
    // m_next stays at the end, so a second take gives an empty list.
    m_read = {};
    return out;
}
