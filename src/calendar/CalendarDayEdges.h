#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>

// The first instants and the 23:59:59 of the local days a lane layout asks
// for, each made once per layout: a busy week or month row asks for the same
// few days hundreds of times, and each answer is a local-time conversion.
// The values are QMDate::getStartOfDay's and QMDate::getEndOfDay's.
class CalendarDayEdges
{
public:
    QDateTime startOfDay(const QDateTime &moment);
    QDateTime endOfDay(const QDateTime &moment);
    // QMDate::durationEvent from the first moment's day start to the last
    // moment's day end.
    int dayCount(const QDateTime &first, const QDateTime &last);

private:
    static qint64 msecsOf(const QDateTime &date);

    // An edge with its instant, read once.
    struct Edge {
        QDateTime date;
        qint64 msecs = 0;
    };
    const Edge &start(const QDateTime &moment);
    const Edge &end(const QDateTime &moment);

    QHash<QDate, Edge> m_starts;
    QHash<QDate, Edge> m_ends;
};
