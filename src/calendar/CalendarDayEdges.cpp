#include "calendar/CalendarDayEdges.h"

#include "model/QMDate.h"

QDateTime CalendarDayEdges::startOfDay(const QDateTime &moment)
{
    const QDate day = moment.toLocalTime().date();
    auto it = m_starts.constFind(day);
    if (it == m_starts.constEnd())
        it = m_starts.insert(day, QMDate::getStartOfDay(moment));
    return *it;
}

QDateTime CalendarDayEdges::endOfDay(const QDateTime &moment)
{
    const QDate day = moment.toLocalTime().date();
    auto it = m_ends.constFind(day);
    if (it == m_ends.constEnd())
        it = m_ends.insert(day, QMDate::getEndOfDay(moment));
    return *it;
}

int CalendarDayEdges::dayCount(const QDateTime &first, const QDateTime &last)
{
    return QMDate::durationEvent(startOfDay(first), endOfDay(last));
}
