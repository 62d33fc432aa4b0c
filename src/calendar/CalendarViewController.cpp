/*
 * Holds one date and one mode and keeps a single child screen in step with them. A switch click, a
 * menu mode or a day picked in the month leads to segmentController, which records the mode,
 * rewrites the titles and has showCalendar swap the child. Page steps and Today go through
 * daysControllerSelectButton, which moves the date and hands it to the child already there. Both
 * paths meet at the navigation lock below. Date and mode go to UserDefaults when the screen hides
 * or is cleared, and the constructor reads them back.
 */
#include "calendar/CalendarViewController.h"

#include "calendar/CalendarSegment.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/DaysControllerButton.h"
#include "calendar/MonthCalendarViewController.h"
#include "calendar/WeekCalendarViewController.h"
#include "calendar/WeekOfYear.h"
#include "model/QMDate.h"
#include "platform/Delayed.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/SafeFormat.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/FlippedView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>

namespace
{
// Page steps and showCalendar give up while this is false. Mode changes set it to true first, so a
// running lock doesn't hold them back.
bool g_navigationReady = true;
// Read when a lock is taken, so a new value leaves timers already running as they are.
int g_navigationMs = 400;
// Only the latest lock's timer re-arms.
int g_navigationLock = 0;

const QString kStateKey = QStringLiteral("CalendarState");
const QString kLastDateKey = QStringLiteral("CalendarLastDate");

// With locks taken at 0 and 300 ms, the timer due at 400 ms carries 1 while the counter stands at
// 2 and does nothing; the one due at 700 ms carries 2 and re-arms. Without the number the first
// timer would cut the second lock short.
void lockNavigation()
{
    g_navigationReady = false;
    const int lock = ++g_navigationLock;
    Delayed::perform(QCoreApplication::instance(), g_navigationMs, [lock] {
        if (lock == g_navigationLock)
            g_navigationReady = true;
    });
}

// A plain child widget shows its parent's background unless auto-fill is on; with it, Qt fills the
// widget from the palette's Window colour.
void fillWith(QWidget *w, const QColor &color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

Label *titleLabel(QWidget *parent, const char *name, const QColor &color)
{
    auto *label = new Label(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextColor(color);
    return label;
}
} // namespace

bool CalendarViewController::calendarNavigationReady()
{
    return g_navigationReady;
}

void CalendarViewController::setNavigationDelay(int milliseconds)
{
    g_navigationMs = milliseconds;
}

void CalendarViewController::resetNavigation()
{
    // The new number makes a pending timer stale, so the flag is left alone after the reset.
    ++g_navigationLock;
    g_navigationReady = true;
}

// The order matters: the views must exist and the date must be set before a segment is selected,
// because the selection calls back into segmentController, which writes the titles and builds the
// first child from that date.
CalendarViewController::CalendarViewController(QWidget *parent) : TabsViewController(parent)
{
    setObjectName(QStringLiteral("CalendarViewController"));
    fillWith(this, Qt::white);
    buildViews();
    buildToolBar();

    // Where the last visit in this run left off; else today, by day.
    UserDefaults &defaults = UserDefaults::standard();
    m_currentDate = defaults.contains(kLastDateKey) ? defaults.dateForKey(kLastDateKey) : QDateTime();
    if (!m_currentDate.isValid())
        m_currentDate = QMDate::date();
    // Items and delegate go in before the selection: an index past the items is ignored, and
    // without a delegate no child would be built.
    m_calendarSegment->setItems({QMLocalized("Day"), QMLocalized("Week"), QMLocalized("Month")});
    m_calendarSegment->setDelegate(this);
    m_calendarSegment->sizeToFit();
    m_daysCalendarController->setDelegate(this);
    // Centres the switch by its width, so it follows sizeToFit.
    layoutTop();
    // A stored value outside 0 to 2, such as the -1 of a switch with nothing selected, becomes
    // Day. The switch itself starts at -1, so even Day counts as a change and builds a child.
    const int state = int(defaults.integerForKey(kStateKey));
    m_calendarSegment->setSelectSegment(state >= Day && state <= Month ? state : Day);
}

CalendarViewController::~CalendarViewController()
{
    // The month observer captures this, so it must not outlive the screen.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---------------------------------------------------------------- views

void CalendarViewController::buildViews()
{
    // The strip's parts are children of topView and take coordinates relative to it. Positions
    // come later, from layoutTop, layoutContent and titleSizeAndFrame.
    m_topView = new FlippedView(this);
    m_topView->setObjectName(QStringLiteral("topView"));
    fillWith(m_topView, QMColor::selectedRow());
    m_labelTitleLeft = titleLabel(m_topView, "labelTitleLeft", QMColor::standartTextColor());
    m_labelTitleLeft->setFont(QMFont::SFUIDisplayLight36());
    m_labelTitleTop = titleLabel(m_topView, "labelTitleTop", QMColor::standartTextGrayColor());
    m_labelTitleBottom = titleLabel(m_topView, "labelTitleBottom", QMColor::standartTextColor());
    m_labelTitleBottom->setFont(QMFont::SFUIDisplayMedium14());
    m_calendarSegment = new CalendarSegment(m_topView);
    m_daysCalendarController = new DaysControllerButton(m_topView);
    m_daysCalendarController->setObjectName(QStringLiteral("daysCalendarController"));
    m_daysCalendarController->resize(m_daysCalendarController->sizeHint());

    m_calendarView = new QWidget(this);
    m_calendarView->setObjectName(QStringLiteral("calendarView"));
    fillWith(m_calendarView, Qt::white);
    // No layout manager sizes the child screen; eventFilter does it whenever calendarView is
    // resized.
    m_calendarView->installEventFilter(this);
}

void CalendarViewController::buildToolBar()
{
    // Has no parent here: the unique_ptr owns it, and toolBarView() and the host get a plain
    // pointer.
    m_toolBarView = std::make_unique<FlippedView>();
    m_toolBarView->setObjectName(QStringLiteral("calendarToolBarView"));
    m_buttonAdd = new ToolBarButton(m_toolBarView.get());
    m_buttonAdd->setObjectName(QStringLiteral("buttonAdd"));
    m_buttonCalendars = new ToolBarButton(m_toolBarView.get());
    m_buttonCalendars->setObjectName(QStringLiteral("buttonCalendars"));
    m_buttonAdd->setActionType(ToolBarButton::NewTask);
    m_buttonCalendars->setActionType(ToolBarButton::Calendars);
    m_buttonCalendars->setDrawingPopupSection(false);
    for (ToolBarButton *b : {m_buttonAdd.data(), m_buttonCalendars.data()}) {
        b->resize(10, 26);
        b->sizeToFit();
    }
    m_toolBarView->installEventFilter(this);
}

QWidget *CalendarViewController::toolBarView()
{
    return m_toolBarView.get();
}

// Places the buttons from the left with a gap of 10: if the first is 80 wide, the second starts at
// 14 + 80 + 10 = 104. A button 26 high in a bar 40 high sits at y 7.
void CalendarViewController::layoutToolBar()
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

// Follows the sizes of two views that other code may resize: the toolbar lays out its buttons
// again, and calendarView stretches the child over itself. During a swap there is no child, hence
// the null check. The event still goes on to the base class.
bool CalendarViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolBarView.get() && event->type() == QEvent::Resize)
        layoutToolBar();
    if (watched == m_calendarView && event->type() == QEvent::Resize)
        if (QWidget *child = childScreen())
            child->setGeometry(m_calendarView->rect());
    return TabsViewController::eventFilter(watched, event);
}

// Uses the current sizes of the switch and the day control. In a strip 800 wide, a switch 200 wide
// starts at x 300 and a day control 100 wide at 800 - 100 - 14 = 686.
void CalendarViewController::layoutTop()
{
    if (!m_topView)
        return;
    m_topView->setGeometry(0, 0, width(), kTopHeight);
    const int segmentY = (kTopHeight - m_calendarSegment->height()) / 2;
    m_calendarSegment->move((width() - m_calendarSegment->width()) / 2, segmentY);
    const QSize days = m_daysCalendarController->size();
    m_daysCalendarController->move(width() - days.width() - 14, (kTopHeight - days.height()) / 2);
}

void CalendarViewController::layoutContent()
{
    if (!m_calendarView)
        return;
    // The week and month screens reach one point up into the title strip,
    // over its bottom edge.
    const int top = m_currentTypeCalendar == Day ? kTopHeight : kTopHeight - 1;
    // For a screen 600 high this gives 546 points by day and 547 by week or month. A screen
    // shorter than the strip gets height 0, not a negative one. Raising the view keeps the shared
    // row of points on its side.
    m_calendarView->setGeometry(0, top, width(), std::max(0, height() - top));
    m_calendarView->raise();
}

void CalendarViewController::resizeEvent(QResizeEvent *event)
{
    TabsViewController::resizeEvent(event);
    layoutTop();
    layoutContent();
    titleSizeAndFrame();
}

// At most one of the three pointers is set, since removeAllCalendar clears them before
// showCalendar fills one. Null when there is no child.
QWidget *CalendarViewController::childScreen() const
{
    if (m_day)
        return m_day;
    if (m_week)
        return m_week;
    return m_month;
}

// ---------------------------------------------------------------- appearing

void CalendarViewController::showEvent(QShowEvent *event)
{
    TabsViewController::showEvent(event);
    viewWillAppear();
}

void CalendarViewController::hideEvent(QHideEvent *event)
{
    TabsViewController::hideEvent(event);
    viewWillDisappear();
}

void CalendarViewController::viewWillAppear()
{
    if (m_cleared)
        return;
    // A child built before the screen was first shown measured its scroll
    // views while they had no size yet: now they have.
    if (m_day)
        m_day->setSizeScrollViews();
    if (m_week)
        m_week->setSizeScrollViews();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Removed first so that a second show without a hide in between doesn't leave two observers.
    center.removeObserver(this, QStringLiteral("MonthCalendarSelectItem"));
    center.observe(QStringLiteral("MonthCalendarSelectItem"), this, [this](const Notification &n) {
        // The date is the second element of the posted list; a shorter list yields an invalid date
        // and is ignored.
        const QDateTime date = n.object.toList().value(1).toDateTime();
        if (!date.isValid())
            return;
        // Set before the switch moves, because selecting Day builds the day screen from this date
        // at once.
        m_currentDate = date;
        m_calendarSegment->setSelectSegment(Day);
    });
    if (ScreenHost *h = host())
        h->addToolBar(m_toolBarView.get());
    m_buttonAdd->sizeToFit();
    m_buttonCalendars->sizeToFit();
    // Called directly as well, since a bar whose size stays the same sends no resize event.
    layoutToolBar();
    // No calendars to choose in the sample store: the button keeps its
    // place, unseen and dead.
    const bool sample = DBWorker::isSample();
    m_buttonCalendars->setVisible(!sample);
    m_buttonCalendars->setEnabled(!sample);
}

// After clearController the state is already saved and the observers are gone, so a later hide
// must not write again.
void CalendarViewController::viewWillDisappear()
{
    if (m_cleared)
        return;
    saveState();
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("MonthCalendarSelectItem"));
}

// The index is stored as the mode, since the segments stand in the order of the Mode values.
void CalendarViewController::saveState()
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(kLastDateKey, m_currentDate);
    defaults.setValue(kStateKey, qint64(m_calendarSegment->selectItemIndex()));
}

// Saves before setting the flag and does its work once; from then on showing and hiding skip their
// own steps.
void CalendarViewController::clearController()
{
    if (m_cleared)
        return;
    saveState();
    m_cleared = true;
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---------------------------------------------------------------- titles

CalendarViewController::Titles CalendarViewController::titlesFor(int mode, const QDateTime &date,
                                                                 const QLocale &locale,
                                                                 Qt::DayOfWeek firstWeekday, int minimumDays)
{
    // The day is taken in local time: 23:30 UTC is already the next day in a zone two hours ahead.
    const QDate day = date.toLocalTime().date();
    // "LLLL" is the month's name standing alone, which many languages
    // inflect apart from the name inside a date.
    const auto monthName = [&locale](const QDate &d) {
        return locale.standaloneMonthName(d.month(), QLocale::LongFormat);
    };
    Titles t;
    switch (mode) {
    case Day:
        // In English, 5 March 2024 gives "05", "March 2024" and "Tuesday".
        t.left = locale.toString(day, QStringLiteral("dd"));
        t.top = monthName(day) + QLatin1Char(' ') + locale.toString(day, QStringLiteral("yyyy"));
        t.bottom = locale.toString(day, QStringLiteral("dddd"));
        break;
    case Week: {
        // Year and month come from the week's first day, so a week from 29 January to 4 February
        // is titled January.
        const QDate start = QMDate::startOfWeek(date).toLocalTime().date();
        const QDate end = QMDate::endOfWeek(date).toLocalTime().date();
        t.left = locale.toString(start, QStringLiteral("yyyy"));
        t.top = monthName(start);
        const int first = WeekOfYear::number(start, firstWeekday, minimumDays);
        // Both ends are numbered, and the second number is added only if it differs: 9 and 9 give
        // " 9" after the word, 9 and 10 give " 9, 10".
        const int last = WeekOfYear::number(end, firstWeekday, minimumDays);
        t.bottom = QMLocalized("Week") + SafeFormat::fill(QStringLiteral(" %@"), QString::number(first));
        if (last != first)
            t.bottom += SafeFormat::fill(QStringLiteral(", %@"), QString::number(last));
        break;
    }
    case Month:
        // The bottom text stays empty, which is how titleSizeAndFrame recognises the month layout.
        t.left = locale.toString(day, QStringLiteral("yyyy"));
        t.top = monthName(day);
        break;
    default:
        break;
    }
    return t;
}

// Reads the current mode and date, so callers update those first.
void CalendarViewController::setTitleDate()
{
    const QLocale locale;
    const Titles t = titlesFor(m_currentTypeCalendar, m_currentDate, locale, locale.firstDayOfWeek(),
                               WeekOfYear::minimumDaysInFirstWeek(locale));
    m_labelTitleLeft->setText(t.left);
    m_labelTitleTop->setText(t.top);
    m_labelTitleBottom->setText(t.bottom);
    titleSizeAndFrame();
}

void CalendarViewController::titleSizeAndFrame()
{
    if (!m_labelTitleLeft)
        return;
    // The left label's digits fill the 29 points from y 12 down.
    const QFontMetrics leftMetrics(m_labelTitleLeft->font());
    // The frame is where the digits should appear; the label is shifted so that its ascent ends at
    // y 12 + 29 - 1 = 40. With an ascent of 34 the label's top is at 6.
    m_titleLeftFrame = QRect(11, 12, m_labelTitleLeft->sizeHint().width(), 29);
    m_labelTitleLeft->setGeometry(m_titleLeftFrame.x(),
                                  m_titleLeftFrame.y() + m_titleLeftFrame.height() - 1 - leftMetrics.ascent(),
                                  m_titleLeftFrame.width(), leftMetrics.height());
    // The other titles start 9 points after the left one: a left title 40 wide puts them at 11 +
    // 40 + 9 = 60.
    const int x = m_titleLeftFrame.x() + m_titleLeftFrame.width() + 9;
    if (!m_labelTitleBottom->text().isEmpty()) {
        m_labelTitleBottom->show();
        // The font is set before sizeHint is asked, as the width depends on it. The top title
        // covers y 7 to 24 and the bottom one starts at 21, so their boxes overlap by 3 points.
        m_labelTitleTop->setFont(QMFont::SFUIDisplayMedium12());
        m_labelTitleTop->setGeometry(x, 7, m_labelTitleTop->sizeHint().width(), 17);
        m_labelTitleBottom->setGeometry(x, 7 + 17 - 3, m_labelTitleBottom->sizeHint().width(), 19);
    } else {
        // Month: the month's name alone, larger, centred in the strip.
        m_labelTitleBottom->hide();
        m_labelTitleTop->setFont(QMFont::SFUIDisplayMedium24());
        const QSize size = m_labelTitleTop->sizeHint();
        m_labelTitleTop->setGeometry(x, (kTopHeight - size.height()) / 2, size.width(), size.height());
    }
}

// ---------------------------------------------------------------- navigation

void CalendarViewController::daysControllerSelectButton(DaysControllerButton *, int number,
                                                        EventCalendarView *)
{
    if (number == 0) {
        // Today acts at once, also during a slide, and leaves the lock alone.
        m_currentDate = QMDate::date();
        setTitleDate();
        if (m_month)
            m_month->setThisMonth(m_currentDate);
        else if (m_week)
            m_week->setThisWeek(QMDate::startOfWeek(m_currentDate), QMDate::endOfWeek(m_currentDate));
        else if (m_day)
            m_day->setToday(m_currentDate);
        return;
    }
    // A step during the lock is dropped, not queued.
    if (!g_navigationReady)
        return;
    lockNavigation();
    // Just the sign of number counts, so a step is one day, week or month.
    const int step = number < 0 ? -1 : 1;
    // Stepping in local time keeps the time of day across a clock change.
    const QDateTime local = m_currentDate.toLocalTime();
    switch (m_currentTypeCalendar) {
    case Day:
        m_currentDate = local.addDays(step);
        break;
    case Week:
        m_currentDate = local.addDays(7 * step);
        break;
    default:
        // Qt clamps to the month's last day: 31 January goes to 28 or 29 February, and the next
        // step gives 28 or 29 March, not the 31st.
        m_currentDate = local.addMonths(step);
        break;
    }
    // The date has already moved; the sign now picks the child's previous or next call. A week
    // child gets the bounds of the week around the date.
    if (m_month) {
        step < 0 ? m_month->setPreviewMonth(m_currentDate) : m_month->setNextMonth(m_currentDate);
    } else if (m_week) {
        const QDateTime start = QMDate::startOfWeek(m_currentDate);
        const QDateTime end = QMDate::endOfWeek(m_currentDate);
        step < 0 ? m_week->setPreviewWeek(start, end) : m_week->setNextWeek(start, end);
    } else if (m_day) {
        step < 0 ? m_day->setPreviewDay(m_currentDate) : m_day->setNextDay(m_currentDate);
    }
    setTitleDate();
}

void CalendarViewController::calendarToday()
{
    // The menu commands share the strip control's handler, so previous and next obey the same
    // lock.
    daysControllerSelectButton(m_daysCalendarController, 0, nullptr);
}

void CalendarViewController::calendarPrevious()
{
    daysControllerSelectButton(m_daysCalendarController, -1, nullptr);
}

void CalendarViewController::calendarNext()
{
    daysControllerSelectButton(m_daysCalendarController, 1, nullptr);
}

// Keeps the mode and moves the child in place, like Today. An invalid date changes nothing.
void CalendarViewController::calendarGoToDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    m_currentDate = date;
    setTitleDate();
    if (m_month)
        m_month->setThisMonth(date);
    else if (m_week)
        m_week->setThisWeek(QMDate::startOfWeek(date), QMDate::endOfWeek(date));
    else if (m_day)
        m_day->setToday(date);
}

void CalendarViewController::calendarDay()
{
    menuMode(Day);
}

void CalendarViewController::calendarWeek()
{
    menuMode(Week);
}

void CalendarViewController::calendarMonth()
{
    menuMode(Month);
}

// Choosing the mode already shown still rebuilds its screen. The switch ignores its selected
// index, so that case calls segmentController directly.
void CalendarViewController::menuMode(int mode)
{
    UserDefaults::standard().setValue(kStateKey, qint64(mode));
    g_navigationReady = true;
    // The mode's screen is built once: through the switch when it changes,
    // else anew here.
    if (m_calendarSegment->selectItemIndex() != mode)
        m_calendarSegment->setSelectSegment(mode);
    else
        segmentController(m_calendarSegment, mode);
}

// ---------------------------------------------------------------- modes

void CalendarViewController::segmentController(CalendarSegment *, int selectItem)
{
    // showCalendar returns early under a lock, so it is lifted here; removeAllCalendar then takes
    // a fresh one for the new screen.
    g_navigationReady = true;
    if (selectItem < Day || selectItem > Month)
        return;
    // Set before the calls below, since the titles and the top edge in layoutContent depend on it.
    m_currentTypeCalendar = selectItem;
    setTitleDate();
    if (selectItem == Day)
        showDayCalendar();
    else if (selectItem == Week)
        showWeekCalendar();
    else
        showMonthCalendar();
}

void CalendarViewController::removeAllCalendar()
{
    lockNavigation();
    // A child may be handling the event that changed the mode: it goes once
    // control returns to the event loop.
    for (QWidget *child : {static_cast<QWidget *>(m_day.data()), static_cast<QWidget *>(m_week.data()),
                           static_cast<QWidget *>(m_month.data())})
        if (child) {
            // Hidden now because it stays a child of calendarView until it is deleted.
            child->hide();
            child->deleteLater();
        }
    // Cleared by hand, as a QPointer turns null only on deletion and childScreen would return the
    // old screen until then.
    m_day = nullptr;
    m_week = nullptr;
    m_month = nullptr;
}

void CalendarViewController::showCalendar(int mode)
{
    if (!g_navigationReady)
        return;
    // The old child goes first, then calendarView takes the new mode's geometry, and only then is
    // its rect read for the new child.
    removeAllCalendar();
    layoutContent();
    const QRect frame = m_calendarView->rect();
    QWidget *child = nullptr;
    if (mode == Day) {
        m_day = new DayCalendarViewController(m_currentDate, m_calendarView);
        child = m_day;
    } else if (mode == Week) {
        m_week = new WeekCalendarViewController(QMDate::startOfWeek(m_currentDate),
                                                QMDate::endOfWeek(m_currentDate), m_calendarView);
        child = m_week;
    } else {
        m_month = new MonthCalendarViewController(m_currentDate, m_calendarView);
        child = m_month;
    }
    // Shown before it is sized: a hidden screen's scroll views would measure
    // viewports that have no size yet.
    child->show();
    child->setGeometry(frame);
    // Measured once the child has its final size; the month screen has no such step.
    if (m_day)
        m_day->setSizeScrollViews();
    if (m_week)
        m_week->setSizeScrollViews();
}

void CalendarViewController::showDayCalendar()
{
    showCalendar(Day);
}

void CalendarViewController::showWeekCalendar()
{
    showCalendar(Week);
}

void CalendarViewController::showMonthCalendar()
{
    showCalendar(Month);
}
