#pragma once

#include <QDateTime>
#include <QtGlobal>

// How a recurrence ends: on a date or after a number of occurrences. An
// immutable value, shared freely between the rules that hold it.
class RecurrenceEnd
{
public:
    static RecurrenceEnd withEndDate(const QDateTime &endDate);
    static RecurrenceEnd withOccurrenceCount(qint64 count);

    // Valid only for an end by date.
    QDateTime endDate() const { return m_endDate; }
    bool hasEndDate() const { return m_byDate; }
    // 0 for an end by date.
    qint64 occurrenceCount() const { return m_byDate ? 0 : m_count; }

    bool operator==(const RecurrenceEnd &other) const;

private:
    RecurrenceEnd() = default;
    bool m_byDate = false;
    QDateTime m_endDate;
    qint64 m_count = 0;
};
