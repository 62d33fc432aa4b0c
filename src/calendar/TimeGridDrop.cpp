/*
 * Turns the edges of a dropped box into the new start, due and alerts of its task. The dates are
 * worked out first from the old and new edges; for a move, both alerts then shift by as much as
 * the item's reference time did. Nothing is kept between calls, so the result depends on the input
 * alone.
 */
#include "calendar/TimeGridDrop.h"

#include "calendar/CalendarManager.h"
#include "model/Functional.h"
#include "model/QMDate.h"

#include <cmath>

namespace
{
QDateTime edgeTime(const TimeGridDrop::Input &in, double oldY, double newY, const QDateTime &stored)
{
    if (newY == oldY && stored.isValid())
        return stored.toLocalTime().addDays(in.dayShift);
    return CalendarManager::convertPixelToTime(in.baseDay, newY, in.rowHeight);
}
} // namespace

QDateTime TimeGridDrop::quarterHour(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int m = local.time().minute();
    const int q = 15 * (m / 15);
    // Minute 22 is 7 past 15 and stays at 15, while 23 is 8 past and becomes 30; from 53 on the
    // value passed is 60.
    const int minute = m - q < 8 ? q : q + 15;
    return QMDate::setTimeWithCurrentDate(local, local.time().hour(), minute, 0);
}

TimeGridDrop::Output TimeGridDrop::drop(const Input &in)
{
    Output out = droppedDates(in);
    out.alert = in.alert;
    out.secondAlert = in.secondAlert;
    if (!in.moved)
        return out;
    const bool call = in.type == TaskType::EmailCall;
    const QDateTime before = call ? in.due : in.start;
    // As the save keeps it: whole minutes.
    const QDateTime after = Functional::dateWithZeroSeconds(call ? out.due : out.start);
    // An item other than an Email/Call stored without a start has no old time to measure from, so
    // its alerts stay as stored.
    if (!before.isValid() || !after.isValid())
        return out;
    const qint64 shift = before.secsTo(after);
    if (out.alert.isValid())
        out.alert = out.alert.addSecs(shift);
    if (out.secondAlert.isValid())
        out.secondAlert = out.secondAlert.addSecs(shift);
    return out;
}

TimeGridDrop::Output TimeGridDrop::droppedDates(const Input &in)
{
    const double oldUpper = std::min(in.oldTop, in.oldBottom);
    const double oldLower = std::max(in.oldTop, in.oldBottom);
    const double upper = std::min(in.newTop, in.newBottom);
    const double lower = std::max(in.newTop, in.newBottom);
    Output out{in.start, in.due};
    if (in.type == TaskType::EmailCall) {
        // The box stands at the due time.
        const bool untouched = upper == oldUpper;
        const QDateTime time =
            untouched ? in.due.toLocalTime().addDays(in.dayShift)
                      : quarterHour(CalendarManager::convertPixelToTime(in.baseDay, upper, in.rowHeight));
        out.due = time;
        if (in.weekGrid)
            out.start = time;
        return out;
    }
    const QDateTime startOrDue = in.start.isValid() ? in.start : in.due;
    const QDateTime newStart = edgeTime(in, oldUpper, upper, startOrDue);
    if (in.moved) {
        // A move reads just the upper edge and carries the stored length over: 10:00 to 11:30
        // dropped at 14:00 ends at 15:30. Without a stored start the length is 0, so both dates
        // land together.
        const qint64 duration = in.due.toSecsSinceEpoch() - startOrDue.toSecsSinceEpoch();
        out.start = newStart;
        out.due = newStart.addSecs(duration);
    } else {
        out.start = newStart;
        out.due = edgeTime(in, oldLower, lower, in.due);
    }
    return out;
}
