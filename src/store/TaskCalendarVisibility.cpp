#include "store/TaskCalendarVisibility.h"

#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"

TaskCalendarVisibility::TaskCalendarVisibility() : m_all(DBWorker::isSample())
{
    if (m_all)
        return;
    const QStringList chosen =
        StoreHooks::chosenCalendarIdentifiers ? StoreHooks::chosenCalendarIdentifiers() : QStringList();
    m_chosen = QSet<QString>(chosen.begin(), chosen.end());
}

bool TaskCalendarVisibility::visible(const EntityTask *task) const
{
    return visible(task->textRef(EntityTask::Attr::typeCalendarID));
}

bool TaskCalendarVisibility::visible(const QString &calendar) const
{
    if (m_all || calendar.isEmpty())
        return true;
    // The store shares the text of equal calendar identifiers: the answer for
    // a text seen holds while its data is the same.
    Seen &seen = m_seen[(quintptr(calendar.constData()) >> 4) % m_seen.size()];
    if (calendar.constData() != seen.data || calendar.size() != seen.size)
        seen = {calendar.constData(), calendar.size(), m_chosen.contains(calendar)};
    return seen.visible;
}
