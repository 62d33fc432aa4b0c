/*
 * Shows one week as a header of days, a strip of all-day items and a scrolling hour grid, and
 * swaps these three for new ones when the week changes. The week is replaced at once or slid
 * sideways, with the outgoing views remembered until the slide is over. The strip's lane count
 * drives the layout: its reload calls back into the sizing code, which places the areas beneath
 * it. Notifications and a timer keep the items and the current time line up to date while the
 * screen is shown.
 */
#include "calendar/WeekCalendarViewController.h"

#include "calendar/CalendarManager.h"
#include "calendar/CurrentTimeLineView.h"
#include "calendar/DaysLineWeek.h"
#include "calendar/EventGridWeek.h"
#include "calendar/EventsForDaysGridWeek.h"
#include "calendar/PageSlide.h"
#include "calendar/TimeColumn.h"
#include "model/QMDate.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "store/DidSaveHandling.h"
#include "tasks/table/SelectedTaskController.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/SaveFollower.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace
{
bool g_slideInProgress = false;
int g_slideMs = 400;

QScrollArea *plainScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The documents inside are sized by hand in setSizeScrollViews(), so the scroll area must not
    // stretch them to its viewport.
    scroll->setWidgetResizable(false);
    return scroll;
}

void clearSelection()
{
    SelectedTaskController::sharedCenter().removeAllTasks();
}
} // namespace

void WeekCalendarViewController::setSlideDuration(int milliseconds)
{
    g_slideMs = milliseconds;
}

bool WeekCalendarViewController::weekSlideInProgress()
{
    return g_slideInProgress;
}

WeekCalendarViewController::WeekCalendarViewController(const QDateTime &startWeek, const QDateTime &endWeek,
                                                       QWidget *parent)
    : QWidget(parent), m_startWeek(startWeek), m_endWeek(endWeek)
{
    setObjectName(QStringLiteral("weekCalendarView"));
    // Must exist before build(), because the strip made there gets a callback that uses the
    // follower.
    m_saveFollower = new SaveFollower(this, QString::fromLatin1(DidSaveHandling::TaskRecordsSaved),
                                      [this] { refreshCalendar(); });
    build();
    // Sets just the pace, 20 seconds; the timer runs from showEvent() to hideEvent().
    m_timer.setInterval(20000);
    connect(&m_timer, &QTimer::timeout, this, &WeekCalendarViewController::reloadCalendar);
}

WeekCalendarViewController::~WeekCalendarViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The containers come first, since the header, strip and grid are parented to them and the header
// and grid take their size. The sizing follows once all three exist, and the time line comes last
// because it takes the document's final width.
void WeekCalendarViewController::build()
{
    m_gridHeader = new QWidget(this);
    m_allDayScroll = plainScrollArea(this);
    m_allDayScroll->setObjectName(QStringLiteral("calendarForDaysScrollView"));
    m_allDayDocument = new QWidget;
    m_timeLineForDays = new QWidget(m_allDayDocument);
    m_gridViewForDays = new QWidget(m_allDayDocument);
    m_allDayScroll->setWidget(m_allDayDocument);
    m_allDayLabel = Label::initWithCalendarLabel(m_timeLineForDays);
    m_allDayLabel->setText(QMLocalized("All day").toUpper());
    m_lineSeperator = new QWidget(this);
    m_lineSeperator->setObjectName(QStringLiteral("lineSeperator"));
    m_lineSeperator->setAutoFillBackground(true);
    QPalette pal = m_lineSeperator->palette();
    pal.setColor(QPalette::Window, QMColor::divider());
    m_lineSeperator->setPalette(pal);

    m_calendarScroll = plainScrollArea(this);
    m_calendarScroll->setObjectName(QStringLiteral("calendarScrollView"));
    m_calendarDocument = new QWidget;
    m_calendarDocument->resize(width(), int(48 * kRowHeight));
    m_timeColumn = new TimeColumn(kRowHeight, 1, m_calendarDocument);
    m_gridView = new QWidget(m_calendarDocument);
    m_calendarScroll->setWidget(m_calendarDocument);

    m_header = makeHeader();
    m_strip = makeStrip();
    m_grid = makeGrid();
    setSizeScrollViews();
    createCurrentTimeLine();
}

DaysLineWeek *WeekCalendarViewController::makeHeader()
{
    auto *header = new DaysLineWeek(m_startWeek, m_gridHeader);
    header->resize(m_gridHeader->size());
    // Needed because a child added to a parent that is already visible stays hidden until it is
    // shown; the strip and the grid are shown for the same reason.
    header->show();
    return header;
}

EventsForDaysGridWeek *WeekCalendarViewController::makeStrip()
{
    auto *strip = new EventsForDaysGridWeek(m_startWeek, m_endWeek, m_gridViewForDays);
    QPointer<EventsForDaysGridWeek> guard(strip);
    strip->setSizeScrollViews = [this, guard] {
        // Only the current strip may lay out the screen. A strip that is sliding out, or one still
        // being built and not yet assigned to m_strip, is ignored, so its lanes cannot size the
        // areas of another week.
        if (guard && guard == m_strip) {
            // The strip and the grid reload together on the screen's own
            // notifications: what was saved before shows.
            m_saveFollower->reloaded();
            setSizeScrollViews();
        }
    };
    connect(strip, &CalendarItemsView::emptyPressed, this, clearSelection);
    strip->show();
    return strip;
}

EventGridWeek *WeekCalendarViewController::makeGrid()
{
    auto *grid = new EventGridWeek(m_startWeek, m_gridView);
    grid->resize(m_gridView->size());
    grid->setScrollView(m_calendarScroll);
    connect(grid, &CalendarItemsView::emptyPressed, this, clearSelection);
    grid->show();
    return grid;
}

int WeekCalendarViewController::laneCount() const
{
    return m_strip ? m_strip->laneCount() : 0;
}

double WeekCalendarViewController::allDayHeight() const
{
    const int L = laneCount();
    // The strip grows by 21 per lane up to ten lanes: 3 lanes give 63, while 12 lanes give 210 and
    // the rest is reached by scrolling.
    return std::min(L * 21.0, L > 0 ? 10 * 21.0 : 0.0);
}

double WeekCalendarViewController::separatorHeight() const
{
    return allDayHeight() > 0 ? 1.5 : 1.0;
}

void WeekCalendarViewController::setSizeScrollViews()
{
    const int W = width();
    const int H = height();
    const int gridIndent = int(kGridIndent);
    const int A = int(allDayHeight());
    m_gridHeader->setGeometry(gridIndent, 0, std::max(0, W - gridIndent), kHeaderHeight);
    // During a slide the outgoing header, strip and grid are resized along with the new ones, so
    // both pages keep the same width.
    for (QWidget *header : {static_cast<QWidget *>(m_header.data()), m_slideHeader.data()})
        if (header)
            header->resize(m_gridHeader->size());
    m_allDayScroll->setGeometry(0, kHeaderHeight, W, A);
    // The full height, without the ten-lane cap: 12 lanes make a document of 252 inside an area of
    // 210.
    const int content = laneCount() * 21;
    m_allDayDocument->resize(m_allDayScroll->viewport()->width(), content);
    const int docWidth = m_allDayDocument->width();
    m_timeLineForDays->setGeometry(0, 0, gridIndent, std::max(A, content));
    m_allDayLabel->setGeometry(0, A - int(kEventHeight) - 3, gridIndent, int(kEventHeight));
    m_gridViewForDays->setGeometry(gridIndent, 0, std::max(0, docWidth - gridIndent), content);
    for (CalendarItemsView *view : {static_cast<CalendarItemsView *>(m_strip.data()), m_slideStrip.data()})
        if (view)
            view->resize(m_gridViewForDays->width(), content);

    // The separator counts in half points: 1.5 over a strip, 1 without.
    const double t = separatorHeight();
    const int separatorTop = kHeaderHeight + A;
    m_lineSeperator->setGeometry(gridIndent, separatorTop, std::max(0, W - gridIndent), int(std::ceil(t)));
    // The thickness is rounded up to whole pixels, so the grid starts 2 below the separator's top
    // when there are lanes and 1 below it when there are none.
    const int gridTop = separatorTop + int(std::ceil(t));
    m_calendarScroll->setGeometry(0, gridTop, W, std::max(0, H - gridTop));
    // The viewport's width is read after the area has been placed, as it leaves out the room a
    // vertical scroll bar takes. The height is fixed at 48 half-hour rows, a whole day.
    m_calendarDocument->resize(m_calendarScroll->viewport()->width(), int(48 * kRowHeight));
    m_timeColumn->setGeometry(0, 0, gridIndent, m_calendarDocument->height());
    m_gridView->setGeometry(gridIndent, 0, std::max(0, m_calendarDocument->width() - gridIndent),
                            m_calendarDocument->height());
    for (CalendarItemsView *view : {static_cast<CalendarItemsView *>(m_grid.data()), m_slideGrid.data()})
        if (view)
            view->resize(m_gridView->size());
    if (m_timeLine)
        m_timeLine->resize(m_calendarDocument->width(), m_timeLine->height());
    update();
}

void WeekCalendarViewController::createCurrentTimeLine()
{
    // The old line goes first in any case. If today is outside the week the pointer stays null,
    // which is how reloadCalendar() knows there is nothing to move.
    delete m_timeLine.data();
    const QDateTime now = QMDate::date();
    // Every instant of the week's calendar days, its first second included.
    const QDateTime first = QMDate::getStartOfDay(m_startWeek);
    const QDateTime last = QMDate::getEndOfDay(m_endWeek);
    // The 999 ms keep the line present during the last second of the final day as well.
    if (now < first || now > last.addMSecs(999))
        return;
    m_timeLine = new CurrentTimeLineView(m_calendarDocument);
    // Half of the line's height of 5 is taken off, so that its middle marks the time.
    const int y = int(CalendarManager::convertTimeToPixel(now, kRowHeight) - 2.5);
    m_timeLine->setGeometry(11, y, m_calendarDocument->width(), 5);
    m_timeLine->show();
    m_timeLine->raise();
}

// Moves an existing line but never creates or removes one; that is left to
// createCurrentTimeLine(), which runs on a refresh or a change of week.
void WeekCalendarViewController::reloadCalendar()
{
    if (!m_timeLine)
        return;
    const double y =
        CalendarManager::convertTimeToPixel(QMDate::date(), kRowHeight) - m_timeLine->height() * 0.5;
    m_timeLine->move(m_timeLine->x(), int(y));
}

void WeekCalendarViewController::refreshCalendar()
{
    m_saveFollower->reloaded();
    // The strip's reload sizes the areas from its lanes.
    if (m_strip)
        m_strip->reload();
    if (m_grid)
        m_grid->reload();
    // Made anew rather than moved, because the current day may have entered or left the shown week
    // since the last refresh.
    createCurrentTimeLine();
}

void WeekCalendarViewController::setThisWeek(const QDateTime &startWeek, const QDateTime &endWeek)
{
    g_slideInProgress = false;
    m_saveFollower->reloaded();
    m_startWeek = startWeek;
    m_endWeek = endWeek;
    // Both the current views and those left from a slide are retired here, before the members are
    // pointed at the new week's views and the old ones can no longer be reached.
    for (CalendarItemsView *view : {static_cast<CalendarItemsView *>(m_grid.data()), m_slideGrid.data(),
                                    static_cast<CalendarItemsView *>(m_strip.data()), m_slideStrip.data()})
        if (view)
            view->retireView();
    for (QWidget *header : {static_cast<QWidget *>(m_header.data()), m_slideHeader.data()})
        if (header) {
            // deleteLater() waits for the event loop, so the old header is hidden at once to keep
            // it from showing together with the new one.
            header->hide();
            header->deleteLater();
        }
    m_header = makeHeader();
    m_strip = makeStrip();
    m_grid = makeGrid();
    setSizeScrollViews();
    createCurrentTimeLine();
}

void WeekCalendarViewController::setNextWeek(const QDateTime &startWeek, const QDateTime &endWeek)
{
    slide(startWeek, endWeek, 1);
}

void WeekCalendarViewController::setPreviewWeek(const QDateTime &startWeek, const QDateTime &endWeek)
{
    slide(startWeek, endWeek, -1);
}

void WeekCalendarViewController::slide(const QDateTime &startWeek, const QDateTime &endWeek, int direction)
{
    g_slideInProgress = true;
    m_startWeek = startWeek;
    m_endWeek = endWeek;
    // A slide may start while the last one is still running. Its outgoing views are dropped now,
    // since the members that hold them are about to take the next ones.
    for (CalendarItemsView *view : {m_slideGrid.data(), m_slideStrip.data()})
        if (view)
            view->retireView();
    if (m_slideHeader)
        m_slideHeader->deleteLater();
    // Guarded pointers, because the closing step runs later and these views may be gone by then;
    // they then read as null.
    QPointer<CalendarItemsView> oldGrid = m_grid.data();
    QPointer<CalendarItemsView> oldStrip = m_strip.data();
    QPointer<QWidget> oldHeader = m_header.data();
    m_slideGrid = oldGrid;
    m_slideStrip = oldStrip;
    m_slideHeader = oldHeader;
    m_header = makeHeader();
    m_strip = makeStrip();
    m_grid = makeGrid();
    // Sizes must be settled before the new pages are moved aside, as each is offset by its own
    // width. At a width of 700 the next week starts at x = 700 and the previous one at -700.
    setSizeScrollViews();
    createCurrentTimeLine();
    const QList<QPair<QWidget *, QWidget *>> pairs = {
        {oldHeader, m_header}, {oldStrip, m_strip}, {oldGrid, m_grid}};
    for (const auto &[oldView, newView] : pairs)
        if (newView)
            newView->move(direction * newView->width(), 0);
    const auto finish = [oldGrid, oldStrip, oldHeader]() {
        // setThisWeek() or another slide may have retired these views in the meantime, so they are
        // checked to avoid retiring them twice.
        for (CalendarItemsView *view : {oldGrid.data(), oldStrip.data()})
            if (view && !view->isRetired())
                view->retireView();
        if (oldHeader)
            oldHeader->deleteLater();
    };
    PageSlide::run(this, pairs, direction, g_slideMs, finish);
}

void WeekCalendarViewController::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    p.fillRect(dirty, Qt::white);
    const QColor divider = QMColor::divider();
    p.fillRect(QRectF(0, 0, width(), 1), divider);
    // The six lines between the day columns, over the whole screen.
    const double c = (width() - kGridIndent) / 7;
    for (int k = 1; k <= 6; ++k)
        p.fillRect(QRectF(kGridIndent - 1 + k * c, dirty.top(), 1, dirty.height() - 1), divider);
}

// A press that reaches the screen itself clears the selection, just as one on an empty part of the
// strip or the grid does.
void WeekCalendarViewController::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    clearSelection();
}

void WeekCalendarViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setSizeScrollViews();
}

void WeekCalendarViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Earlier registrations are removed first, so that a repeated show event does not make one
    // notification run its handler twice.
    center.removeObserver(this);
    for (const char *name : {"CoreDataAddNewTask", "CoreDataAddNewProject"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { refreshCalendar(); });
    center.observe(QStringLiteral("EventCalendarChanged"), this, [this](const Notification &n) {
        m_timeColumn->showMinuteLabel(n.object.toDouble(), m_startWeek);
    });
    center.observe(QStringLiteral("EventCalendarHideLabel"), this,
                   [this](const Notification &) { m_timeColumn->hideMinuteLabel(); });
    // The line stood still while the timer was stopped, so it is brought up to date now instead of
    // at the first tick 20 seconds later.
    reloadCalendar();
}

void WeekCalendarViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    NotificationCenter::defaultCenter().removeObserver(this);
    m_timer.stop();
}
