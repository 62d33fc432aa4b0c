/*
 * Answers day-edge requests from two hashes keyed by local date, one for first instants and one
 * for last; the first request for a day fills its entry through QMDate.
 */
#include "calendar/CalendarDayEdges.h"

#include "model/QMDate.h"

qint64 CalendarDayEdges::msecsOf(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

// The reference points into m_starts, so a later call for a new day can rehash the table and
// invalidate it.
const CalendarDayEdges::Edge &CalendarDayEdges::start(const QDateTime &moment)
{
    const QDate day = moment.toLocalTime().date();
    auto it = m_starts.constFind(day);
    if (it == m_starts.constEnd()) {
        const QDateTime edge = QMDate::getStartOfDay(moment);
        it = m_starts.insert(day, Edge{edge, msecsOf(edge)});
    }
    return *it;
}

const CalendarDayEdges::Edge &CalendarDayEdges::end(const QDateTime &moment)
{
    const QDate day = moment.toLocalTime().date();
    auto it = m_ends.constFind(day);
    if (it == m_ends.constEnd()) {
        const QDateTime edge = QMDate::getEndOfDay(moment);
        it = m_ends.insert(day, Edge{edge, msecsOf(edge)});
    }
    return *it;
}

QDateTime CalendarDayEdges::startOfDay(const QDateTime &moment)
{
    return start(moment).date;
}

QDateTime CalendarDayEdges::endOfDay(const QDateTime &moment)
{
    return end(moment).date;
}

int CalendarDayEdges::dayCount(const QDateTime &first, const QDateTime &last)
{
    const Edge &from = start(first);
    const Edge &to = end(last);
    // An invalid edge carries 0 milliseconds, which is also the epoch's own number, so validity is
    // read from the dates.
    if (!from.date.isValid() || !to.date.isValid())
        return QMDate::durationEvent(from.date, to.date);
    return QMDate::durationEventMSecs(from.msecs, to.msecs);
}
