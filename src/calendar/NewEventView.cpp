#include "calendar/NewEventView.h"

#include "calendar/CalendarLookups.h"
#include "calendar/EventCalendarView.h"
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
        color = QMColor::colorWithCalendar(
            CalendarLookups::defaultCalendarColor ? CalendarLookups::defaultCalendarColor() : std::nullopt);
    }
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
