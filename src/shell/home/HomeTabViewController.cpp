#include "shell/home/HomeTabViewController.h"

#include "calendar_sync/SeriesSaveSteps.h"
#include "model/QMDate.h"
#include "platform/Delayed.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "shell/app/AppDelegate.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/FlippedActivityMouseView.h"
#include "uikit/views/FlippedView.h"
#include "uikit/views/SaveFollower.h"
#include "uikit/views/ScrollViewPassive.h"

#include <QImage>
#include <QLocale>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <utility>

namespace
{
const char *const kTaskNotifications[] = {"TaskChange", "CoreDataAddNewTask", "iCloudChange"};

FlippedView *filledView(QWidget *parent, const QColor &color, const char *name)
{
    auto *v = new FlippedView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setAutoFillBackground(true);
    QPalette pal = v->palette();
    pal.setColor(QPalette::Window, color);
    v->setPalette(pal);
    return v;
}

Label *headerLabel(QWidget *parent, const char *name, const QFont &font, const QColor &color)
{
    auto *label = new Label(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

void sizeToFit(Label *label)
{
    label->resize(label->sizeHint().width(), label->height());
}
} // namespace

HomeTabViewController::HomeTabViewController(QWidget *parent) : TabsViewController(parent)
{
    setObjectName(QStringLiteral("HomeTabViewController"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    buildViews();
    buildToolBar();
    m_saveFollower = new SaveFollower(this, QString::fromLatin1(DidSaveHandling::TaskRecordsSaved), [this] {
        // A row just ticked in a block stays drawn ticked for its delay.
        if (blockReloadsSoon()) {
            m_followAfterBlocks = true;
            return;
        }
        followSave(SaveStep::Overdue);
    });
}

void HomeTabViewController::followSave(SaveStep step)
{
    // At 100,000 tasks each block's query costs about as much as the rest
    // of the reload: in one step they held the window after a panel's Done.
    const auto next = [this](SaveStep then) {
        QTimer::singleShot(0, this, [this, then] { followSave(then); });
    };
    if (m_overdueTableView && m_weekEventsTableView) {
        if (step == SaveStep::Overdue && DBWorker::overdueBlockGeneration() != m_overdueGeneration)
            return next(SaveStep::Week);
        if (step != SaveStep::Reload && DBWorker::weekBlockGeneration() != m_weekGeneration)
            return next(SaveStep::Reload);
    }
    reload();
}

HomeTabViewController::~HomeTabViewController()
{
    removeNotification();
}

void HomeTabViewController::install()
{
    ListRegistry::registerList(QStringLiteral("Home"), [](QWidget *parent, EntityContactGroup *) {
        return new HomeTabViewController(parent);
    });
}

// ---------------------------------------------------------------- the page

void HomeTabViewController::buildViews()
{
    m_mainScrollView = new QScrollArea(this);
    m_mainScrollView->setObjectName(QStringLiteral("mainScrollView"));
    m_mainScrollView->setFrameShape(QFrame::NoFrame);
    m_mainScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mainScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mainScrollView->setWidgetResizable(false);
    m_mainScrollView->viewport()->setAutoFillBackground(true);
    QPalette vp = m_mainScrollView->viewport()->palette();
    vp.setColor(QPalette::Window, Qt::white);
    m_mainScrollView->viewport()->setPalette(vp);

    // The scroller comes and goes after the page's height changes: the
    // columns follow the visible width then.
    m_mainScrollView->viewport()->installEventFilter(this);

    m_documentViewScroll = new FlippedActivityMouseView;
    m_documentViewScroll->setObjectName(QStringLiteral("documentViewScroll"));
    m_mainScrollView->setWidget(m_documentViewScroll);

    const QColor band(251, 251, 251);
    m_columnDayCalendarView = filledView(m_documentViewScroll, Qt::white, "columnDayCalendarView");
    m_columnOverdueTaskView = filledView(m_documentViewScroll, Qt::white, "columnOverdueTaskView");
    m_columnOtherTaskView = filledView(m_documentViewScroll, Qt::white, "columnOtherTaskView");
    m_calendarHeaderView = filledView(m_columnDayCalendarView, band, "calendarHeaderView");
    m_overdueHeaderView = filledView(m_columnOverdueTaskView, band, "overdueHeaderView");
    m_weekEventsHeaderView = filledView(m_columnOtherTaskView, band, "weekEventsHeaderView");
    m_calendarView = new FlippedView(m_columnDayCalendarView);
    m_calendarView->setObjectName(QStringLiteral("calendarView"));
    m_overdueTableClipView = new FlippedView(m_columnOverdueTaskView);
    m_overdueTableClipView->setObjectName(QStringLiteral("overdueTableClipView"));
    m_weekEventsTableClipView = new FlippedView(m_columnOtherTaskView);
    m_weekEventsTableClipView->setObjectName(QStringLiteral("weekEventsTableClipView"));

    // The date header, set once: the screen is made anew each time "Home"
    // is chosen.
    const QDateTime now = QMDate::date().toLocalTime();
    m_today = now.date();
    const QLocale locale;
    m_labelDayNumber = headerLabel(m_calendarHeaderView, "labelDayNumber", QMFont::SFUIDisplayLight36(),
                                   QMColor::standartTextColor());
    m_labelDayNumber->setText(locale.toString(now.date(), QStringLiteral("d")));
    m_labelMonthAndYour = headerLabel(m_calendarHeaderView, "labelMonthAndYour",
                                      QMFont::SFUIDisplayMedium12(), QMColor::standartTextGrayColor());
    m_labelMonthAndYour->setText(locale.standaloneMonthName(now.date().month(), QLocale::LongFormat) +
                                 QLatin1Char(' ') + locale.toString(now.date(), QStringLiteral("yyyy")));
    m_labelDay =
        headerLabel(m_calendarHeaderView, "labelDay", QMFont::SFUIDisplayMedium14(), QColor(84, 90, 100));
    m_labelDay->setText(locale.toString(now.date(), QStringLiteral("dddd")));
    for (Label *l : {m_labelDayNumber.data(), m_labelMonthAndYour.data(), m_labelDay.data()})
        sizeToFit(l);

    m_overdueHeaderTitle = headerLabel(m_overdueHeaderView, "overdueHeaderTitle",
                                       QMFont::SFUIDisplayMedium14(), QMColor::standartTextColor());
    m_overdueHeaderTitle->setText(QMLocalized("OVERDUE").toUpper());
    m_weekEventsHeaderTitle = headerLabel(m_weekEventsHeaderView, "weekEventsHeaderTitle",
                                          QMFont::SFUIDisplayMedium14(), QMColor::standartTextColor());
    m_weekEventsHeaderTitle->setText(QMLocalized("Week").toUpper());

    // Owned by their containers from the start; addSubview shows them there.
    m_overdueTableView = new OverdueTableView(m_overdueTableClipView);
    m_weekEventsTableView = new WeekEventsTableView(m_weekEventsTableClipView);
    // The wheel over a table scrolls the page, never the table.
    ScrollViewPassive::makePassive(m_overdueTableView);
    ScrollViewPassive::makePassive(m_weekEventsTableView);
}

void HomeTabViewController::buildToolBar()
{
    m_toolBarView = std::make_unique<FlippedView>();
    m_toolBarView->setObjectName(QStringLiteral("homeToolBarView"));
    m_buttonAdd = new ToolBarButton(m_toolBarView.get());
    m_buttonAdd->setObjectName(QStringLiteral("buttonAdd"));
    m_buttonCalendars = new ToolBarButton(m_toolBarView.get());
    m_buttonCalendars->setObjectName(QStringLiteral("buttonCalendars"));
    for (ToolBarButton *b : {m_buttonAdd.data(), m_buttonCalendars.data()})
        b->resize(10, 26);
    m_toolBarView->installEventFilter(this);
}

void HomeTabViewController::setUpToolBarButtons()
{
    m_buttonAdd->setActionType(ToolBarButton::NewTask);
    m_buttonAdd->sizeToFit();
    m_buttonCalendars->setActionType(ToolBarButton::Calendars);
    m_buttonCalendars->setDrawingPopupSection(false);
    m_buttonCalendars->sizeToFit();
    layoutToolBar();
}

void HomeTabViewController::layoutToolBar()
{
    if (!m_toolBarView)
        return;
    const int h = m_toolBarView->height();
    int x = 14;
    for (ToolBarButton *b : {m_buttonAdd.data(), m_buttonCalendars.data()}) {
        b->move(x, (h - b->height()) / 2);
        x += b->width() + 10;
    }
}

QWidget *HomeTabViewController::toolBarView()
{
    return m_toolBarView.get();
}

bool HomeTabViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolBarView.get() && event->type() == QEvent::Resize)
        layoutToolBar();
    if (m_heldBack != HeldBack::Nothing && event->type() == QEvent::Expose && window() &&
        watched == window()->windowHandle() && !window()->windowHandle()->isExposed())
        showHeldBack(HeldBack::Nothing);
    // After a frame of the window, the next part held back, in the event after.
    if (m_heldBack != HeldBack::Nothing && watched == window() && event->type() == QEvent::UpdateRequest &&
        !std::exchange(m_nextHeldBackPosted, true))
        Delayed::perform(this, 0, [this] {
            showHeldBack(m_heldBack == HeldBack::DayCalendarAndRows ? HeldBack::Rows : HeldBack::Nothing);
        });
    if (m_mainScrollView && watched == m_mainScrollView->viewport() && event->type() == QEvent::Resize &&
        m_vericalSeperator1 && m_mainScrollView->viewport()->width() != pageWidth())
        setColumnsWidth();
    return TabsViewController::eventFilter(watched, event);
}

// ---------------------------------------------------------------- appearing

void HomeTabViewController::showEvent(QShowEvent *event)
{
    TabsViewController::showEvent(event);
    viewWillAppear();
}

void HomeTabViewController::hideEvent(QHideEvent *event)
{
    TabsViewController::hideEvent(event);
    viewWillDisappear();
}

void HomeTabViewController::resizeEvent(QResizeEvent *event)
{
    TabsViewController::resizeEvent(event);
    if (m_mainScrollView)
        m_mainScrollView->setGeometry(rect());
    screenResize();
}

void HomeTabViewController::viewWillAppear()
{
    if (!m_mainScrollView)
        return; // cleared
    AppDelegate *app = AppDelegate::shared();
    if (MainWindowController *main = app ? app->mainWindow() : nullptr)
        main->addToolBar(m_toolBarView.get());

    setUpToolBarButtons();

    // Made ahead: the day calendar made then stays when nothing it shows
    // changed since.
    const bool madeAhead = std::exchange(m_madeAhead, false);
    const bool dayCalendarAhead = std::exchange(m_dayCalendarAhead, false) && m_dayCalendarView &&
                                  QMDate::date().toLocalTime().date() == m_today;
    delete m_aheadWatch.data();

    setIsActive(true);
    m_mainScrollView->setGeometry(rect());
    setScrollViewSize();
    addSubview();
    settigsHeadersViewFrame();
    loadOverdueTasks();
    loadWeekEvents();
    m_saveFollower->reloaded();
    if (!dayCalendarAhead)
        showDayCalendar();
    setHeight();
    setColumnsWidth();
    addNotification();
    if (madeAhead)
        holdBackFill();

    // No calendars to choose while the sample store is open.
    const bool sample = DBWorker::isSample();
    m_buttonCalendars->setVisible(!sample);
    m_buttonCalendars->setEnabled(!sample);
}

void HomeTabViewController::prepareAhead()
{
    if (isVisible() || !m_mainScrollView || m_madeAhead)
        return;
    m_madeAhead = true;
    // What a new day calendar would show otherwise: tasks saved or changed,
    // other calendars shown.
    m_aheadWatch = new QObject(this);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto changed = [this](const Notification &) { m_dayCalendarAhead = false; };
    for (const char *name : kTaskNotifications)
        center.observe(QString::fromLatin1(name), m_aheadWatch, changed);
    center.observe(QString::fromLatin1(DidSaveHandling::TaskRecordsSaved), m_aheadWatch, changed);
    prepareStep(0);
}

void HomeTabViewController::prepareStep(int step)
{
    m_aheadStep = -1;
    if (!m_madeAhead || isVisible() || !m_mainScrollView)
        return;
    switch (step) {
    case 0:
        setUpToolBarButtons();
        m_toolBarView->ensurePolished();
        m_mainScrollView->setGeometry(rect());
        setScrollViewSize();
        addSubview();
        settigsHeadersViewFrame();
        break;
    case 1:
        // Each block's query in a step of its own, ahead of its rows: after
        // a calendar pass's saves it is made anew, and with the rows it
        // held the step past a frame. The overdue tasks are ordered beside
        // the window's thread meanwhile.
        DBWorker::prepareOverdueBlock();
        break;
    case 2:
        if (DBWorker::overdueBlockWaits()) {
            constexpr int PollMs = 5;
            m_aheadStep = step;
            Delayed::perform(this, PollMs, [this, step] { prepareStep(step); });
            return;
        }
        // The overdue rows in two steps: their heights, then the list's.
        takeOverdueAnswer();
        break;
    case 3:
        if (!m_overdueTableView->rowsMade())
            m_overdueTableView->reloadData();
        break;
    case 4:
        (void)DBWorker::weekBlockGeneration();
        break;
    case 5:
        loadWeekEvents();
        break;
    case 6:
        showDayCalendar();
        m_dayCalendarAhead = true;
        break;
    case 7:
        setHeight();
        setColumnsWidth();
        ensurePolished();
        break;
    case 8:
        // The rows are measured now, not after the first paint.
        m_overdueTableView->doItemsLayout();
        m_weekEventsTableView->doItemsLayout();
        break;
    case 9:
    case 10:
    case 11: {
        // Each column's part in sight drawn once while hidden, in a step of
        // its own: the first drawing of its fonts' glyphs (the day number's
        // alone took 4 ms) is not left to the appearance's paint.
        FlippedView *column = step == 9    ? m_columnDayCalendarView.data()
                              : step == 10 ? m_columnOverdueTaskView.data()
                                           : m_columnOtherTaskView.data();
        const QRect inSight = column->rect() & QRect(0, 0, column->width(), m_mainScrollView->height());
        if (inSight.isEmpty())
            break;
        const qreal ratio = devicePixelRatioF();
        QImage scratch(inSight.size() * ratio, QImage::Format_RGB32);
        scratch.setDevicePixelRatio(ratio);
        column->render(&scratch, QPoint(), QRegion(inSight));
        break;
    }
    default:
        return; // ready
    }
    m_aheadStep = step + 1;
    Delayed::perform(this, 0, [this, step] { prepareStep(step + 1); });
}

bool HomeTabViewController::preparedStillHolds() const
{
    return QMDate::date().toLocalTime().date() == m_today;
}

void HomeTabViewController::holdBackFill()
{
    if (!m_overdueTableClipView || !m_weekEventsTableClipView || !m_calendarView || !window())
        return;
    // A window that is not painted (not exposed) has no frames to follow:
    // it gets them all at once.
    QWindow *handle = window()->windowHandle();
    if (!handle || !handle->isExposed())
        return;
    m_heldBack = HeldBack::DayCalendarAndRows;
    m_calendarView->hide();
    m_overdueTableClipView->hide();
    m_weekEventsTableClipView->hide();
    // The day calendar follows the page's first frame and the rows the day
    // calendar's, each shown in an event of its own: the frames order them,
    // however slow the machine. A window hidden from sight meanwhile paints
    // no more frames: its expose event shows the rest.
    window()->installEventFilter(this);
    handle->installEventFilter(this);
}

void HomeTabViewController::showHeldBack(HeldBack until)
{
    m_nextHeldBackPosted = false;
    if (m_heldBack == HeldBack::Nothing)
        return;
    if (m_calendarView)
        m_calendarView->show();
    m_heldBack = until;
    if (until != HeldBack::Nothing)
        return;
    if (window()) {
        window()->removeEventFilter(this);
        if (QWindow *handle = window()->windowHandle())
            handle->removeEventFilter(this);
    }
    for (FlippedView *clip : {m_overdueTableClipView.data(), m_weekEventsTableClipView.data()})
        if (clip)
            clip->show();
}

void HomeTabViewController::viewWillDisappear()
{
    showHeldBack(HeldBack::Nothing);
    removeNotification();
}

int HomeTabViewController::pageWidth() const
{
    return m_documentViewScroll ? m_documentViewScroll->width() : 0;
}

void HomeTabViewController::setScrollViewSize()
{
    QScrollArea *scroll = m_mainScrollView;
    int w = scroll->width();
    if (m_documentViewScroll->height() > scroll->height())
        w -= scroll->verticalScrollBar()->sizeHint().width();
    m_documentViewScroll->setGeometry(0, 0, std::max(0, w), m_documentViewScroll->height());
}

void HomeTabViewController::addSubview()
{
    if (m_overdueTableView && m_overdueTableView->parentWidget() != m_overdueTableClipView) {
        m_overdueTableView->setParent(m_overdueTableClipView);
        m_overdueTableView->show();
    }
    if (m_weekEventsTableView && m_weekEventsTableView->parentWidget() != m_weekEventsTableClipView) {
        m_weekEventsTableView->setParent(m_weekEventsTableClipView);
        m_weekEventsTableView->show();
    }
    if (!m_vericalSeperator1) {
        m_vericalSeperator1 = filledView(m_documentViewScroll, QMColor::divider(), "vericalSeperator1");
        m_vericalSeperator2 = filledView(m_documentViewScroll, QMColor::divider(), "vericalSeperator2");
        m_horizontalSeparator = filledView(m_documentViewScroll, QMColor::divider(), "horizontalSeparator");
        // One point of grey under the line, over the page below it: the
        // shadow of the translucent line (grey 196 at 0.6 of the line's
        // 0.16), drawn as a line of its own and not by a drop-shadow effect,
        // which renders the line afresh at every paint of the page.
        m_horizontalSeparatorShadow =
            filledView(m_documentViewScroll, QColor(196, 196, 196, 22), "horizontalSeparatorShadow");
        m_horizontalSeparatorShadow->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (FlippedView *v : {m_vericalSeperator1.data(), m_vericalSeperator2.data(),
                               m_horizontalSeparator.data(), m_horizontalSeparatorShadow.data()})
            v->show();
    }
}

void HomeTabViewController::settigsHeadersViewFrame()
{
    // The big day number's digits fill the 29 points from y 12 down; the
    // month and the weekday stack beside it.
    const QRect number(13, 12, m_labelDayNumber->sizeHint().width(), 29);
    const QFontMetrics fm(m_labelDayNumber->font());
    m_labelDayNumber->setGeometry(number.x(), number.y() + number.height() - 1 - fm.ascent(), number.width(),
                                  fm.height());
    const QRect month(number.right() + 1 + 11, number.y() - 4, m_labelMonthAndYour->sizeHint().width(), 17);
    m_labelMonthAndYour->setGeometry(month);
    m_labelDay->setGeometry(month.x(), month.bottom() + 1 - 2, m_labelDay->sizeHint().width(), 17);
}

void HomeTabViewController::loadOverdueTasks()
{
    if (takeOverdueAnswer())
        m_overdueTableView->reloadData();
}

bool HomeTabViewController::takeOverdueAnswer()
{
    // A very large store's overdue tasks wait for the order of their titles
    // begun at the open (a moment): the column fills then.
    if (m_overdueTableView && DBWorker::overdueBlockWaits()) {
        waitForOverdueBlock();
        return false;
    }
    const quint64 generation = DBWorker::overdueBlockGeneration();
    const bool same = m_overdueTableView && generation == m_overdueGeneration;
    if (!same)
        m_overdueTaskData = DBWorker::overdueBlockRows();
    m_overdueGeneration = m_overdueTableView ? generation : 0;
    if (!m_overdueTableView)
        return false;
    m_overdueTableView->setDelegateTable(this);
    m_overdueTableView->setOwner(this);
    m_overdueTableView->setMainView(this);
    if (!same) {
        m_overdueTableView->setData(m_overdueTaskData);
        return true;
    }
    // The block's answer of the shown generation is the shown rows: the
    // table keeps them (a reload's dropped selection aside), once made.
    if (!m_overdueTableView->rowsMade())
        return true;
    m_overdueTableView->deselectAll();
    return false;
}

void HomeTabViewController::waitForOverdueBlock()
{
    if (m_overdueWaits)
        return;
    m_overdueWaits = true;
    constexpr int PollMs = 20;
    Delayed::perform(this, PollMs, [this] {
        m_overdueWaits = false;
        // Hidden meanwhile: the next appearance loads it.
        if (!isVisible() || !m_overdueTableView)
            return;
        if (DBWorker::overdueBlockWaits()) {
            waitForOverdueBlock();
            return;
        }
        loadOverdueTasks();
        setHeight();
    });
}

void HomeTabViewController::loadWeekEvents()
{
    const quint64 generation = DBWorker::weekBlockGeneration();
    const bool same = m_weekEventsTableView && generation == m_weekGeneration;
    if (!same)
        m_weekEvetsData = DBWorker::weekBlockRows();
    m_weekGeneration = m_weekEventsTableView ? generation : 0;
    if (!m_weekEventsTableView)
        return;
    m_weekEventsTableView->setDelegateTable(this);
    m_weekEventsTableView->setOwner(this);
    m_weekEventsTableView->setMainView(this);
    if (same) {
        m_weekEventsTableView->deselectAll();
        return;
    }
    m_weekEventsTableView->setData(m_weekEvetsData);
    m_weekEventsTableView->reloadData();
}

void HomeTabViewController::showDayCalendar()
{
    if (m_dayCalendarView) {
        m_dayCalendarView->hide();
        m_dayCalendarView->deleteLater();
    }
    m_dayCalendarView = nullptr;
    if (!HomeTableHooks::dayCalendar || !m_calendarView)
        return;
    QPointer<HomeTabViewController> self(this);
    m_dayCalendarView = HomeTableHooks::dayCalendar(QMDate::date(), m_calendarView, [self] {
        if (self)
            self->eventViewSelectedItem();
    });
    if (m_dayCalendarView) {
        m_dayCalendarView->setGeometry(0, 0, m_calendarView->width(), m_calendarView->height());
        m_dayCalendarView->show();
    }
}

void HomeTabViewController::setHeight()
{
    if (!m_mainScrollView)
        return;
    const int frameHeight = m_mainScrollView->height();
    m_horizontalSeparator->setGeometry(m_horizontalSeparator->x(),
                                       m_calendarHeaderView->y() + HeaderHeight - 1,
                                       m_horizontalSeparator->width(), 1);
    const int top = m_horizontalSeparator->y() + 1;
    m_horizontalSeparatorShadow->setGeometry(m_horizontalSeparator->x(), top, m_horizontalSeparator->width(),
                                             1);
    const int overdueBottom = top + m_overdueTableView->tableHeight();
    const int weekBottom = top + m_weekEventsTableView->tableHeight();
    const int H = std::max({frameHeight, overdueBottom, weekBottom});
    m_documentViewScroll->setGeometry(0, 0, pageWidth(), H);
    auto setH = [](QWidget *v, int h) { v->setGeometry(v->x(), v->y(), v->width(), h); };
    setH(m_columnDayCalendarView, frameHeight);
    setH(m_columnOverdueTaskView, overdueBottom);
    setH(m_columnOtherTaskView, weekBottom);
    setH(m_vericalSeperator1, H);
    setH(m_vericalSeperator2, H);
    layoutColumnInsides();
}

void HomeTabViewController::setColumnsWidth()
{
    if (!m_mainScrollView)
        return;
    // The page follows the visible width (less the scroller while shown).
    const int W = m_mainScrollView->viewport()->width();
    m_documentViewScroll->setGeometry(0, 0, W, m_documentViewScroll->height());
    auto place = [](QWidget *v, int x, int w) { v->setGeometry(x, 0, w, v->height()); };
    const int w1 = int(std::lround(W * 0.35));
    const int w2 = int(std::lround(W * 0.33));
    const int w3 = int(std::lround(W * 0.32));
    place(m_columnDayCalendarView, 0, w1);
    place(m_vericalSeperator1, w1, 1);
    place(m_columnOverdueTaskView, w1 + 1, w2);
    place(m_vericalSeperator2, w1 + 1 + w2, 1);
    place(m_columnOtherTaskView, w1 + 2 + w2, w3);
    m_horizontalSeparator->setGeometry(0, m_horizontalSeparator->y(), W, 1);
    m_horizontalSeparator->raise();
    m_horizontalSeparatorShadow->setGeometry(0, m_horizontalSeparator->y() + 1, W, 1);
    m_horizontalSeparatorShadow->raise();
    layoutColumnInsides();
}

void HomeTabViewController::layoutColumnInsides()
{
    // The header bands on top, the day calendar's host and the table
    // containers below them following their column's height.
    const std::pair<FlippedView *, FlippedView *> columns[] = {
        {m_columnDayCalendarView, m_calendarHeaderView},
        {m_columnOverdueTaskView, m_overdueHeaderView},
        {m_columnOtherTaskView, m_weekEventsHeaderView}};
    for (const auto &[column, header] : columns)
        header->setGeometry(0, 0, column->width(), HeaderHeight);
    m_calendarView->setGeometry(0, HeaderHeight, m_columnDayCalendarView->width(),
                                std::max(0, m_columnDayCalendarView->height() - HeaderHeight));
    if (m_dayCalendarView)
        m_dayCalendarView->setGeometry(m_calendarView->rect());
    m_overdueTableClipView->setGeometry(0, HeaderHeight, m_columnOverdueTaskView->width(),
                                        std::max(0, m_columnOverdueTaskView->height() - HeaderHeight));
    m_weekEventsTableClipView->setGeometry(0, HeaderHeight, m_columnOtherTaskView->width(),
                                           std::max(0, m_columnOtherTaskView->height() - HeaderHeight));
    if (m_overdueTableView)
        m_overdueTableView->setGeometry(0, 0, m_overdueTableClipView->width(),
                                        m_overdueTableView->tableHeight());
    if (m_weekEventsTableView)
        m_weekEventsTableView->setGeometry(0, 0, m_weekEventsTableClipView->width(),
                                           m_weekEventsTableView->tableHeight());
    for (Label *title : {m_overdueHeaderTitle.data(), m_weekEventsHeaderTitle.data()}) {
        const int h = title->sizeHint().height();
        title->setGeometry(20, (HeaderHeight - h) / 2, std::max(0, title->parentWidget()->width() - 40), h);
    }
}

// ---------------------------------------------------------------- following changes

void HomeTabViewController::addNotification()
{
    removeNotification();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : kTaskNotifications)
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { tasksChanged(); });
    for (const QString &name : {WindowNotifications::didResize, WindowNotifications::splitChangeSize})
        center.observe(name, this, [this](const Notification &) { screenResize(); });
}

void HomeTabViewController::removeNotification()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : kTaskNotifications)
        center.removeObserver(this, QString::fromLatin1(name));
    center.removeObserver(this, WindowNotifications::didResize);
    center.removeObserver(this, WindowNotifications::splitChangeSize);
}

void HomeTabViewController::tasksChanged()
{
    // "Save All Future Tasks" rebuilds the series' tasks in steps after the
    // save: the blocks query once, after the series is whole, not in the
    // save's own event nor in the one that ends the series (each already
    // holds the window long enough).
    if (SeriesSaveSteps::isUnderWay()) {
        m_saveFollower->reloadAfterRun();
        return;
    }
    // In an event after the save's own: the blocks' queries go through
    // every task, and the Done that saved holds the window already.
    if (std::exchange(m_reloadQueued, true))
        return;
    Delayed::perform(this, 0, [this] {
        m_reloadQueued = false;
        // Hidden meanwhile: the next appearance loads the blocks.
        if (isVisible())
            followSave(SaveStep::Overdue);
    });
}

void HomeTabViewController::reload()
{
    m_saveFollower->reloaded();
    m_followAfterBlocks = false;
    if (!m_overdueTableView || !m_weekEventsTableView) {
        loadOverdueTasks();
        loadWeekEvents();
        setHeight();
        setColumnsWidth();
        return;
    }
    // A block whose answer is still the shown one (no saved change touched
    // it) is neither queried nor painted again; one queried afresh whose
    // rows stay as they were is only painted again, and the page is laid
    // out again only when a block's rows changed.
    bool overdue = false, week = false;
    if (const quint64 g = DBWorker::overdueBlockGeneration(); g != m_overdueGeneration) {
        m_overdueTaskData = DBWorker::overdueBlockRows();
        m_overdueGeneration = g;
        overdue = m_overdueTableView->refreshData(m_overdueTaskData);
    } else {
        m_overdueTableView->deselectAll();
    }
    if (const quint64 g = DBWorker::weekBlockGeneration(); g != m_weekGeneration) {
        m_weekEvetsData = DBWorker::weekBlockRows();
        m_weekGeneration = g;
        week = m_weekEventsTableView->refreshData(m_weekEvetsData);
    } else {
        m_weekEventsTableView->deselectAll();
    }
    if (overdue || week) {
        setHeight();
        setColumnsWidth();
    }
}

void HomeTabViewController::screenResize()
{
    if (!m_mainScrollView || !m_vericalSeperator1)
        return; // not laid out yet, or cleared
    setHeight();
    setColumnsWidth();
}

void HomeTabViewController::eventViewSelectedItem()
{
    if (m_overdueTableView)
        m_overdueTableView->deselectAll();
    if (m_weekEventsTableView)
        m_weekEventsTableView->deselectAll();
}

bool HomeTabViewController::blockReloadsSoon() const
{
    return (m_overdueTableView && m_overdueTableView->reloadsSoon()) ||
           (m_weekEventsTableView && m_weekEventsTableView->reloadsSoon());
}

void HomeTabViewController::followAfterBlocks()
{
    if (!m_followAfterBlocks || blockReloadsSoon())
        return;
    m_followAfterBlocks = false;
    reload();
}

void HomeTabViewController::taskTableReloadMe(OverdueTableView *)
{
    loadOverdueTasks();
    setHeight();
    followAfterBlocks();
}

void HomeTabViewController::tableOverdueDidSelected()
{
    if (m_weekEventsTableView)
        m_weekEventsTableView->deselectAll();
}

void HomeTabViewController::taskTableWeekEventsReloadMe(WeekEventsTableView *)
{
    loadWeekEvents();
    setHeight();
    followAfterBlocks();
}

void HomeTabViewController::tableWeekEventsDidSelected()
{
    if (m_overdueTableView)
        m_overdueTableView->deselectAll();
}

void HomeTabViewController::dismissDeteilViewController()
{
    ScreenHost *host = ScreenHost::of(this);
    DetailPanelStack *stack = host ? host->panelStack() : nullptr;
    if (!stack || stack->detailViewControllersArray().empty())
        setIsActive(true);
}

void HomeTabViewController::clearController()
{
    TabsViewController::clearController();
    m_madeAhead = false;
    m_dayCalendarAhead = false;
    m_heldBack = HeldBack::Nothing;
    delete m_aheadWatch.data();
    removeNotification();
    if (m_dayCalendarView)
        m_dayCalendarView->deleteLater();
    m_dayCalendarView = nullptr;
    m_overdueTaskData = std::make_shared<const std::vector<HomeRows::Row>>();
    m_weekEvetsData = std::make_shared<const std::vector<HomeRows::Row>>();
    m_overdueGeneration = m_weekGeneration = 0;
    // The page goes with everything on it; the tables drop their rows.
    if (m_mainScrollView) {
        m_mainScrollView->hide();
        m_mainScrollView->deleteLater();
    }
    m_mainScrollView = nullptr;
}
