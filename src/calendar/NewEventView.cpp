/*
 * Picks the fill colour of the rubber band and paints its frame with it; the colour is looked up
 * at every paint, not kept.
 */
#include "calendar/NewEventView.h"

#include "calendar/EventCalendarView.h"
#include "calendar_sync/CalendarEvent.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "uikit/style/QMColor.h"

#include <QPainter>
#include <QPainterPath>

QColor NewEventView::bandColor()
{
    QColor color;
    if (DBWorker::isSample()) {
        color = EventCalendarView::colorOfCategory(EntityCategory::getCustom());
    } else {
        // The colour of the calendar new tasks go to.
        std::optional<QColor> calendarColor;
        // Without a default calendar the optional stays empty, and QMColor picks the colour for
        // that case.
        if (const auto calendar = CalendarEvent::getDefaultAccessCalendar())
            calendarColor = CalendarEvent::getColorOfCalendar(*calendar);
        color = QMColor::colorWithCalendar(calendarColor);
    }
    // Replaces whatever alpha the looked-up colour had.
    color.setAlphaF(float(kAlpha));
    return color;
}

void NewEventView::paint(QPainter &p) const
{
    if (frame.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    p.fillPath(path, bandColor());
    p.restore();
}
