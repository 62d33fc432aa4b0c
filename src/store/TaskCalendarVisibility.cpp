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
    // the last one seen holds while the data is the same.
    if (calendar.constData() != m_lastData || calendar.size() != m_lastSize) {
        m_lastData = calendar.constData();
        m_lastSize = calendar.size();
        m_lastVisible = m_chosen.contains(calendar);
    }
    return m_lastVisible;
}
