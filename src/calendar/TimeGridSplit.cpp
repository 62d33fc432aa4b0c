#include "calendar/TimeGridSplit.h"

#include "calendar/CalendarManager.h"
#include "calendar/EventCalendarView.h"

#include <algorithm>

namespace
{
using Box = TimeGridSplit::Box;
using Kind = TimeGridSplit::Kind;

// A box's vertical extent as CalendarManager::isCrossRect compares it (in
// single precision): two boxes meet when each one's top is at most the
// other's bottom.
float topOf(const QRectF &f)
{
    return float(f.y());
}
float bottomOf(const QRectF &f)
{
    return float(f.y()) + float(f.height()) - 1;
}

// The boxes of one kind sorted by their tops: which of them meet a span.
class Spans
{
public:
    Spans(const std::vector<Box> &boxes, const std::vector<size_t> &indexes) : m_order(indexes)
    {
        std::stable_sort(m_order.begin(), m_order.end(), [&boxes](size_t a, size_t b) {
            return topOf(boxes[a].frame) < topOf(boxes[b].frame);
        });
        for (size_t i : m_order) {
            m_tops.push_back(topOf(boxes[i].frame));
            const float bottom = bottomOf(boxes[i].frame);
            m_lowest.push_back(m_lowest.empty() ? bottom : std::max(m_lowest.back(), bottom));
        }
    }
    // How many boxes start at or above `bottom` (the first ones in order).
    size_t startingBy(float bottom) const
    {
        return size_t(std::upper_bound(m_tops.begin(), m_tops.end(), bottom) - m_tops.begin());
    }
    bool anyMeets(float top, float bottom) const
    {
        const size_t n = startingBy(bottom);
        return n > 0 && m_lowest[n - 1] >= top;
    }
    // The boxes that meet the span, in list order.
    std::vector<size_t> meeting(const std::vector<Box> &boxes, float top, float bottom) const
    {
        std::vector<size_t> out;
        const size_t n = startingBy(bottom);
        for (size_t k = 0; k < n; ++k)
            if (bottomOf(boxes[m_order[k]].frame) >= top)
                out.push_back(m_order[k]);
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::vector<size_t> m_order;
    std::vector<float> m_tops;
    std::vector<float> m_lowest; // the lowest bottom of the first k + 1
};

QRectF splitAppointment(QRectF frame, const TimeGridSplit::Widths &w)
{
    frame.setWidth(w.appointment);
    return frame;
}

QRectF splitEmailCall(QRectF frame, const QRectF &appointment, const TimeGridSplit::Widths &w)
{
    frame.moveLeft(appointment.x() + appointment.width() + w.gap);
    frame.setWidth(w.emailCall);
    return frame;
}

// Whether two boxes meet sideways (isCrossRect with the heights aside).
bool meetSideways(const QRectF &a, const QRectF &b)
{
    return CalendarManager::isCrossRect(QRectF(a.x(), 0, a.width(), 2), QRectF(b.x(), 0, b.width(), 2));
}

bool sameColumn(const std::vector<Box> &boxes, const std::vector<size_t> &indexes)
{
    return std::all_of(indexes.begin(), indexes.end(), [&](size_t i) {
        const QRectF &f = boxes[i].frame;
        const QRectF &first = boxes[indexes.front()].frame;
        return f.x() == first.x() && f.width() == first.width();
    });
}
} // namespace

void TimeGridSplit::split(std::vector<Box> &boxes, const Widths &widths)
{
    std::vector<size_t> appointments, calls;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].kind == Kind::Appointment && boxes[i].splits)
            appointments.push_back(i);
        else if (boxes[i].kind == Kind::EmailCall)
            calls.push_back(i);
    }
    if (appointments.empty() || calls.empty())
        return;
    const Spans callSpans(boxes, calls);

    if (sameColumn(boxes, appointments) && sameColumn(boxes, calls)) {
        // As the grids place them: every Appointment at one x and width,
        // every Email/Call at another. Whether a pair is split then depends
        // on their heights and on what was split before, only through the
        // four ways the two can stand sideways.
        const QRectF a = boxes[appointments.front()].frame;
        const QRectF b = boxes[calls.front()].frame;
        const QRectF aSplit = splitAppointment(a, widths);
        const QRectF bSplit = splitEmailCall(b, aSplit, widths);
        // The first split needs both unsplit boxes to meet.
        if (!meetSideways(a, b))
            return;
        if (meetSideways(aSplit, b) && meetSideways(a, bSplit)) {
            // Every pair that meets in height is split, whatever came
            // before: an Appointment is split when some Email/Call meets
            // it, an Email/Call when some Appointment does.
            const Spans appointmentSpans(boxes, appointments);
            for (size_t i : appointments)
                if (callSpans.anyMeets(topOf(boxes[i].frame), bottomOf(boxes[i].frame)))
                    boxes[i].frame = splitAppointment(boxes[i].frame, widths);
            for (size_t i : calls)
                if (appointmentSpans.anyMeets(topOf(boxes[i].frame), bottomOf(boxes[i].frame)))
                    boxes[i].frame = splitEmailCall(boxes[i].frame, aSplit, widths);
            return;
        }
    }
    // Any other width (a column a few points wide) or placement: the pairs
    // one by one in list order, only those that meet in height.
    for (size_t i : appointments) {
        for (size_t j : callSpans.meeting(boxes, topOf(boxes[i].frame), bottomOf(boxes[i].frame))) {
            if (!CalendarManager::isCrossRect(boxes[i].frame, boxes[j].frame))
                continue;
            boxes[i].frame = splitAppointment(boxes[i].frame, widths);
            boxes[j].frame = splitEmailCall(boxes[j].frame, boxes[i].frame, widths);
        }
    }
}

void TimeGridSplit::splitViews(const std::vector<EventCalendarView *> &views,
                               const std::function<bool(EventCalendarView *)> &splits, const Widths &widths)
{
    std::vector<Box> boxes;
    boxes.reserve(views.size());
    for (EventCalendarView *view : views) {
        const CalendarItemTask &task = view->event();
        const Kind kind = task.isAppointment() ? Kind::Appointment
                          : task.isEmailCall() ? Kind::EmailCall
                                               : Kind::Other;
        boxes.push_back({view->frame(), kind, kind == Kind::Appointment && splits(view)});
    }
    split(boxes, widths);
    for (size_t i = 0; i < views.size(); ++i)
        if (boxes[i].frame != views[i]->frame())
            views[i]->setFrame(boxes[i].frame);
}
