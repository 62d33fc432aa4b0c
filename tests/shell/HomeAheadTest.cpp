/*
 * Tests that a home dashboard built before its sidebar row is selected ends up identical to one
 * built at the moment of selection. The fixture fills the store with tasks placed around a given
 * day, opens a real window, has it build the dashboard early, then selects Home and captures the
 * rows, headers, geometry and pixels. Choosing another row and then Home again yields a fresh
 * dashboard to compare with. The remaining tests cover paint order across frames, a change of day,
 * and the cases where the early dashboard is dropped or not built at all. The window pointer and
 * the store's tasks are shared by the helpers, so a window has to be opened before anything is
 * prepared or selected.
 */
#include "ShellFixture.h"

#include "calendar/CalendarViews.h"
#include "calendar/DayCalendarViewController.h"
#include "platform/NotificationCenter.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/HomeTableHooks.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "uikit/chrome/ChengedToolBar.h"

#include <QPointer>

// The dashboard made ahead while the window waits to select it (the
// launch's first row) shows, once selected, what a dashboard made at the
// selection shows: whatever happened between.
class HomeAheadTest : public ShellFixture
{
public:
    // Today is Wednesday 2026-03-11, 10:00.
    static QDateTime on(int day, int h = 0, int m = 0) { return QDateTime(QDate(2026, 3, day), QTime(h, m)); }

    void SetUp() override
    {
        ShellFixture::SetUp();
        // The test selects; the window's own selection never comes.
        MainWindowController::setSelectDelay(60 * 60 * 1000);
        HomeTabViewController::install();
        HomeTableHooks::dayCalendar = &CalendarViews::dayCalendar;
        DayCalendarViewController::setSlideDuration(0);
        // Dates decide where a row lands: due on the 9th or 10th is before today, the 11th, so
        // this task and the next are looked for among the overdue rows, while those of the 11th
        // and later are looked for among the week's rows.
        task(QStringLiteral("Late invoice"), TaskType::ToDo, on(8), on(9, 23, 59));
        task(QStringLiteral("Call the bank"), TaskType::EmailCall, on(10, 9), on(10, 14));
        task(QStringLiteral("Old meeting"), TaskType::Appointment, on(9, 9), on(9, 10));
        task(QStringLiteral("Paint the shed"), TaskType::ToDo, on(11), on(11, 23, 59));
        // Early enough to be in sight in the day calendar.
        dentist = task(QStringLiteral("Dentist"), TaskType::Appointment, on(11, 3), on(11, 4));
        task(QStringLiteral("Ship the order"), TaskType::ToDo, on(13), on(13, 23, 59));
        auto *garden = store()->create<EntityProject>();
        garden->setTitle(QStringLiteral("Garden"));
        garden->setStartDate(on(12));
        garden->setDueDate(on(14, 23, 59));
        // A failed save ends the set-up here, as an ASSERT returns from the function it stands in.
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    void TearDown() override
    {
        // The window goes before the hooks are reset, so no dashboard outlives them. When a test
        // has already deleted it, the QPointer is null and deleting null does nothing.
        delete window.data();
        HomeTableHooks::reset();
        // The duration is a static setting that outlives this test, so the zero from the set-up
        // must not stay behind.
        DayCalendarViewController::setSlideDuration(400);
        ShellFixture::TearDown();
    }

    // Creates an open task without a category but doesn't save it. The caller runs
    // DBWorker::saveContext() once its tasks are complete, which lets one save cover several of
    // them.
    EntityTask *task(const QString &title, TaskType type, const QDateTime &start, const QDateTime &due)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(type);
        t->setStartDate(start);
        t->setDueDate(due);
        t->setStatus(TaskStatus::Open);
        t->setCategory(nullptr);
        return t;
    }

    void open(QSize size = {1100, 700})
    {
        // The QPointer doesn't own the window. A test that opens more than one deletes the current
        // one first, otherwise the pointer moves on and TearDown can't reach the earlier window.
        window = new MainWindowController;
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    using Until = std::function<bool(HomeTabViewController *)>;
    static bool ready(HomeTabViewController *home) { return home->readyAhead(); }
    // The dashboard made ahead, once `until` holds (at once without).
    HomeTabViewController *prepare(const Until &until = &ready)
    {
        // Called by hand because the window's own selection is an hour away. The call alone
        // doesn't run the event loop; the wait below does, and that is what lets later steps
        // happen.
        window->prepareFirstRow();
        auto *home = qobject_cast<HomeTabViewController *>(window->preparedList());
        EXPECT_TRUE(home);
        // With a null `until` nothing is waited for, so the caller gets the dashboard with steps
        // still pending. A timeout is only recorded as a failure, and the dashboard is returned
        // anyway.
        if (home && until)
            EXPECT_TRUE(QTest::qWaitFor([&] { return until(home); }, 3000));
        return home;
    }
    // Home selected as a click selects it; its page once painted alike twice
    // with the day calendar and the blocks' rows on show (a page made ahead
    // shows them in the frames after its first).
    HomeTabViewController *selectHome()
    {
        EXPECT_TRUE(window->selectSidebarItem({QStringLiteral("Home")}));
        auto *home = qobject_cast<HomeTabViewController *>(window->listOnShow());
        EXPECT_TRUE(home);
        if (!home)
            return nullptr;
        // Starts as a null image, so the first grab can't match and at least two are needed. With
        // grabs A, B, B the comparisons are null to A, A to B, then B to B, and only the third
        // passes.
        QImage last;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage now = home->grab().toImage();
                // std::exchange stores the new grab and hands back the previous one, so a single
                // expression both compares and remembers. The visibility checks guard against a
                // page that is steady merely because its later parts haven't appeared yet.
                return std::exchange(last, now) == now && home->calendarView()->isVisible() &&
                       home->overdueTableView()->isVisible() && home->weekEventsTableView()->isVisible();
            },
            3000));
        return home;
    }
    // What a dashboard shows: its rows, headers, layout and pixels.
    struct Shown {
        QStringList overdue, week, headers;
        // Geometries in a fixed order, so two captures can be compared index by index.
        QList<QRect> frames;
        bool toolBarInSlot = false;
        QImage page;
    };
    Shown shown(HomeTabViewController *home)
    {
        Shown s;
        // Turns each kind of row into text: a task gives its title, a project gets a prefix
        // ("project Garden"), a day becomes an ISO date such as 2026-03-12, and what is left must
        // hold a string, or std::get throws. The prefix keeps a project from matching a task of
        // the same title.
        const auto titles = [](const std::vector<HomeRows::Row> &rows) {
            QStringList out;
            for (const HomeRows::Row &r : rows) {
                if (EntityTask *t = HomeRows::task(r))
                    out << t->title();
                else if (EntityProject *p = HomeRows::project(r))
                    out << QStringLiteral("project ") + p->title();
                else if (const auto *day = std::get_if<QDateTime>(&r))
                    out << day->date().toString(Qt::ISODate);
                else
                    out << std::get<QString>(r);
            }
            return out;
        };
        s.overdue = titles(home->overdueTaskData());
        s.week = titles(home->weekEvetsData());
        // The day number has to stay first: the new-day test reads it as header 0.
        for (Label *l : {home->labelDayNumber(), home->labelMonthAndYour(), home->labelDay(),
                         home->overdueHeaderTitle(), home->weekEventsHeaderTitle()})
            s.headers << l->text();
        // The list type is spelled out because the pointers have different classes. A missing view
        // is recorded as an impossible rectangle, which keeps later entries at their index and
        // shows up as a difference if only one dashboard lacks it.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 home, home->documentViewScroll(), home->columnDayCalendarView(),
                 home->columnOverdueTaskView(), home->columnOtherTaskView(), home->overdueTableView(),
                 home->weekEventsTableView(), home->dayCalendarView(), home->buttonAdd(),
                 home->buttonCalendars()})
            s.frames << (w ? w->geometry() : QRect(-1, -1, 0, 0));
        s.toolBarInSlot = window->toolbarSlot()->toolBar() == home->toolBarView();
        s.page = home->grab().toImage();
        return s;
    }
    // The same dashboard made at a selection: another row, then Home again.
    Shown madeAnew(HomeTabViewController *before)
    {
        // `before` is destroyed during this call, so callers capture what they need from it first.
        // Waiting for the QPointer to clear makes sure that the Home selected next isn't the old
        // one.
        QPointer<HomeTabViewController> old(before);
        EXPECT_TRUE(window->selectSidebarItem({QStringLiteral("Calendar")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !old; }, 2000));
        HomeTabViewController *home = selectHome();
        // An empty result has a null page and no tool bar in its slot, so expectSame fails on it
        // instead of passing unnoticed.
        return home ? shown(home) : Shown{};
    }
    void expectSame(const Shown &ahead, const Shown &fresh)
    {
        EXPECT_EQ(ahead.overdue, fresh.overdue);
        EXPECT_EQ(ahead.week, fresh.week);
        EXPECT_EQ(ahead.headers, fresh.headers);
        EXPECT_EQ(ahead.frames, fresh.frames);
        EXPECT_TRUE(ahead.toolBarInSlot);
        EXPECT_TRUE(fresh.toolBarInSlot);
        ASSERT_FALSE(ahead.page.isNull());
        // The loop below reads both images at the same coordinates, so unequal sizes must stop
        // here. Since this is an ASSERT in a helper, it leaves the helper but not the test.
        ASSERT_EQ(ahead.page.size(), fresh.page.size());
        int differ = 0;
        for (int y = 0; y < ahead.page.height(); ++y)
            for (int x = 0; x < ahead.page.width(); ++x)
                differ += ahead.page.pixel(x, y) != fresh.page.pixel(x, y);
        EXPECT_EQ(differ, 0) << "pixels drawn otherwise";
    }

    // Clears itself when the window is deleted, which lets a test delete its window early and
    // TearDown do so again.
    QPointer<MainWindowController> window;
    // Kept from the set-up so that a case can rename or move a task that is already saved.
    EntityTask *dentist = nullptr;
};

TEST_F(HomeAheadTest, APreparedDashboardShowsWhatANewOneShows)
{
    struct Case {
        const char *name;
        // How far its steps went before anything else.
        Until until;
        // What happens between the making ahead and the selection.
        std::function<void(HomeAheadTest &)> between;
        // Rows the dashboard shows afterwards.
        QString overdueRow, weekRow;
    };
    // The cases share one store and run in this order, so changes pile up. Once "Dentist" has been
    // renamed, later cases must not look for the old title, and the thirty chores of the long page
    // are still there for the case after it.
    const Case cases[] = {
        {"nothing between", &ready, nullptr, QStringLiteral("Call the bank"), QStringLiteral("Dentist")},
        {"selected before it is ready", nullptr, nullptr, QStringLiteral("Old meeting"),
         QStringLiteral("project Garden")},
        {"selected between the overdue rows' two steps",
         [](HomeTabViewController *home) { return !home->overdueTableView()->rowsMade(); }, nullptr,
         QStringLiteral("Late invoice"), QStringLiteral("Paint the shed")},
        {"the window resized", &ready,
         [](HomeAheadTest &t) {
             t.window->resize(1400, 900);
             // Lets the resize and its layout reach the hidden dashboard before Home is selected.
             QApplication::processEvents();
         },
         QStringLiteral("Late invoice"), QStringLiteral("Ship the order")},
        // Tasks changed and told, not saved yet: the dashboard shows the
        // records as they are.
        {"a change told before it is saved", &ready,
         [](HomeAheadTest &t) {
             t.dentist->setTitle(QStringLiteral("Dentist, moved"));
             t.dentist->setStartDate(on(11, 5));
             t.dentist->setDueDate(on(11, 6));
             NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
         },
         QStringLiteral("Call the bank"), QStringLiteral("Dentist, moved")},
        // Overdue rows enough to make the page scroll.
        {"a long page", &ready,
         [](HomeAheadTest &t) {
             // The row looked for afterwards is number 29, the last one created, so a list cut
             // short would be noticed.
             for (int i = 0; i < 30; ++i)
                 t.task(QStringLiteral("Old chore %1").arg(i), TaskType::ToDo, on(1), on(2, 23, 59));
             ASSERT_TRUE(DBWorker::saveContext().ok());
         },
         QStringLiteral("Old chore 29"), QStringLiteral("Paint the shed")},
        // A new overdue task, a week task moved and renamed, a new all-day
        // task today (the day calendar's strip).
        {"a save between", &ready,
         [](HomeAheadTest &t) {
             t.task(QStringLiteral("Forgotten form"), TaskType::ToDo, on(5), on(6, 23, 59));
             t.task(QStringLiteral("Water the plants"), TaskType::ToDo, on(11), on(11, 23, 59));
             t.dentist->setTitle(QStringLiteral("Dentist at two"));
             t.dentist->setStartDate(on(11, 2));
             t.dentist->setDueDate(on(11, 3));
             ASSERT_TRUE(DBWorker::saveContext().ok());
             QApplication::processEvents();
         },
         QStringLiteral("Forgotten form"), QStringLiteral("Dentist at two")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        QPointer<HomeTabViewController> ahead = prepare(c.until);
        ASSERT_TRUE(ahead);
        // prepare() returned without running the event loop, so readiness at this point would mean
        // the work was done in one go and the case tested nothing special.
        if (!c.until)
            EXPECT_FALSE(ahead->readyAhead()) << "its steps are still to come";
        // Nothing of it is seen until the row is selected.
        EXPECT_FALSE(ahead->isVisible());
        // The list area is still empty: preparing must not count as selecting.
        EXPECT_EQ(window->listOnShow(), nullptr);
        EXPECT_NE(window->toolbarSlot()->toolBar(), ahead->toolBarView());
        if (c.between)
            c.between(*this);

        HomeTabViewController *home = selectHome();
        // Identity matters here: a dashboard built anew would pass the comparison further down
        // without testing the early one.
        ASSERT_EQ(home, ahead.data()) << "the selection shows the dashboard made ahead";
        EXPECT_EQ(window->preparedList(), nullptr);
        // Captured before madeAnew(), which destroys this dashboard.
        const Shown first = shown(home);
        EXPECT_TRUE(first.overdue.contains(c.overdueRow)) << first.overdue.join(", ").toStdString();
        EXPECT_TRUE(first.week.contains(c.weekRow)) << first.week.join(", ").toStdString();
        expectSame(first, madeAnew(home));
        delete window.data();
    }
}

TEST_F(HomeAheadTest, APreparedDashboardPaintsItsPageDayCalendarAndRowsInFramesOfTheirOwn)
{
    // The window's frames and the paints of the page, the day calendar and
    // the rows.
    struct Log : QObject {
        // Several widgets may share one name, so whichever of them paints first marks the start of
        // that part.
        QHash<QObject *, QString> names;
        QStringList events;
        void watch(QWidget *w, const QString &name)
        {
            names.insert(w, name);
            w->installEventFilter(this);
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Qt sends UpdateRequest to a window when it is due to repaint, so each one logged
            // separates one frame's paints from the next.
            if (event->type() == QEvent::UpdateRequest)
                events << QStringLiteral("frame");
            else if (event->type() == QEvent::Paint && names.contains(watched))
                events << names.value(watched);
            // Returning false passes the event on; swallowing it would stop the very painting
            // being observed.
            return false;
        }
        qsizetype first(const QString &name) const { return events.indexOf(name); }
        // Given "frame page frame calendar", page is 1 and calendar 3, so the slice is "page
        // frame" and the answer is true. With "frame page calendar" the slice is "page" alone and
        // it is false. A part that was not painted has index -1 and fails the range check.
        bool frameBetween(qsizetype from, qsizetype to) const
        {
            return from >= 0 && to > from && events.mid(from, to - from).contains(QStringLiteral("frame"));
        }
    } log;
    open();
    QPointer<HomeTabViewController> ahead = prepare();
    ASSERT_TRUE(ahead);
    ASSERT_TRUE(ahead->dayCalendarView());
    log.watch(ahead->columnOverdueTaskView(), QStringLiteral("page"));
    log.watch(ahead->overdueHeaderTitle(), QStringLiteral("page"));
    for (QWidget *w : ahead->dayCalendarView()->findChildren<QWidget *>())
        log.watch(w, QStringLiteral("calendar"));
    // Item views receive their paint events on the viewport, so watching the table itself would
    // miss the rows.
    log.watch(ahead->overdueTableView()->viewport(), QStringLiteral("rows"));
    log.watch(ahead->weekEventsTableView()->viewport(), QStringLiteral("rows"));
    // Installed just before the selection, so the log's frames begin with the ones that bring Home
    // on show. The window has no name in the log, hence its own paints are not recorded.
    window->installEventFilter(&log);
    ASSERT_EQ(selectHome(), ahead.data());
    const std::string events = log.events.join(' ').toStdString();
    const qsizetype page = log.first(QStringLiteral("page"));
    const qsizetype calendar = log.first(QStringLiteral("calendar"));
    const qsizetype rows = log.first(QStringLiteral("rows"));
    EXPECT_TRUE(log.frameBetween(page, calendar)) << events;
    EXPECT_TRUE(log.frameBetween(calendar, rows)) << events;
    for (QWidget *w : {static_cast<QWidget *>(ahead->calendarView()), ahead->dayCalendarView(),
                       static_cast<QWidget *>(ahead->overdueTableClipView()),
                       static_cast<QWidget *>(ahead->weekEventsTableClipView())})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(HomeAheadTest, ANewDayMakesANewDashboard)
{
    open();
    QPointer<HomeTabViewController> ahead = prepare();
    ASSERT_TRUE(ahead);
    // Five minutes past midnight, after the dashboard was prepared for the 11th: its date is now
    // stale, so selecting Home has to build another.
    Clock::setFixed(on(12, 0, 5));
    HomeTabViewController *home = selectHome();
    ASSERT_TRUE(home);
    EXPECT_NE(home, ahead.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ahead; }, 2000)) << "the one made yesterday goes";
    const Shown first = shown(home);
    EXPECT_EQ(first.headers.value(0), QStringLiteral("12"));
    // The appointment ended on the 11th at 04:00, which was still today when the first dashboard
    // was made.
    EXPECT_TRUE(first.overdue.contains(QStringLiteral("Dentist"))) << "yesterday's appointment is overdue";
    expectSame(first, madeAnew(home));
}

TEST_F(HomeAheadTest, AnotherRowChosenFirstDropsThePreparedDashboard)
{
    const std::pair<const char *, std::function<void(MainWindowController *)>> firsts[] = {
        {"another row", [](MainWindowController *w) { w->selectSidebarItem({QStringLiteral("Calendar")}); }},
        {"a store switch", [](MainWindowController *w) { w->changeDataBase(); }},
    };
    for (const auto &[name, first] : firsts) {
        SCOPED_TRACE(name);
        open();
        // No waiting, so the other choice arrives while steps are still pending and dropping the
        // dashboard has to cope with them.
        QPointer<HomeTabViewController> ahead = prepare(nullptr);
        ASSERT_TRUE(ahead);
        first(window);
        EXPECT_EQ(window->preparedList(), nullptr);
        // The window lets go of it at once, but its destruction may need the event loop, hence the
        // wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ahead; }, 2000)) << "the dashboard made ahead goes";
        HomeTabViewController *home = selectHome();
        ASSERT_TRUE(home);
        EXPECT_TRUE(shown(home).week.contains(QStringLiteral("Dentist")));
        delete window.data();
    }
}

TEST_F(HomeAheadTest, NothingIsMadeAheadOnceTheFirstRowWasSelected)
{
    // Replaces the hour from the set-up before the window exists, so here the window selects its
    // first row by itself.
    MainWindowController::setSelectDelay(0);
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->listTitle() == QLatin1String("Home"); }, 2000));
    QPointer<TabsViewController> home = window->listOnShow();
    window->prepareFirstRow();
    EXPECT_EQ(window->preparedList(), nullptr) << "Home on show";
    ASSERT_TRUE(window->selectSidebarItem({QStringLiteral("Calendar")}));
    // With the old dashboard gone, the second call can't be refused just because Home is on show;
    // only the earlier selection is left as the reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home; }, 2000));
    window->prepareFirstRow();
    EXPECT_EQ(window->preparedList(), nullptr) << "the first row's selection came already";
}

// A row the user chooses before the window selects its first row stays on
// show: the window's own selection, due later, never takes it away.
TEST_F(HomeAheadTest, ARowChosenBeforeTheFirstRowsSelectionStays)
{
    // Long enough for the test to choose a row first, and short enough to expire well within the
    // 300 ms wait below.
    MainWindowController::setSelectDelay(50);
    open();
    // Calendar has no screen in this fixture: the list area stays empty.
    ASSERT_TRUE(window->selectSidebarItem({QStringLiteral("Calendar")}));
    window->prepareFirstRow();
    EXPECT_EQ(window->preparedList(), nullptr) << "nothing made ahead for a row not wanted";
    QTest::qWait(300); // well past the window's own selection
    EXPECT_EQ(window->listOnShow(), nullptr);
    // Checked as well as the empty list area, since the title would also reveal that the late
    // selection had switched to Home.
    EXPECT_NE(window->listTitle(), QLatin1String("Home"));
}
