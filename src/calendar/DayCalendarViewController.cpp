/*
 * Shows one day as an all-day strip above a scrolled document of 48 rows, and replaces both event
 * views whenever the day or its tasks change. makeStrip() and makeGrid() build the views,
 * setToday() swaps them in place and slide() moves the old pair out as the new one comes in.
 * setSizeScrollViews() follows every swap, because the strip's event count decides how much height
 * is left for the grid. Replaced views are held in QPointers, as they may be gone before a timer
 * or signal gets back to them. Notifications and the clock timer run only between showEvent() and
 * hideEvent().
 */
#include "calendar/DayCalendarViewController.h"

#include "calendar/CalendarManager.h"
#include "calendar/CurrentTimeLineView.h"
#include "calendar/EventsForDaysGridDay.h"
#include "calendar/EventsGridDay.h"
#include "calendar/TimeColumn.h"
#include "model/QMDate.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "store/DidSaveHandling.h"
#include "tasks/table/SelectedTaskController.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/SaveFollower.h"

#include <QEvent>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

namespace
{
bool g_slideInProgress = false;
int g_slideMs = 400;

QScrollArea *plainScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The documents keep the sizes setSizeScrollViews() gives them; a resizable area would stretch
    // them to its viewport instead.
    scroll->setWidgetResizable(false);
    return scroll;
}

void clearSelection()
{
    // The selection is shared, so this also drops tasks that were selected outside this screen.
    SelectedTaskController::sharedCenter().removeAllTasks();
}
} // namespace

void DayCalendarViewController::setSlideDuration(int milliseconds)
{
    // Applies from the next slide on; with 0 or less slide() puts the views in place before it
    // returns.
    g_slideMs = milliseconds;
}

bool DayCalendarViewController::daySlideInProgress()
{
    return g_slideInProgress;
}

DayCalendarViewController::DayCalendarViewController(const QDateTime &currentDate, QWidget *parent)
    : QWidget(parent), m_currentTime(currentDate)
{
    setObjectName(QStringLiteral("dayCalendarView"));
    m_saveFollower = new SaveFollower(this, QString::fromLatin1(DidSaveHandling::TaskRecordsSaved),
                                      [this] { refreshCalendar(); });
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    build();
    // The interval is only set here; showEvent() starts the timer, so a hidden screen does no
    // clock work.
    m_timer.setInterval(20000);
    connect(&m_timer, &QTimer::timeout, this, &DayCalendarViewController::reloadCalendar);
}

DayCalendarViewController::~DayCalendarViewController()
{
    // Destroying a shown screen does not reach this class's hideEvent(), so the observers, whose
    // callbacks hold this, are removed here too.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void DayCalendarViewController::build()
{
    // Children are made from the outside in: the scroll areas take over their documents, and the
    // grid and strip need m_gridView and m_gridViewForDays as parents.
    m_allDayArea = new QWidget(this);
    m_allDayScroll = plainScrollArea(m_allDayArea);
    m_allDayScroll->setObjectName(QStringLiteral("calendarForDaysScrollView"));
    m_allDayDocument = new QWidget;
    m_gridViewForDays = new QWidget(m_allDayDocument);
    m_allDayScroll->setWidget(m_allDayDocument);
    m_allDayLabel = Label::initWithCalendarLabel(m_allDayArea);
    m_allDayLabel->setText(QMLocalized("All day").toUpper());
    m_allDayLine = new QWidget(m_allDayArea);
    m_allDayLine->setAutoFillBackground(true);
    QPalette linePalette = m_allDayLine->palette();
    linePalette.setColor(QPalette::Window, QMColor::divider());
    m_allDayLine->setPalette(linePalette);
    m_newEventView = new QWidget(m_allDayArea);
    m_newEventView->setObjectName(QStringLiteral("newEventView"));
    // This empty widget lies over the label column of the all-day area, and its double-clicks are
    // handled in eventFilter().
    m_newEventView->installEventFilter(this);

    m_calendarScroll = plainScrollArea(this);
    m_calendarScroll->setObjectName(QStringLiteral("calendarScrollView"));
    m_calendarDocument = new QWidget;
    m_calendarDocument->resize(width(), int(48 * kRowHeight));
    m_timeColumn = new TimeColumn(kRowHeight, 0, m_calendarDocument);
    m_gridView = new QWidget(m_calendarDocument);
    m_calendarScroll->setWidget(m_calendarDocument);
    // A scroll area lays out its viewport only when it is resized while
    // shown: the documents follow the viewports' real widths, also when the
    // screen was laid out while its window was hidden.
    m_allDayScroll->viewport()->installEventFilter(this);
    m_calendarScroll->viewport()->installEventFilter(this);

    // The views come before the sizing, which reads the strip's event count and gives both their
    // real sizes.
    m_strip = makeStrip(m_currentTime);
    m_grid = makeGrid(m_currentTime);
    setSizeScrollViews();
    createCurrentTimeLine();
}

EventsGridDay *DayCalendarViewController::makeGrid(const QDateTime &day)
{
    auto *grid = new EventsGridDay(day, m_gridView);
    // The screen rebuilds on a change; its grid does not reload as well.
    NotificationCenter::defaultCenter().removeObserver(grid, QStringLiteral("TaskChange"));
    grid->resize(m_gridView->size());
    grid->setScrollView(m_calendarScroll);
    // The callback is looked up at each press, so a host may set or replace itemSelected after the
    // grid was made, and it holds for later grids too.
    grid->itemSelected = [this](EventCalendarView *view) {
        if (itemSelected)
            itemSelected(view);
    };
    connect(grid, &CalendarItemsView::emptyPressed, this, clearSelection);
    grid->show();
    return grid;
}

EventsForDaysGridDay *DayCalendarViewController::makeStrip(const QDateTime &day)
{
    auto *strip = new EventsForDaysGridDay(day, m_gridViewForDays);
    NotificationCenter::defaultCenter().removeObserver(strip, QStringLiteral("TaskChange"));
    strip->itemSelected = [this](EventCalendarView *view) {
        if (itemSelected)
            itemSelected(view);
    };
    connect(strip, &CalendarItemsView::emptyPressed, this, clearSelection);
    strip->show();
    return strip;
}

double DayCalendarViewController::allDayHeight() const
{
    // Each event takes 21 points, up to 8 rows, plus 2 for the dividing line: none gives 2, 3 give
    // 65, and 10 give 170 with the rest reached by scrolling.
    const int n = m_allDayCount;
    return std::min(n * 21.0, n > 0 ? 8 * 21.0 : 0.0) + 2;
}

void DayCalendarViewController::setSizeScrollViews()
{
    // Counted anew on each call, so a new strip must already be in m_strip when this runs.
    m_allDayCount = m_strip ? int(m_strip->events().size()) : 0;
    const int W = width();
    const int H = height();
    const int A = int(allDayHeight());
    m_allDayArea->setGeometry(0, 0, W, A);
    m_allDayScroll->setGeometry(0, 0, W, A);
    // Not capped like the area: 10 events make a document of 210 points inside an area of 170.
    const int contentHeight = m_allDayCount * 21;
    // Read after the scroll area got its geometry, since a vertical scroll bar can make the
    // viewport narrower than the area.
    m_allDayDocument->resize(m_allDayScroll->viewport()->width(), contentHeight);
    const int docWidth = m_allDayDocument->width();
    m_gridViewForDays->setGeometry(int(kGridIndent), 0, std::max(0, docWidth - int(kGridIndent)),
                                   contentHeight);
    // Views that are sliding out are resized as well, so both halves of a slide keep the same
    // width. Only sizes change here; their positions belong to slide().
    for (CalendarItemsView *view : {static_cast<CalendarItemsView *>(m_strip.data()), m_slideStrip.data()})
        if (view)
            view->resize(m_gridViewForDays->width(), contentHeight);
    m_allDayLabel->setGeometry(0, A - int(kEventHeight) - 3, int(kGridIndent) - 2, int(kEventHeight));
    m_allDayLine->setGeometry(int(kGridIndent), A - 2, W, 2);
    m_allDayLine->setVisible(m_allDayCount > 0);
    m_newEventView->setGeometry(0, 0, int(kGridIndent), A);
    // Raised last of the three, the double-click widget stays above the label and receives the
    // mouse there.
    m_allDayLabel->raise();
    m_allDayLine->raise();
    m_newEventView->raise();

    // The grid gets what the strip leaves, and never a negative height in a window lower than the
    // strip.
    m_calendarScroll->setGeometry(0, A, W, std::max(0, H - A));
    m_calendarDocument->resize(m_calendarScroll->viewport()->width(), int(48 * kRowHeight));
    m_timeColumn->setGeometry(0, 0, int(kGridIndent), m_calendarDocument->height());
    m_gridView->setGeometry(int(kGridIndent), 0, std::max(0, m_calendarDocument->width() - int(kGridIndent)),
                            m_calendarDocument->height());
    for (CalendarItemsView *view :
         {static_cast<CalendarItemsView *>(m_grid.data()), m_slideGrid.data(), m_leavingGrid.data()})
        if (view)
            view->resize(m_gridView->size());
    // Only the width follows; the vertical place is set by createCurrentTimeLine() and
    // reloadCalendar().
    if (m_timeLine)
        m_timeLine->resize(m_calendarDocument->width(), m_timeLine->height());
}

void DayCalendarViewController::createCurrentTimeLine()
{
    // Deleting clears the QPointer, so on any day but today m_timeLine stays null and
    // reloadCalendar() has nothing to move.
    delete m_timeLine.data();
    const QDateTime now = QMDate::date();
    if (m_currentTime.toLocalTime().date() != now.toLocalTime().date())
        return;
    m_timeLine = new CurrentTimeLineView(m_calendarDocument);
    // Half of the 5-point height is taken off to centre the line on the time: a time at 420 gives
    // 417.5, cut to 417.
    const int y = int(CalendarManager::convertTimeToPixel(now, kRowHeight) - 2.5);
    m_timeLine->setGeometry(11, y, m_calendarDocument->width(), 5);
    m_timeLine->show();
    // The line is a sibling of the time column and the grid's container, so raising it once keeps
    // it above grids made later inside that container.
    m_timeLine->raise();
}

void DayCalendarViewController::reloadCalendar()
{
    if (!m_timeLine)
        return;
    // The same centring as in createCurrentTimeLine(), so a tick does not make the line jump.
    const double y =
        CalendarManager::convertTimeToPixel(QMDate::date(), kRowHeight) - m_timeLine->height() * 0.5;
    m_timeLine->move(m_timeLine->x(), int(y));
}

void DayCalendarViewController::refreshCalendar()
{
    // A refresh is a full rebuild of the day on show; setToday() keeps the old grid visible when
    // the new one is not built yet.
    setToday(m_currentTime);
}

void DayCalendarViewController::setToday(const QDateTime &date)
{
    g_slideInProgress = false;
    m_currentTime = date;
    m_saveFollower->reloaded();
    // What shows now: a grid left on show while the last one is built, or
    // the grid.
    QPointer<CalendarItemsView> shown =
        m_leavingGrid && !m_leavingGrid->isRetired() ? m_leavingGrid.data() : m_grid.data();
    // The choice above comes first because m_grid may itself be unfinished. When refreshes follow
    // quickly, the complete grid stays on show and the half-built one between is retired here.
    for (CalendarItemsView *view : {static_cast<CalendarItemsView *>(m_grid.data()), m_slideGrid.data(),
                                    static_cast<CalendarItemsView *>(m_strip.data()), m_slideStrip.data()})
        if (view && view != shown)
            view->retireView();
    // The local pointer still holds the grid on show; the member is set again below only if that
    // grid stays.
    m_leavingGrid = nullptr;
    m_strip = makeStrip(date);
    m_grid = makeGrid(date);
    const auto *shownDay = qobject_cast<EventsGridDay *>(shown.data());
    // Staying needs a finished grid, a new one that is not finished, the same local day, and x at
    // 0. A grid caught in mid-slide or one of another day is retired at once.
    if (shownDay && shownDay->isBuilt() && !m_grid->isBuilt() && shownDay->x() == 0 &&
        shownDay->currentTime().toLocalTime().date() == date.toLocalTime().date()) {
        // The same day's grid stays on top of the new one until that is
        // built: no empty grid meanwhile.
        m_leavingGrid = shown;
        shown->raise();
        // The old grid is the connection's context, so the connection ends with it. It may also
        // have been retired by a later setToday() or slide() before this signal comes.
        connect(m_grid, &EventsGridDay::built, shown, [shown] {
            if (shown && !shown->isRetired())
                shown->retireView();
        });
    } else if (shown) {
        shown->retireView();
    }
    // Runs after m_leavingGrid is settled, so the grid left on top gets the new size too.
    setSizeScrollViews();
    createCurrentTimeLine();
}

void DayCalendarViewController::setNextDay(const QDateTime &date)
{
    slide(date, 1);
}

void DayCalendarViewController::setPreviewDay(const QDateTime &date)
{
    slide(date, -1);
}

void DayCalendarViewController::slide(const QDateTime &date, int direction)
{
    // Both directions share this code: 1 brings the new day in from the right, -1 from the left.
    g_slideInProgress = true;
    m_currentTime = date;
    // A slide still running ends now, and a grid left on show.
    for (CalendarItemsView *view : {m_slideGrid.data(), m_slideStrip.data(), m_leavingGrid.data()})
        if (view)
            view->retireView();
    m_leavingGrid = nullptr;
    QPointer<CalendarItemsView> oldGrid = m_grid.data();
    QPointer<CalendarItemsView> oldStrip = m_strip.data();
    // The views on show become the sliding ones before m_strip and m_grid are overwritten, so the
    // sizing and the next slide can still find them.
    m_slideGrid = oldGrid;
    m_slideStrip = oldStrip;
    QPointer<EventsForDaysGridDay> newStrip = makeStrip(date);
    QPointer<EventsGridDay> newGrid = makeGrid(date);
    m_strip = newStrip;
    m_grid = newGrid;
    // Must come before the widths are read, as a changed event count or scroll bar can alter them.
    setSizeScrollViews();
    createCurrentTimeLine();
    const int gw = m_gridView->width();
    const int sw = m_gridViewForDays->width();
    // With a grid 600 wide, the next day starts at 600 while the old one leaves for -600; for the
    // previous day the signs are swapped.
    newGrid->move(direction * gw, 0);
    newStrip->move(direction * sw, 0);
    if (oldGrid)
        oldGrid->raise();
    // Holds weak pointers and not the screen, so it can run late, after either view is gone.
    const auto finish = [oldGrid, oldStrip]() {
        // Shown at once meanwhile, the slid views went with it.
        for (CalendarItemsView *view : {oldGrid.data(), oldStrip.data()})
            if (view && !view->isRetired())
                view->retireView();
    };
    // No event loop is needed on this path: the new views are placed and the old ones retired
    // before returning.
    if (g_slideMs <= 0) {
        if (newGrid)
            newGrid->move(0, 0);
        if (newStrip)
            newStrip->move(0, 0);
        finish();
        return;
    }
    auto *group = new QParallelAnimationGroup(this);
    const auto animate = [group](QWidget *w, QPoint to) {
        if (!w)
            return;
        // No start value is given, so each animation starts from where its view stands; the new
        // views therefore had to be moved outside first.
        auto *a = new QPropertyAnimation(w, "pos", group);
        a->setDuration(g_slideMs);
        a->setEndValue(to);
        group->addAnimation(a);
    };
    animate(oldGrid, QPoint(-direction * gw, 0));
    animate(newGrid, QPoint(0, 0));
    animate(oldStrip, QPoint(-direction * sw, 0));
    animate(newStrip, QPoint(0, 0));
    group->start(QAbstractAnimation::DeleteWhenStopped);
    // The old views go after three quarters of the time for the next day, 300 of 400 ms, and after
    // the full time for the previous one. With the screen as context, the call is dropped if the
    // screen is destroyed.
    QTimer::singleShot(direction > 0 ? g_slideMs * 3 / 4 : g_slideMs, this, finish);
}

void DayCalendarViewController::newAllDayEvent()
{
    // Posts the bounds of the day on show, which need not be today; the task itself is left to
    // whoever observes this name.
    NotificationCenter::defaultCenter().post(
        QStringLiteral("AllDayCalendarCreateTask"),
        QVariantList{QMDate::getStartOfDay(m_currentTime), QMDate::getEndOfDay(m_currentTime)});
}

bool DayCalendarViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_newEventView && event->type() == QEvent::MouseButtonDblClick) {
        newAllDayEvent();
        return true;
    }
    // The filter is already on m_newEventView before the second scroll area exists, so both
    // pointers are checked.
    if (event->type() == QEvent::Resize && m_allDayScroll && m_calendarScroll) {
        const auto stale = [watched](QScrollArea *scroll, QWidget *document) {
            return watched == scroll->viewport() && document->width() != scroll->viewport()->width();
        };
        // Only a width that differs triggers a layout. The layout makes the widths equal, so the
        // viewport resizes it causes do not go round forever.
        if (stale(m_allDayScroll, m_allDayDocument) || stale(m_calendarScroll, m_calendarDocument))
            setSizeScrollViews();
    }
    return QWidget::eventFilter(watched, event);
}

void DayCalendarViewController::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Presses that the children leave unhandled end here and clear the selection, as a press on an
    // empty part of a grid does.
    clearSelection();
}

void DayCalendarViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setSizeScrollViews();
}

void DayCalendarViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Laid out again on every show: a screen made or resized while its
    // window was hidden measured scroll areas that were not laid out yet.
    setSizeScrollViews();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // A screen can be shown many times; without this, observers left from an earlier show would
    // answer twice.
    center.removeObserver(this);
    // The grid is built anew: after the save's own work, in an event of its
    // own ("Save All Future Tasks" held the window 100 ms and more with it).
    for (const char *name : {"CoreDataAddNewTask", "TaskChange"})
        center.observe(QString::fromLatin1(name), this,
                       [this](const Notification &) { m_saveFollower->reloadSoon(); });
    // The notification's object carries a number that is passed on with the day on show.
    center.observe(QStringLiteral("EventCalendarChanged"), this, [this](const Notification &n) {
        m_timeColumn->showMinuteLabel(n.object.toDouble(), m_currentTime);
    });
    center.observe(QStringLiteral("EventCalendarHideLabel"), this,
                   [this](const Notification &) { m_timeColumn->hideMinuteLabel(); });
    // The timer stood still while the screen was hidden, so the line is moved now and not up to 20
    // seconds later.
    reloadCalendar();
    m_timer.start();
}

void DayCalendarViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden screen no longer follows these notifications or the clock; showEvent() registers
    // and starts both again.
    NotificationCenter::defaultCenter().removeObserver(this);
    m_timer.stop();
}
