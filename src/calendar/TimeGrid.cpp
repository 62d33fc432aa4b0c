/*
 * Handles what time grids share: background lines, the band dragged out for a new task, the drop
 * of a moved item and the bars for items out of sight. A press on empty ground starts the band,
 * moves stretch it, and the release turns its edges into times and posts them as
 * "DayCalendarCreateTask". A drop goes through TimeGridDrop to new dates and then to TaskManager,
 * followed by a reload if the save caused none. Positions and times convert through
 * CalendarManager with m_rowHeight, the height of half an hour.
 */
#include "calendar/TimeGrid.h"

#include "calendar/CalendarManager.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/EventCalendarView.h"
#include "calendar/HiddenItemBars.h"
#include "calendar/TimeGridDrop.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "uikit/style/QMColor.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <tuple>

TimeGrid::TimeGrid(QWidget *parent) : CalendarItemsView(parent)
{
    // The background covers every dirty rectangle: nothing under it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TimeGrid::~TimeGrid()
{
    // The bars are a child of the scroll view's viewport, not of this grid, so they would
    // otherwise outlive it.
    delete m_bars.data();
}

void TimeGrid::setRowHeight(double rowHeight)
{
    m_rowHeight = rowHeight;
    update();
}

QColor TimeGrid::barColor(const CalendarItemTask &task)
{
    if (DBWorker::isSample())
        return EventCalendarView::colorOfCategory(task.category());
    if (!task.typeCalendarID().isEmpty()) {
        QColor color;
        // Missing components count as 0. A task with a calendar but no stored colour thus gets
        // alpha 0, and HiddenItemBars paints nothing for it.
        color.setRgbF(float(task.colorCalendarR().value_or(0)), float(task.colorCalendarG().value_or(0)),
                      float(task.colorCalendarB().value_or(0)), float(task.colorCalendarA().value_or(0)));
        return color;
    }
    return QMColor::colorNoneCalendar();
}

void TimeGrid::rememberPlacement(EventCalendarView *view, int column)
{
    // This is the state from before a drag; eventViewChangePosition() measures the drop against
    // it.
    view->placement = {view->frame(), column, true};
    view->lastPosition = view->frame().topLeft();
    view->lastPositionMax = view->frame().bottomRight();
}

int TimeGrid::placedColumn(EventCalendarView *view) const
{
    return view->placement.valid ? view->placement.column : 0;
}

double TimeGrid::clampY(double y) const
{
    // A drag may leave the grid; its position then counts as the day's nearest edge.
    return std::clamp(y, 0.0, double(height()));
}

void TimeGrid::paintBackground(QPainter &p, const QRect &dirty)
{
    p.fillRect(dirty, Qt::white);
    const QColor line = QMColor::divider();
    const QRectF area(dirty);
    // The lines between the day columns.
    for (int k = 1; k < columnCount(); ++k) {
        const QRectF l = QRectF(columnX(k) - 1, 0, 1, height()) & area;
        if (!l.isEmpty())
            p.fillRect(l, line);
    }
    // Every row but the last ends in a line.
    for (int i = 0; i < 47; ++i) {
        // The line takes the last pixel of its row: with rows of 20 the first one covers y 19 to
        // 20. Only the part inside the dirty area is filled.
        const QRectF l = QRectF(0, (i + 1) * m_rowHeight - 1, width(), 1) & area;
        if (!l.isEmpty())
            p.fillRect(l, line);
    }
}

void TimeGrid::paintOverlay(QPainter &p, const QRect &)
{
    m_band.paint(p);
}

void TimeGrid::postRange(const QDateTime &start, const QDateTime &due)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("DayCalendarCreateTask"),
                                             QVariantList{start, due});
}

void TimeGrid::emptyMousePress(QMouseEvent *event, int clickCount)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    const int column = columnAtX(int(pos.x()));
    // Stays false for a press outside the columns, so that the moves and the release that follow
    // do nothing.
    m_bandActive = false;
    if (column == -1)
        return;
    m_bandActive = true;
    m_bandColumn = column;
    m_pressY = clampY(pos.y());
    m_pressClickCount = clickCount;
    const QRectF old = m_band.frame;
    m_band.frame = bandFrame(column, m_pressY);
    update(old.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TimeGrid::emptyMouseMove(QMouseEvent *event)
{
    if (!m_bandActive || !(event->buttons() & Qt::LeftButton))
        return;
    const double y = clampY(event->position().y());
    const QRectF old = m_band.frame;
    // The press point is the fixed end, and the band grows up or down from it, at least
    // eventHeight() high. In a grid 960 high with an event height of 20, a drag from 950 to 955
    // gives a height of 20, and the top moves up to 940 to end at 960.
    double top = std::min(m_pressY, y);
    const double h = std::max(eventHeight(), std::abs(y - m_pressY));
    // The band stays within the day.
    top = std::max(0.0, std::min(top, height() - h));
    m_band.frame = QRectF(old.x(), top, old.width(), h);
    setCursor(Qt::SizeVerCursor);
    // Both the old and the new frame are repainted, since the band may have shrunk; the extra
    // pixel covers its antialiased edge.
    update(old.united(m_band.frame).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TimeGrid::emptyMouseRelease(QMouseEvent *event)
{
    // A right click needs no band: it offers one hour from the pointer's time, provided the
    // pointer is over a column.
    if (event->button() == Qt::RightButton) {
        const int column = columnAtX(int(event->position().x()));
        if (column == -1)
            return;
        const QDateTime start = CalendarManager::convertPixelToTime(
            dayOfColumn(column), clampY(event->position().y()), m_rowHeight);
        postRange(start, start.addSecs(3600));
        return;
    }
    if (event->button() != Qt::LeftButton || !m_bandActive)
        return;
    m_bandActive = false;
    const QRectF band = m_band.frame;
    const QDateTime day = dayOfColumn(m_bandColumn);
    unsetCursor();
    // bandPosts() decides from the height alone whether the drag was long enough to make a task.
    if (bandPosts(band.height())) {
        postRange(CalendarManager::convertPixelToTime(day, band.top(), m_rowHeight),
                  CalendarManager::convertPixelToTime(day, band.bottom(), m_rowHeight));
    }
    // The click count comes from the press that began the band. A double click offers one hour
    // from the band's top, whatever its height.
    if (m_pressClickCount == 2) {
        const QDateTime start = CalendarManager::convertPixelToTime(day, band.top(), m_rowHeight);
        postRange(start, start.addSecs(3600));
    }
    // An empty frame makes NewEventView::paint() return at once, so the repaint below wipes the
    // band.
    m_band.frame = QRectF();
    update(band.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TimeGrid::eventViewChangePosition(EventCalendarView *view, const QPointF &)
{
    // Without a valid placement there is no old position to compare the drop with.
    if (view->homeSuperview() != this || !view->placement.valid)
        return;
    const EventCalendarView::Placement placed = view->placement;
    const CalendarItemTask &copy = view->event();
    // The left edge of the item decides its column in a week grid. An item taken from column 2 to
    // column 4 gets a day shift of 2.
    const int column = weekGrid() ? columnAtX(int(view->frame().x())) : 0;
    TimeGridDrop::Input in;
    in.type = copy.isEmailCall() ? TaskType::EmailCall : TaskType::Appointment;
    in.start = copy.startDate();
    in.due = copy.dueDate();
    in.baseDay = dayOfColumn(column);
    in.dayShift = column - placed.column;
    in.oldTop = placed.frame.top();
    in.oldBottom = placed.frame.bottom();
    in.newTop = view->frame().top();
    in.newBottom = view->frame().bottom();
    in.moved = view->eventMoved();
    in.weekGrid = weekGrid();
    in.rowHeight = m_rowHeight;
    // The new dates and alerts go into an editable copy, which is what gets saved; the item on
    // screen gets its new state through a reload.
    QMTask task = copy.editableCopy();
    in.alert = task.alert();
    in.secondAlert = task.secondAlert();
    const TimeGridDrop::Output out = TimeGridDrop::drop(in);
    task.setStartDate(out.start);
    task.setDueDate(out.due);
    // Alerts are set only when the drop changed them.
    if (out.alert != task.alert())
        task.setAlert(out.alert);
    if (out.secondAlert != task.secondAlert())
        task.setSecondAlert(out.secondAlert);
    // The save may run code that reloads or even deletes this grid. The guard must therefore be
    // tested before any member is read, and a changed reload count means that the items are
    // already fresh.
    QPointer<TimeGrid> self(this);
    const int reloads = m_reloads;
    std::ignore = TaskManager::saveDroppedTask(task);
    // Whatever the answer: a refused or cancelled change puts the item back
    // (a save's "TaskChange" has reloaded already).
    if (self && m_reloads == reloads && !isRetired())
        reload();
}

void TimeGrid::setScrollView(QAbstractScrollArea *scrollView)
{
    // Going on with the same scroll view would connect its scroll bar a second time.
    if (m_scrollView == scrollView)
        return;
    if (m_scrollView)
        m_scrollView->viewport()->removeEventFilter(this);
    delete m_bars.data();
    m_scrollView = scrollView;
    if (!scrollView)
        return;
    m_bars = new HiddenItemBars(scrollView->viewport());
    m_bars->show();
    scrollView->viewport()->installEventFilter(this);
    connect(scrollView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { refreshViewNotVisible(); });
    refreshViewNotVisible();
}

bool TimeGrid::eventFilter(QObject *watched, QEvent *event)
{
    // No layout manages the overlay, so it is fitted to the viewport by hand. The event is only
    // watched here and still goes on to the base class.
    if (m_scrollView && watched == m_scrollView->viewport() && event->type() == QEvent::Resize) {
        if (m_bars)
            m_bars->setGeometry(m_scrollView->viewport()->rect());
        refreshViewNotVisible();
    }
    return CalendarItemsView::eventFilter(watched, event);
}

void TimeGrid::refreshViewNotVisible()
{
    if (!m_scrollView || !m_bars)
        return;
    QWidget *viewport = m_scrollView->viewport();
    // The visible band of the grid, in its own coordinates.
    const double top = mapFrom(viewport, QPoint(0, 0)).y();
    // Scrolled down by 300 in a viewport 500 high, the visible band runs from 300 to 800.
    const double bottom = top + viewport->height();
    std::vector<HiddenItemBars::Bar> bars;
    for (int column = 0; column < columnCount(); ++column) {
        const EventCalendarView *above = nullptr;
        const EventCalendarView *below = nullptr;
        for (const EventCalendarView *item : itemsOfColumn(column)) {
            const QRectF f = item->frame();
            // Only items wholly out of sight count. The one ending lowest above the band is the
            // nearest there, as is the one starting highest below it.
            if (f.bottom() < top && (!above || f.bottom() > above->frame().bottom()))
                above = item;
            if (f.top() > bottom && (!below || f.top() < below->frame().top()))
                below = item;
        }
        const auto [upper, lower] = barFrames(column, viewport->size());
        // Each column adds both bars, upper first, even when nothing is hidden; the invalid colour
        // then keeps the bar unpainted.
        bars.push_back({upper, above ? barColor(above->event()) : QColor()});
        bars.push_back({lower, below ? barColor(below->event()) : QColor()});
    }
    m_bars->setBars(std::move(bars));
}

std::pair<double, double> TimeGrid::readyItem(EventCalendarDayView &view)
{
    view.minRowHeight = eventHeight();
    const CalendarItemTask &task = view.event();
    // A task without a start is placed at its due time, which leaves it a length of 0 and so the
    // minimum height below.
    const QDateTime start = task.startDate().isValid() ? task.startDate() : task.dueDate();
    const double top = CalendarManager::convertTimeToPixel(start, m_rowHeight);
    const double bottom = CalendarManager::convertTimeToPixel(task.dueDate(), m_rowHeight);
    double y = top;
    // Short items, and ones due before they start, still get eventHeight().
    double h = std::max(bottom - top, eventHeight());
    // An email call is a point in time: it sits at its due time with a fixed height, even if it
    // has a start, and cannot be resized.
    if (task.isEmailCall()) {
        view.setAllowResizeView(false);
        y = CalendarManager::convertTimeToPixel(task.dueDate(), m_rowHeight);
        h = eventHeight();
    } else {
        view.setAllowResizeView(true);
    }
    view.setEnableDrag(true);
    view.setDelegate(this);
    return {y, h};
}
