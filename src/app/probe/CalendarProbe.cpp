/*
 * Drives the calendar screens from text steps by sending synthetic mouse events, and reports what
 * they show as JSON. A step finds its target among the visible, non-retired calendar views, works
 * out a point in that view's own coordinates, sends the press, moves and release, then lets the
 * event loop run so that the effect is in place before it returns. The state is read from the
 * widgets without sending input. Both sides meet in g_requests: the observers added by install
 * append to it and the state copies it out, so install has to run before the first request of
 * interest is posted.
 */
#include "CalendarProbe.h"

#include "calendar/CalendarManager.h"
#include "calendar/CalendarMonthColumn.h"
#include "calendar/CalendarViewController.h"
#include "calendar/CurrentTimeLineView.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/EventCalendarMonthView.h"
#include "calendar/EventGridWeek.h"
#include "calendar/EventsForDaysGridDay.h"
#include "calendar/EventsForDaysGridWeek.h"
#include "calendar/EventsGridDay.h"
#include "calendar/EventsGridMonth.h"
#include "calendar/GoToDateWindowController.h"
#include "calendar/MonthCalendarViewController.h"
#include "calendar/TimeColumn.h"
#include "calendar/WeekCalendarViewController.h"
#include "model/QMDate.h"
#include "platform/NotificationCenter.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/SidebarModel.h"
#include "uikit/chrome/BackgroundViews.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/fields/Label.h"

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace
{

// Nothing empties this list between steps, so it grows for the life of the process. To learn what
// one step caused, compare the list before and after it.
QJsonArray g_requests;

// Waiting here spins the event loop, so timers, queued slots and layouts run during the pause; a
// plain sleep would leave them pending and the next lookup would see the old widgets.
void settle(int ms)
{
    QTest::qWait(ms);
    QApplication::processEvents();
}

// Delivers one mouse event straight to the widget, past the window system. The call is
// synchronous: the widget's handler has finished when it returns. The position is in the widget's
// own coordinates, and the global one is derived from where the widget lies at that moment.
void send(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt keeps the button that caused an event apart from the buttons held during it. A left press
    // has Left for both, a move has no causing button but Left held, which marks it as a drag, and
    // a release has Left as the cause with nothing held.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Visibility is tested because a controller can stay in the widget tree while another one is on
// show. Null when there is no window or no visible match.
template <class T> T *shown(MainWindowController *main)
{
    if (!main)
        return nullptr;
    for (T *screen : main->findChildren<T *>())
        if (screen->isVisible())
            return screen;
    return nullptr;
}

// The calendar views on show, time grids first.
std::vector<CalendarItemsView *> shownViews(MainWindowController *main)
{
    std::vector<CalendarItemsView *> out;
    if (!main)
        return out;
    // The grids go in first because the lookups below stop at their first hit: a title present in
    // both a time grid and another view resolves to the grid.
    for (TimeGrid *grid : main->findChildren<TimeGrid *>())
        if (grid->isVisible() && !grid->isRetired())
            out.push_back(grid);
    // A TimeGrid is also a CalendarItemsView and turns up in this search again; the cast test
    // keeps it from being listed twice.
    for (CalendarItemsView *view : main->findChildren<CalendarItemsView *>())
        if (view->isVisible() && !view->isRetired() && !qobject_cast<TimeGrid *>(view))
            out.push_back(view);
    return out;
}

// Matches the whole title, case included; among items with equal titles the first in shownViews
// order wins. The view is returned with the item because the item's frame is in that view's
// coordinates and the mouse events must go to it.
std::pair<CalendarItemsView *, EventCalendarView *> findItem(MainWindowController *main, const QString &title)
{
    for (CalendarItemsView *view : shownViews(main))
        for (EventCalendarView *item : view->items())
            if (item->title == title)
                return {view, item};
    return {nullptr, nullptr};
}

// Scrolls the grid's scroll view so that y shows.
void reveal(CalendarItemsView *view, double y)
{
    // Views other than time grids, and a grid without a scroll view, are left as they are and cost
    // no wait.
    auto *grid = qobject_cast<TimeGrid *>(view);
    if (!grid || !grid->scrollView())
        return;
    QScrollBar *bar = grid->scrollView()->verticalScrollBar();
    const int viewport = grid->scrollView()->viewport()->height();
    // Scrolls only when y is outside the visible range less a margin of 10 above and 30 below.
    // With the bar at 0 and a viewport of 600, y = 590 exceeds 570, so the bar goes to 590 - 200 =
    // 390 and y ends up a third of the way down. The scroll bar itself limits the value to its
    // range.
    if (y < bar->value() + 10 || y > bar->value() + viewport - 30)
        bar->setValue(int(y) - viewport / 3);
    settle(20);
}

// An hour is 70 units tall, so "09:30" gives 630 + 35 = 665. Text that is no valid time gives -1,
// which the callers detect as a negative y; midnight is 0 and therefore valid.
double timeY(const QString &text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm"));
    return t.isValid() ? t.hour() * 70.0 + t.minute() * 70.0 / 60 : -1;
}

// "[COL@]HH:MM" -> column and y.
bool columnAndTime(const QString &arg, int &column, double &y)
{
    // "3@10:15" gives column 3 and y 717.5, while "10:15" alone keeps column 0. Use the outputs
    // only after a true result, since they may be written before a failure is found.
    column = 0;
    QString time = arg;
    const int at = arg.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        bool ok = false;
        column = arg.left(at).toInt(&ok);
        if (!ok)
            return false;
        time = arg.mid(at + 1);
    }
    y = timeY(time);
    return y >= 0;
}

// Null on a month screen or when no calendar is on show, which makes the grid steps fail.
TimeGrid *shownGrid(MainWindowController *main)
{
    for (CalendarItemsView *view : shownViews(main))
        if (auto *grid = qobject_cast<TimeGrid *>(view))
            return grid;
    return nullptr;
}

// A day view is one column wide, so its column number is ignored and the middle of the view is
// used. In a week view it is the column's left edge plus half a column width.
double columnCentre(QWidget *view, int column, bool week)
{
    if (!week)
        return view->width() / 2.0;
    return CalendarManager::positionXWithColumn(column, view->rect()) +
           CalendarManager::columnWidth(view->rect()) / 2;
}

// Null when the list area holds some other screen; callers take that as "no calendar here".
CalendarViewController *calendarScreen(MainWindowController *main)
{
    return main ? qobject_cast<CalendarViewController *>(main->listOnShow()) : nullptr;
}

// The calendar screen of the sidebar's "Calendar" row in a mode, at a date.
bool showScreen(MainWindowController *main, const QString &arg)
{
    if (!main)
        return false;
    // "week=2024-03-05" splits into a mode and a date; a bare "week" leaves the date null, and the
    // jump at the end is skipped. The date is checked before anything is touched, so a malformed
    // one fails with the window unchanged.
    const int eq = arg.indexOf(QLatin1Char('='));
    const QString kind = eq < 0 ? arg : arg.left(eq);
    QDateTime date;
    if (eq >= 0) {
        const QDate d = QDate::fromString(arg.mid(eq + 1), Qt::ISODate);
        if (!d.isValid())
            return false;
        date = QDateTime(d, QMDate::date().time());
    }
    // The sidebar is used only when no calendar is on show, so a screen already there is kept and
    // just changes its mode.
    if (!calendarScreen(main) && !main->selectSidebarItem(SidebarItem{QStringLiteral("Calendar")}))
        return false;
    settle(50);
    // Looked up again after the wait, because the sidebar selection may have put a new controller
    // in the list area.
    CalendarViewController *screen = calendarScreen(main);
    if (!screen)
        return false;
    // An unknown mode is refused only here, when the calendar has already been brought up.
    if (kind == QLatin1String("day"))
        screen->calendarDay();
    else if (kind == QLatin1String("week"))
        screen->calendarWeek();
    else if (kind == QLatin1String("month"))
        screen->calendarMonth();
    else
        return false;
    // Comes after the mode switch, so the jump is made in the mode that was asked for.
    if (date.isValid())
        screen->calendarGoToDate(date);
    settle(100);
    return true;
}

EventsGridMonth *shownMonthGrid(MainWindowController *main)
{
    for (CalendarItemsView *view : shownViews(main))
        if (auto *grid = qobject_cast<EventsGridMonth *>(view))
            return grid;
    return nullptr;
}

// The month grid's cell of a date ("YYYY-MM-DD"), with its row.
std::pair<CalendarMonthRow *, CalendarMonthColumn *> monthCell(EventsGridMonth *grid, const QString &text)
{
    // Cell dates are turned into local time before comparing, since a moment near midnight in UTC
    // can belong to the neighbouring local day. A null grid, a malformed date and a day without a
    // cell all give a pair of nulls, so callers need to test only the cell.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!grid || !day.isValid())
        return {nullptr, nullptr};
    for (CalendarMonthRow *row : grid->rowsViews())
        for (CalendarMonthColumn *cell : row->colums())
            if (cell->date.toLocalTime().date() == day)
                return {row, cell};
    return {nullptr, nullptr};
}

QJsonArray frameOf(const QRectF &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

} // namespace

void CalendarProbe::install()
{
    // The application object is handed over as the observers' context.
    // QCoreApplication::instance() is null until that object is constructed, so call this
    // afterwards.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"AllDayCalendarCreateTask", "DayCalendarCreateTask", "MonthCalendarSelectItem"})
        center.observe(QString::fromLatin1(name), QCoreApplication::instance(), [](const Notification &n) {
            // A payload that is no list reads as an empty one, so the request is still recorded,
            // with no dates. Entries that are not valid date-times are left out, which means an
            // index in "dates" need not match the index in the payload.
            QJsonArray dates;
            for (const QVariant &v : n.object.toList())
                if (v.canConvert<QDateTime>() && v.toDateTime().isValid())
                    dates.append(v.toDateTime().toString(Qt::ISODate));
            g_requests.append(
                QJsonObject{{QStringLiteral("name"), n.name}, {QStringLiteral("dates"), dates}});
        });
}

// Tries the verbs one after another. handled is set at the start and cleared only at the very end,
// so each branch must return on all of its paths: one that fell through would be reported as an
// unknown verb rather than as a failed step.
bool CalendarProbe::step(MainWindowController *main, const QString &verb, const QString &arg, bool &handled)
{
    handled = true;
    if (verb == QLatin1String("calendar-screen"))
        return showScreen(main, arg);
    if (verb == QLatin1String("item") || verb == QLatin1String("item-dblclick")) {
        auto [view, item] = findItem(main, arg);
        if (!item)
            return false;
        // Scrolling has to come before the events, because send maps the point to the screen from
        // the view's current place.
        reveal(view, item->frame().center().y());
        const QPointF p = item->frame().center();
        send(view, QEvent::MouseButtonPress, p);
        send(view, QEvent::MouseButtonRelease, p);
        // Qt reports a double click as press, release, double-click, release: the double-click
        // event takes the place of the second press. The item therefore gets an ordinary click
        // first.
        if (verb == QLatin1String("item-dblclick")) {
            send(view, QEvent::MouseButtonDblClick, p);
            send(view, QEvent::MouseButtonRelease, p);
        }
        // Set explicitly so that key input after this step goes to the view that holds the item.
        view->setFocus();
        settle(100);
        return true;
    }
    if (verb == QLatin1String("item-drag") || verb == QLatin1String("item-resize")) {
        // Split at the last ">", so a title may contain that character: "a>b>+2d" is the title
        // "a>b" with the target "+2d".
        const int gt = arg.lastIndexOf(QLatin1Char('>'));
        if (gt < 0)
            return false;
        auto [view, item] = findItem(main, arg.left(gt));
        if (!item)
            return false;
        const QString target = arg.mid(gt + 1);
        // The frame is copied before the gesture, so press and release are both worked out from
        // where the item started. Three target forms follow: an edge with a time for a resize, a
        // signed count of days or weeks, or a plain time.
        const QRectF f = item->frame();
        reveal(view, f.center().y());
        QPointF press = f.center();
        QPointF to = press;
        if (verb == QLatin1String("item-resize")) {
            const int at = target.indexOf(QLatin1Char('@'));
            const double y = timeY(target.mid(at + 1));
            if (at < 0 || y < 0)
                return false;
            // Any word other than "top" before the "@" picks the bottom edge.
            const bool top = target.left(at) == QLatin1String("top");
            // Grabs the item 2 units inside its edge. For the top edge the same 2 are added to the
            // release point, so the edge itself lands on the time: with the top at 630,
            // "top@08:30" presses at 632 and releases at 597, a shift of -35 or half an hour.
            press = QPointF(f.center().x(), top ? f.top() + 2 : f.bottom() - 2);
            to = QPointF(press.x(), top ? y + 2 : y);
        } else if (target.startsWith(QLatin1Char('+')) || target.startsWith(QLatin1Char('-'))) {
            // The last character is the unit and the rest a signed number: "-1w" gives -1 and
            // weeks, "+2d" gives 2 and days. Only "w" is tested, so any other unit counts as days.
            const int n = target.mid(0, target.size() - 1).toInt();
            const bool weeks = target.endsWith(QLatin1Char('w'));
            auto *month = qobject_cast<EventsGridMonth *>(view);
            // A week is one row down in the month grid, or a sixth of the height in another view;
            // a day is one column across.
            const double step = weeks ? (month ? month->rowHeight() : view->height() / 6.0)
                                      : CalendarManager::columnWidth(view->rect());
            to = weeks ? press + QPointF(0, n * step) : press + QPointF(n * step, 0);
        } else {
            const double y = timeY(target);
            if (y < 0)
                return false;
            // The item is held at its centre, so the distance from its top to the press is added
            // and its top ends on the target time. An item from 630 to 700 is pressed at 665; for
            // "11:00", which is 770, the release is at 805, a shift of 140 or two hours.
            to = QPointF(press.x(), y + (press.y() - f.top()));
        }
        send(view, QEvent::MouseButtonPress, press);
        // Moves at a quarter, a half, three quarters and the full distance, so the view sees a
        // drag in progress; the release repeats the last point.
        for (int i = 1; i <= 4; ++i)
            send(view, QEvent::MouseMove, press + (to - press) * (i / 4.0));
        send(view, QEvent::MouseButtonRelease, to);
        settle(100);
        return true;
    }
    if (verb == QLatin1String("grid-drag") || verb == QLatin1String("grid-dblclick") ||
        verb == QLatin1String("grid-rightclick")) {
        TimeGrid *grid = shownGrid(main);
        if (!grid)
            return false;
        // Tells columnCentre whether the column number counts; in a day grid it is ignored.
        const bool week = qobject_cast<EventGridWeek *>(grid) != nullptr;
        int column = 0;
        double y = 0;
        double y2 = 0;
        if (verb == QLatin1String("grid-drag")) {
            // "2@09:00-11:00" gives column 2, y 630 and y2 770. A column in the second half is
            // parsed but dropped: the drag stays in the column where it began.
            const int dash = arg.lastIndexOf(QLatin1Char('-'));
            int unused = 0;
            if (dash < 0 || !columnAndTime(arg.left(dash), column, y) ||
                !columnAndTime(arg.mid(dash + 1), unused, y2))
                return false;
        } else if (!columnAndTime(arg, column, y)) {
            return false;
        }
        const double x = columnCentre(grid, column, week);
        // Only the start is scrolled into view. The events go directly to the grid, so the end of
        // a long drag may lie outside the viewport.
        reveal(grid, y);
        if (verb == QLatin1String("grid-drag")) {
            send(grid, QEvent::MouseButtonPress, {x, y});
            send(grid, QEvent::MouseMove, {x, (y + y2) / 2});
            send(grid, QEvent::MouseMove, {x, y2});
            send(grid, QEvent::MouseButtonRelease, {x, y2});
        } else if (verb == QLatin1String("grid-dblclick")) {
            send(grid, QEvent::MouseButtonPress, {x, y});
            send(grid, QEvent::MouseButtonRelease, {x, y});
            send(grid, QEvent::MouseButtonDblClick, {x, y});
            send(grid, QEvent::MouseButtonRelease, {x, y});
        } else {
            // Only mouse events are sent, no context menu event, so a menu appears only if the
            // grid opens it from its mouse handling.
            send(grid, QEvent::MouseButtonPress, {x, y}, Qt::RightButton);
            send(grid, QEvent::MouseButtonRelease, {x, y}, Qt::RightButton);
        }
        settle(150);
        return true;
    }
    if (verb == QLatin1String("strip-drag") || verb == QLatin1String("strip-dblclick")) {
        // Two separate scans, so that a week strip is preferred to a day strip whatever their
        // order in the list.
        EventsForDaysGridWeek *strip = nullptr;
        for (CalendarItemsView *view : shownViews(main))
            if (!strip)
                strip = qobject_cast<EventsForDaysGridWeek *>(view);
        EventsForDaysGridDay *dayStrip = nullptr;
        for (CalendarItemsView *view : shownViews(main))
            if (!dayStrip)
                dayStrip = qobject_cast<EventsForDaysGridDay *>(view);
        CalendarItemsView *target = strip ? static_cast<CalendarItemsView *>(strip) : dayStrip;
        if (!target)
            return false;
        // "1-3" runs from column 1 to 3; "2" alone starts and ends in column 2, which is why ok2
        // begins as true. On a day strip the numbers must still parse, but both ends fall on the
        // same point.
        const QStringList cols = arg.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = true;
        const int from = cols.value(0).toInt(&ok1);
        const int to = cols.size() > 1 ? cols.value(1).toInt(&ok2) : from;
        if (!ok1 || !ok2)
            return false;
        // Below the lowest lane, or on an empty strip its first lane.
        const double y = strip ? strip->laneCount() * strip->laneStep() + 5 : 5;
        const bool week = strip != nullptr;
        // The y is kept inside the strip: three lanes with a step of 20 give 65, which a strip 60
        // high cuts to 59. The inner maximum keeps it at 1 or more when the strip has no height
        // yet. The end point reuses this y, so the drag is purely horizontal.
        const QPointF a(columnCentre(target, from, week),
                        std::min<double>(y, std::max(1, target->height() - 1)));
        const QPointF b(columnCentre(target, to, week), a.y());
        if (verb == QLatin1String("strip-drag")) {
            send(target, QEvent::MouseButtonPress, a);
            send(target, QEvent::MouseMove, (a + b) / 2);
            send(target, QEvent::MouseMove, b);
            send(target, QEvent::MouseButtonRelease, b);
        } else {
            send(target, QEvent::MouseButtonPress, a);
            send(target, QEvent::MouseButtonRelease, a);
            send(target, QEvent::MouseButtonDblClick, a);
            send(target, QEvent::MouseButtonRelease, a);
        }
        settle(150);
        return true;
    }
    if (verb == QLatin1String("cell-dblclick") || verb == QLatin1String("cell-rightclick") ||
        verb == QLatin1String("more")) {
        EventsGridMonth *grid = shownMonthGrid(main);
        // A missing month grid needs no test of its own: monthCell then returns a null cell.
        auto [row, cell] = monthCell(grid, arg);
        if (!cell)
            return false;
        QPointF p;
        if (verb == QLatin1String("more")) {
            // Without a visible link there is nothing to press, so the step fails rather than
            // clicking the bare cell.
            if (!cell->isMoreVisible())
                return false;
            p = grid->moreFrame(row, cell).center();
        } else {
            // Top left, beside the day number and above the lanes.
            const QRectF f = grid->cellFrame(row, cell);
            p = QPointF(f.left() + 4, f.top() + 8);
        }
        // "more" shares the double-click sequence with "cell-dblclick"; only the point differs.
        if (verb == QLatin1String("cell-rightclick")) {
            send(grid, QEvent::MouseButtonPress, p, Qt::RightButton);
            send(grid, QEvent::MouseButtonRelease, p, Qt::RightButton);
        } else {
            send(grid, QEvent::MouseButtonPress, p);
            send(grid, QEvent::MouseButtonRelease, p);
            send(grid, QEvent::MouseButtonDblClick, p);
            send(grid, QEvent::MouseButtonRelease, p);
        }
        settle(150);
        return true;
    }
    if (verb == QLatin1String("cal")) {
        CalendarViewController *screen = calendarScreen(main);
        if (!screen)
            return false;
        // Calls the screen's handler directly instead of clicking a button: -1 goes back, 0 to
        // today, 1 forward.
        if (arg == QLatin1String("prev"))
            screen->daysControllerSelectButton(screen->daysCalendarController(), -1, nullptr);
        else if (arg == QLatin1String("today"))
            screen->daysControllerSelectButton(screen->daysCalendarController(), 0, nullptr);
        else if (arg == QLatin1String("next"))
            screen->daysControllerSelectButton(screen->daysCalendarController(), 1, nullptr);
        else
            return false;
        settle(50);
        return true;
    }
    if (verb == QLatin1String("gotodate")) {
        const QDate day = QDate::fromString(arg, Qt::ISODate);
        // The sheet is a window of its own, so it is sought among the top-level widgets, and an
        // earlier step must have opened it. The loop runs to the end, so the last visible one is
        // taken.
        GoToDateWindowController *sheet = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<GoToDateWindowController *>(w); s && s->isVisible())
                sheet = s;
        if (!sheet || !day.isValid())
            return false;
        // Noon keeps the calendar day the same if the value is later shifted by a few hours
        // between time zones.
        sheet->datePickerGoToDate()->setDateTime(QDateTime(day, QTime(12, 0)));
        sheet->buttonShow()->click();
        settle(100);
        return true;
    }
    handled = false;
    return false;
}

QJsonObject CalendarProbe::state(MainWindowController *main)
{
    QJsonObject out;
    // Present even when no calendar is on show, so requests can be read from any screen.
    out.insert(QStringLiteral("requests"), g_requests);
    // These searches cover the whole main window and so also find a day column outside the
    // calendar screen. When the calendar screen is on show, its own three controllers replace them
    // below.
    auto *day = shown<DayCalendarViewController>(main);
    auto *week = shown<WeekCalendarViewController>(main);
    auto *month = shown<MonthCalendarViewController>(main);
    if (CalendarViewController *calendar = calendarScreen(main); calendar && calendar->isVisible()) {
        static const char *modes[] = {"day", "week", "month"};
        // The clamp keeps a type outside 0 to 2 from indexing past the three names.
        out.insert(QStringLiteral("mode"),
                   QString::fromLatin1(modes[std::clamp(calendar->currentTypeCalendar(), 0, 2)]));
        out.insert(QStringLiteral("currentDate"),
                   calendar->currentDate().toLocalTime().date().toString(Qt::ISODate));
        // The array has three entries in either case: a hidden bottom label gives an empty string,
        // so the positions keep their meaning.
        out.insert(QStringLiteral("titles"),
                   QJsonArray{calendar->labelTitleLeft()->text(), calendar->labelTitleTop()->text(),
                              calendar->labelTitleBottom()->isVisible() ? calendar->labelTitleBottom()->text()
                                                                        : QString()});
        out.insert(QStringLiteral("ready"), CalendarViewController::calendarNavigationReady());
        out.insert(QStringLiteral("calendarsButton"),
                   QJsonObject{{QStringLiteral("visible"), calendar->buttonCalendars()->isVisible()},
                               {QStringLiteral("enabled"), calendar->buttonCalendars()->isEnabled()},
                               {QStringLiteral("x"), calendar->buttonCalendars()->x()}});
        // The calendar's own child, not the home dashboard's day column.
        day = calendar->dayCalendarViewController();
        week = calendar->weekCalendarViewController();
        month = calendar->monthCalendarViewController();
    }
    if (!day && !week && !month)
        return out;
    // If more than one controller is set, month goes before week and week before day. The branches
    // below test in the same order, so the fields and the items describe one and the same screen.
    QWidget *screen = month ? static_cast<QWidget *>(month) : week ? static_cast<QWidget *>(week) : day;
    if (month) {
        out.insert(QStringLiteral("screen"), QStringLiteral("month"));
        out.insert(QStringLiteral("date"), month->month().toLocalTime().date().toString(Qt::ISODate));
        EventsGridMonth *grid = month->calendareView();
        QJsonArray header;
        if (DaysLineMonth *names = month->headerView())
            for (const DaysLineMonth::Day &d : names->daysArray())
                header.append(QJsonObject{{QStringLiteral("title"), d.title},
                                          {QStringLiteral("colour"), d.color.name()}});
        out.insert(QStringLiteral("header"), header);
        out.insert(QStringLiteral("rows"), grid ? grid->weekOfMonth() : 0);
        // Cells are listed row by row. "more" is 0 unless the link is visible, even when the cell
        // holds a count of hidden rows.
        QJsonArray cells;
        if (grid)
            for (CalendarMonthRow *row : grid->rowsViews())
                for (CalendarMonthColumn *cell : row->colums())
                    cells.append(QJsonObject{
                        {QStringLiteral("date"), cell->date.toLocalTime().date().toString(Qt::ISODate)},
                        {QStringLiteral("row"), row->row},
                        {QStringLiteral("text"), cell->dayNumberText()},
                        {QStringLiteral("colour"), cell->dayNumberColor.name()},
                        {QStringLiteral("more"), cell->isMoreVisible() ? cell->numberOfHiddenRows : 0}});
        out.insert(QStringLiteral("cells"), cells);
    } else if (week) {
        out.insert(QStringLiteral("screen"), QStringLiteral("week"));
        out.insert(QStringLiteral("date"), week->startWeek().date().toString(Qt::ISODate));
        out.insert(QStringLiteral("allDayHeight"), week->allDayHeight());
        out.insert(QStringLiteral("lanes"), week->laneCount());
        out.insert(QStringLiteral("separator"), week->separatorHeight());
    } else {
        out.insert(QStringLiteral("screen"), QStringLiteral("day"));
        out.insert(QStringLiteral("date"), day->currentTime().date().toString(Qt::ISODate));
        out.insert(QStringLiteral("allDayHeight"), day->allDayHeight());
        out.insert(QStringLiteral("lanes"), day->allDayCount());
    }
    if (!month) {
        CurrentTimeLineView *line = week ? week->currentTiemLine() : day->currentTiemLine();
        // Without a line the key stays, with a JSON null, so that "no line" differs from a line at
        // 0.
        out.insert(QStringLiteral("lineY"), line ? QJsonValue(line->y()) : QJsonValue());
        TimeColumn *column = week ? week->timeLine() : day->timeLine();
        out.insert(QStringLiteral("label"),
                   column && column->labelDynamicMinute() ? column->labelDynamicMinute()->text() : QString());
    }
    QJsonArray items;
    // Searches below the chosen screen rather than the main window, so items of other calendar
    // views do not mix in.
    for (CalendarItemsView *view : screen->findChildren<CalendarItemsView *>()) {
        if (view->isRetired() || !view->isVisible())
            continue;
        auto *grid = qobject_cast<EventsGridMonth *>(view);
        for (EventCalendarView *item : view->items()) {
            auto *dayItem = dynamic_cast<EventCalendarDayView *>(item);
            const int type = dayItem ? dayItem->calendarType() : -1;
            // The item's own type decides first; the view is asked only when that is neither of
            // the all-day types.
            QString kind = QStringLiteral("grid");
            if (type == EventCalendarDayView::DayAllDay)
                kind = QStringLiteral("allday");
            else if (type == EventCalendarDayView::WeekAllDay)
                kind = QStringLiteral("bar");
            else if (grid)
                kind = QStringLiteral("month");
            int col = item->column;
            // For items in a week's time grid the column is derived from the x of the frame, so it
            // tells where the item is drawn instead of what its column field holds.
            if (type == EventCalendarDayView::WeekGrid)
                col = CalendarManager::columnWithPosition(int(item->frame().x()), view->rect());
            QJsonObject o{{QStringLiteral("title"), item->title},
                          {QStringLiteral("kind"), kind},
                          {QStringLiteral("frame"), frameOf(item->frame())},
                          {QStringLiteral("column"), col},
                          {QStringLiteral("lane"), item->row},
                          {QStringLiteral("colour"), item->selectedBacgraundColor.name()},
                          {QStringLiteral("selected"), item->isHighlighted()}};
            if (grid) {
                // The cast is unchecked and relies on the month grid holding only
                // EventCalendarMonthView items.
                auto *bar = static_cast<EventCalendarMonthView *>(item);
                CalendarMonthRow *row = grid->rowOfBar(bar);
                o.insert(QStringLiteral("row"), row ? row->row : -1);
                o.insert(QStringLiteral("duration"), item->duration);
                // An item can be absent from the screen in two ways, by its hidden flag or by an
                // empty frame, so both are tested.
                o.insert(QStringLiteral("shown"), !item->hidden && !item->frame().isEmpty());
            }
            items.append(o);
        }
    }
    out.insert(QStringLiteral("items"), items);
    return out;
}
