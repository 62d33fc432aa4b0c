/*
 * Builds the two kinds of end; m_byDate tells which of the two values counts.
 */
#include "platform/RecurrenceEnd.h"

RecurrenceEnd RecurrenceEnd::withEndDate(const QDateTime &endDate)
{
    RecurrenceEnd end;
    end.m_byDate = true;
    end.m_endDate = endDate;
    return end;
}

RecurrenceEnd RecurrenceEnd::withOccurrenceCount(qint64 count)
{
    RecurrenceEnd end;
    end.m_count = count;
    return end;
}

bool RecurrenceEnd::operator==(const RecurrenceEnd &other) const
{
    if (m_byDate != other.m_byDate)
        return false;
    // Only the value in use is compared, the other keeping its default.
    return m_byDate ? m_endDate == other.m_endDate : m_count == other.m_count;
}
