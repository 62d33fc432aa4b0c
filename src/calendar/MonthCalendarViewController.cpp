/*
 * Keeps one header and one grid in two white containers, and a second, incoming pair while a month
 * slides in. Steps in both directions go through slide(), which builds the incoming pair, hands
 * old and new views to PageSlide and adopts the new ones in its finish callback. setThisMonth()
 * instead drops every view and builds a fresh pair. The new month must be stored before
 * makeHeader() and makeGrid() run, since both read m_month. Reloads and refreshes reach the
 * current and the incoming grid alike, but not retired ones.
 */
#include "calendar/MonthCalendarViewController.h"

#include "calendar/PageSlide.h"
#include "platform/NotificationCenter.h"
#include "store/DidSaveHandling.h"
#include "tasks/table/SelectedTaskController.h"
#include "uikit/views/SaveFollower.h"

#include <QMouseEvent>
#include <QTimer>

namespace
{
// Shared by all month screens: slide() sets it, setThisMonth() clears it, and a finish callback
// reads it to learn whether a jump came in between.
bool g_slideInProgress = false;
int g_slideMs = 400;

void clearSelection()
{
    SelectedTaskController::sharedCenter().removeAllTasks();
}

QWidget *whiteContainer(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    return w;
}
} // namespace

void MonthCalendarViewController::setSlideDuration(int milliseconds)
{
    g_slideMs = milliseconds;
}

bool MonthCalendarViewController::monthSlideInProgress()
{
    return g_slideInProgress;
}

MonthCalendarViewController::MonthCalendarViewController(const QDateTime &month, QWidget *parent)
    : QWidget(parent), m_month(month)
{
    setObjectName(QStringLiteral("monthCalendarView"));
    // Its grids reload on the screen's own notifications; the follower
    // reloads their items on the other saves.
    m_saveFollower = new SaveFollower(this, QString::fromLatin1(DidSaveHandling::TaskRecordsSaved), [this] {
        for (EventsGridMonth *grid : {m_grid.data(), m_slideGrid.data()})
            if (grid && !grid->isRetired())
                grid->reload();
    });
    m_daysHeaderLine = whiteContainer(this, "daysHeaderLine");
    m_gridView = whiteContainer(this, "gridView");
    // Must come before the header and grid are made, because they copy the sizes of their
    // containers.
    layoutContainers();
    m_header = makeHeader();
    m_grid = makeGrid();
}

MonthCalendarViewController::~MonthCalendarViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

DaysLineMonth *MonthCalendarViewController::makeHeader()
{
    auto *header = new DaysLineMonth(m_month, m_daysHeaderLine);
    header->resize(m_daysHeaderLine->size());
    header->show();
    return header;
}

EventsGridMonth *MonthCalendarViewController::makeGrid()
{
    auto *grid = new EventsGridMonth(m_month, m_gridView);
    QPointer<EventsGridMonth> guard(grid);
    grid->didReload = [this, guard] {
        // Only the current grid reports its reloads to the follower. An incoming grid does not
        // match m_grid until its slide has ended and it is adopted.
        if (guard && guard == m_grid)
            m_saveFollower->reloaded();
    };
    grid->resize(m_gridView->size());
    connect(grid, &CalendarItemsView::emptyPressed, this, clearSelection);
    grid->show();
    return grid;
}

void MonthCalendarViewController::layoutContainers()
{
    m_daysHeaderLine->setGeometry(0, 0, width(), kHeaderHeight);
    // A screen lower than the header gives the grid a height of 0, not a negative one.
    m_gridView->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight));
    for (QWidget *header :
         {static_cast<QWidget *>(m_header.data()), static_cast<QWidget *>(m_slideHeader.data())})
        if (header)
            header->resize(m_daysHeaderLine->size());
    for (QWidget *grid : {static_cast<QWidget *>(m_grid.data()), static_cast<QWidget *>(m_slideGrid.data())})
        if (grid)
            grid->resize(m_gridView->size());
}

void MonthCalendarViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContainers();
}

void MonthCalendarViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Clearing first keeps a repeated show event from registering the same observers twice.
    center.removeObserver(this);
    for (const char *name : {"CoreDataAddNewTask", "CoreDataAddNewProject"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { refreshCalendar(); });
}

void MonthCalendarViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void MonthCalendarViewController::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    clearSelection();
}

void MonthCalendarViewController::refreshCalendar()
{
    for (EventsGridMonth *grid : {m_grid.data(), m_slideGrid.data()})
        if (grid && !grid->isRetired())
            grid->createGrid();
}

void MonthCalendarViewController::dropSlide()
{
    if (m_slideGrid)
        m_slideGrid->retireView();
    if (m_slideHeader) {
        m_slideHeader->hide();
        m_slideHeader->deleteLater();
    }
    // With these slots empty, the finish callback of the dropped slide no longer finds its own
    // views in them.
    m_slideGrid = nullptr;
    m_slideHeader = nullptr;
}

void MonthCalendarViewController::setThisMonth(const QDateTime &date)
{
    g_slideInProgress = false;
    m_month = date;
    // A slide still running brings in views that are now dropped.
    dropSlide();
    if (m_header) {
        m_header->hide();
        m_header->deleteLater();
    }
    if (m_grid)
        m_grid->retireView();
    m_header = makeHeader();
    m_grid = makeGrid();
}

void MonthCalendarViewController::setNextMonth(const QDateTime &date)
{
    slide(date, 1);
}

void MonthCalendarViewController::setPreviewMonth(const QDateTime &date)
{
    slide(date, -1);
}

void MonthCalendarViewController::slide(const QDateTime &date, int direction)
{
    g_slideInProgress = true;
    m_month = date;
    // A slide not yet ended ends now: its views stay, the ones it pushed
    // out go.
    if (m_slideGrid || m_slideHeader) {
        // The pair on its way out goes at once, and the half-arrived pair takes its place as the
        // current one, so that it can serve as the old pair of the new slide.
        if (m_grid)
            m_grid->retireView();
        if (m_header)
            m_header->deleteLater();
        m_grid = m_slideGrid.data();
        m_header = m_slideHeader.data();
        for (QWidget *w : {static_cast<QWidget *>(m_grid.data()), static_cast<QWidget *>(m_header.data())})
            if (w)
                w->move(0, 0);
    }
    // Guarded pointers, because finish may run after the slide time has passed and the views may
    // have been deleted by then.
    QPointer<DaysLineMonth> oldHeader = m_header;
    QPointer<EventsGridMonth> oldGrid = m_grid;
    QPointer<DaysLineMonth> newHeader = makeHeader();
    QPointer<EventsGridMonth> newGrid = makeGrid();
    m_slideHeader = newHeader;
    m_slideGrid = newGrid;
    const QList<QPair<QWidget *, QWidget *>> pairs = {{oldHeader, newHeader}, {oldGrid, newGrid}};
    // The new views start one width outside the container: at 700 wide, x is 700 for direction 1
    // and -700 for direction -1.
    for (const auto &[oldView, newView] : pairs)
        newView->move(direction * newView->width(), 0);

    const auto finish = [this, oldHeader, oldGrid, newHeader, newGrid]() {
        if (m_slideGrid != newGrid || m_slideHeader != newHeader)
            return; // a later slide or a jump took over
        m_slideGrid = nullptr;
        m_slideHeader = nullptr;
        // After a jump, the deleted incoming views and the emptied slots are all null and so pass
        // the test above. Stopping here keeps m_grid and m_header, which the jump has just
        // rebuilt, from being overwritten with null.
        if (!g_slideInProgress) {
            if (newGrid)
                newGrid->retireView();
            if (newHeader)
                newHeader->deleteLater();
            return;
        }
        if (oldGrid && !oldGrid->isRetired())
            oldGrid->retireView();
        if (oldHeader)
            oldHeader->deleteLater();
        // Only from here on do the incoming views count as the current ones, as calendareView()
        // and headerView() return them.
        m_grid = newGrid.data();
        m_header = newHeader.data();
    };
    PageSlide::run(this, pairs, direction, g_slideMs, finish);
}
