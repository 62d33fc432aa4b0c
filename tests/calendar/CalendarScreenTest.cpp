/*
 * Checks the week-numbering functions against fixed dates, then drives a real calendar screen
 * through opening, paging, mode changes, store switching, the go-to-date sheet and wheel
 * scrolling. The screen tests share one fixture that owns the screen and shortens the process-wide
 * slide and navigation times. A navigation step can lock paging for a while, so the tests wait for
 * the lock to clear wherever the next step depends on it. Mode and date survive from one screen to
 * the next through static state and user defaults, which is why the fixture resets navigation
 * before and after each test.
 */
#include "CalendarFixture.h"

#include "calendar/CalendarSegment.h"
#include "calendar/CalendarViewController.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/GoToDateWindowController.h"
#include "calendar/MonthCalendarViewController.h"
#include "calendar/WeekCalendarViewController.h"
#include "calendar/WeekOfYear.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/DBWorker.h"
#include "store/StoreStacks.h"
#include "support/TestScreenHost.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <langinfo.h>

namespace calendar_screen_test
{

namespace
{
// Noon is the default hour, which keeps a date well clear of midnight when code under test shifts
// it or cuts it down to a day.
QDateTime d26(int mo, int d, int h = 12)
{
    return QDateTime(QDate(2026, mo, d), QTime(h, 0));
}
} // namespace

// The same date can carry different numbers. 31 December 2026 is a Thursday: with weeks from
// Sunday its week runs to 2 January and holds 1 January, so it is week 1. With weeks from Monday
// and a minimum of 4, the week of 28 December has four days in 2026 and only three in 2027, so it
// stays week 53.
TEST(WeekOfYearTest, NumbersByFirstWeekdayAndFirstWeekRule)
{
    const struct {
        QDate date;
        Qt::DayOfWeek first;
        // The minimum is how many days of the new year a week needs to count as its week 1.
        int minimum, week;
    } cases[] = {
        // The week holding 1 January is week 1 (US).
        {QDate(2026, 12, 31), Qt::Sunday, 1, 1},
        {QDate(2026, 12, 26), Qt::Sunday, 1, 52},
        {QDate(2026, 1, 3), Qt::Sunday, 1, 1},
        {QDate(2026, 1, 4), Qt::Sunday, 1, 2},
        // ISO: the week holding the year's first Thursday.
        {QDate(2026, 12, 31), Qt::Monday, 4, 53},
        {QDate(2027, 1, 3), Qt::Monday, 4, 53},
        {QDate(2027, 1, 4), Qt::Monday, 4, 1},
        {QDate(2021, 1, 1), Qt::Monday, 4, 53},
        {QDate(2026, 3, 8), Qt::Monday, 4, 10},
        {QDate(2026, 3, 14), Qt::Monday, 4, 11},
        {QDate(2025, 12, 29), Qt::Monday, 4, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WeekOfYear::number(c.date, c.first, c.minimum), c.week)
            << c.date.toString(Qt::ISODate).toStdString() << " first " << c.first << " min " << c.minimum;
        // Qt's own weekNumber() follows ISO 8601, so it can confirm the result only for rows that
        // use Monday and a minimum of 4.
        if (c.first == Qt::Monday && c.minimum == 4)
            EXPECT_EQ(WeekOfYear::number(c.date, c.first, c.minimum), c.date.weekNumber());
    }
}

TEST(WeekOfYearTest, FirstWeekRuleFromTheCLibrary)
{
    // Compiled into a folder of our own: the machine may have no locales.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    // Both the compiler and its source files are needed; without either the test is skipped, since
    // it would have nothing to load.
    if (localedef.isEmpty() || !QFile::exists(QStringLiteral("/usr/share/i18n/locales/en_US")))
        GTEST_SKIP() << "no localedef or locale sources";
    // The folder and the compiled locales in it are removed when the test leaves this scope.
    QTemporaryDir dir;
    for (const char *name : {"en_US", "de_DE"}) {
        QProcess p;
        p.start(localedef, {QStringLiteral("-i"), QString::fromLatin1(name), QStringLiteral("-f"),
                            QStringLiteral("UTF-8"), dir.filePath(QString::fromLatin1(name) + ".UTF-8")});
        // A compile that hangs or never starts ends the test here, before LOCPATH has been
        // touched, so there is nothing to restore on this way out.
        ASSERT_TRUE(p.waitForFinished(60000));
    }
    // A null result means the variable was not set at all, which differs from being set to empty;
    // the restore below relies on that difference.
    const QByteArray old = qgetenv("LOCPATH");
    // The C library looks for compiled locales in LOCPATH, so from here on it finds the two just
    // built.
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    // These are EXPECT rather than ASSERT checks so that a failure still reaches the lines that
    // put LOCPATH back.
    EXPECT_EQ(WeekOfYear::minimumDaysInFirstWeek(QLocale(QLocale::English, QLocale::UnitedStates)), 1);
    EXPECT_EQ(WeekOfYear::minimumDaysInFirstWeek(QLocale(QLocale::German, QLocale::Germany)), 4);
    if (old.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", old);
}

// Fixture for tests that need a live screen. The slide durations and the navigation delay it
// changes are static, so they would leak into later tests if TearDown did not set them back.
class CalendarScreen : public CalendarFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so whatever it provides is there
        // for the whole life of the screen.
        CalendarFixture::SetUp();
        QMFont::registerFonts();
        // Forgets the mode and date of an earlier visit; otherwise a test could open on the month
        // or day a previous one left.
        CalendarViewController::resetNavigation();
        // Short enough to keep the tests quick, yet long enough that two steps made back to back
        // fall within the same lock.
        CalendarViewController::setNavigationDelay(60);
        // With no slide time, a paged view can be checked at its final place straight after the
        // call.
        DayCalendarViewController::setSlideDuration(0);
        WeekCalendarViewController::setSlideDuration(0);
        MonthCalendarViewController::setSlideDuration(0);
    }
    void TearDown() override
    {
        // The screen goes while the test settings still hold and before the base fixture is torn
        // down.
        screen.reset();
        CalendarViewController::setNavigationDelay(400);
        CalendarViewController::resetNavigation();
        DayCalendarViewController::setSlideDuration(400);
        WeekCalendarViewController::setSlideDuration(400);
        MonthCalendarViewController::setSlideDuration(400);
        CalendarFixture::TearDown();
    }
    // The new screen is constructed before the assignment destroys one still held. Tests that
    // reopen therefore reset the pointer first, so that two screens never overlap.
    CalendarViewController &open()
    {
        screen = std::make_unique<CalendarViewController>();
        screen->resize(900, 700);
        screen->show();
        return *screen;
    }
    // Gives left, top and bottom in that order. A hidden bottom label reads as empty whatever text
    // it still holds, so month titles compare with "". Visibility also depends on the parents, so
    // the screen must be shown.
    QStringList titles() const
    {
        return {screen->labelTitleLeft()->text(), screen->labelTitleTop()->text(),
                screen->labelTitleBottom()->isVisible() ? screen->labelTitleBottom()->text() : QString()};
    }
    // Child screens of a kind in the content area, those on their way out
    // included.
    template <class T> int built() const { return int(screen->calendarView()->findChildren<T *>().size()); }
    // Runs the event loop until the lock clears, for at most a second against a delay of 60 ms.
    // The ASSERT returns from this helper only: on a timeout the failure is recorded but the
    // calling test carries on.
    void waitForNavigation()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return CalendarViewController::calendarNavigationReady(); }, 1000));
    }

    // Sole owner of the screen, except in the wheel test, where the screen also has a Qt parent
    // and must be released before that parent goes.
    std::unique_ptr<CalendarViewController> screen;
};

// Asks for the titles directly with explicit values, so no screen or navigation is involved.
TEST_F(CalendarScreen, Titles)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // Taken from the translations, so the expected text follows whatever language the strings are
    // in.
    const QString week = QMLocalized("Week");
    const struct {
        const char *name;
        QLocale locale;
        int mode;
        QDateTime date;
        // The weekday passed for numbering can differ from the one the locale starts its weeks on.
        // For 10 March under the US locale the week is 8 to 14 March; numbered from Monday, 8
        // March is in week 10 and 14 March in week 11, so the title is expected to show "10, 11".
        Qt::DayOfWeek first;
        int minimum;
        // A week takes its year and month from its first day: 1 January 2027 lies in the US week
        // starting 27 December 2026, so "2026" and "December" are expected along with week 1.
        CalendarViewController::Titles titles;
    } cases[] = {
        {"day",
         us,
         CalendarViewController::Day,
         d26(3, 11),
         Qt::Sunday,
         1,
         {"11", "March 2026", "Wednesday"}},
        {"a single-digit day",
         us,
         CalendarViewController::Day,
         d26(3, 5),
         Qt::Sunday,
         1,
         {"05", "March 2026", "Thursday"}},
        {"month", us, CalendarViewController::Month, d26(3, 11), Qt::Sunday, 1, {"2026", "March", ""}},
        {"the week of 31 December, US",
         us,
         CalendarViewController::Week,
         d26(12, 31),
         Qt::Sunday,
         1,
         {"2026", "December", week + " 1"}},
        {"the week of 31 December, ISO",
         de,
         CalendarViewController::Week,
         d26(12, 31),
         Qt::Monday,
         4,
         {"2026", "Dezember", week + " 53"}},
        {"a Sunday-first week under the ISO rule",
         us,
         CalendarViewController::Week,
         d26(3, 10),
         Qt::Monday,
         4,
         {"2026", "March", week + " 10, 11"}},
        {"a week across the new year: its start's year and month",
         us,
         CalendarViewController::Week,
         QDateTime(QDate(2027, 1, 1), QTime(12, 0)),
         Qt::Sunday,
         1,
         {"2026", "December", week + " 1"}},
        {"standalone month, Russian",
         QLocale(QLocale::Russian, QLocale::Russia),
         CalendarViewController::Month,
         d26(3, 11),
         Qt::Monday,
         4,
         {"2026", QStringLiteral("март"), ""}},
        {"standalone month, Polish",
         QLocale(QLocale::Polish, QLocale::Poland),
         CalendarViewController::Day,
         d26(3, 11),
         Qt::Monday,
         4,
         {"11", QStringLiteral("marzec 2026"), QStringLiteral("środa")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The default locale is set to match the one passed in, so that code reading either of
        // them works from the same week and language.
        QLocale::setDefault(c.locale);
        const CalendarViewController::Titles t =
            CalendarViewController::titlesFor(c.mode, c.date, c.locale, c.first, c.minimum);
        EXPECT_EQ(t.left, c.titles.left);
        EXPECT_EQ(t.top, c.titles.top);
        EXPECT_EQ(t.bottom, c.titles.bottom);
    }
}

// The shown week's title numbers the week by the user's own rule: the
// locale's first weekday and its first week of the year, whether or not the
// system has the C library's data for that locale.
TEST_F(CalendarScreen, WeekTitleNumbersByTheLocalesWeekRule)
{
    const QString week = QMLocalized("Week");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct {
        QLocale locale;
        // 8 March 2026 is a Sunday and tells the rules apart. In the US it opens a new week: week
        // 2 starts on 4 January and nine weeks later comes week 11. With weeks from Monday it
        // closes the week of 2 March, which is week 10.
        QDate date;
        // On 1 January 2026 the expected year is 2025, because the week starts on 28 December in
        // the US and on 29 December with weeks from Monday.
        QStringList titles;
    } cases[] = {
        // Weeks from Sunday; week 1 holds 1 January.
        {us, QDate(2026, 1, 1), {"2025", "December", week + " 1"}},
        {us, QDate(2026, 3, 8), {"2026", "March", week + " 11"}},
        {us, QDate(2026, 12, 30), {"2026", "December", week + " 1"}},
        // Weeks from Monday; week 1 has four days of the new year.
        {gb, QDate(2026, 1, 1), {"2025", "December", week + " 1"}},
        {gb, QDate(2026, 3, 8), {"2026", "March", week + " 10"}},
        {gb, QDate(2026, 12, 30), {"2026", "December", week + " 53"}},
        {de, QDate(2026, 1, 1), {"2025", "Dezember", week + " 1"}},
        {de, QDate(2026, 3, 8), {"2026", QStringLiteral("März"), week + " 10"}},
        {de, QDate(2026, 12, 30), {"2026", "Dezember", week + " 53"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.date.toString(Qt::ISODate)).toStdString());
        // Set before the screen is created, so the screen is built under this locale from the
        // start.
        QLocale::setDefault(c.locale);
        open();
        waitForNavigation();
        screen->calendarWeek();
        // Each step is given time to finish, so the next one does not meet the lock of the one
        // before.
        waitForNavigation();
        screen->calendarGoToDate(QDateTime(c.date, QTime(12, 0)));
        waitForNavigation();
        EXPECT_EQ(titles(), c.titles);
        // Ends the visit as leaving the screen would, then destroys it, so the next row gets a
        // screen of its own under its own locale.
        screen->clearController();
        screen.reset();
    }
    // The default locale is process-wide, so the last row's German one is replaced before the test
    // goes on.
    QLocale::setDefault(us);

    // Territories the system may have no data for.
    EXPECT_EQ(WeekOfYear::minimumDaysInFirstWeek(QLocale::UnitedStates), 1);
    EXPECT_EQ(WeekOfYear::minimumDaysInFirstWeek(QLocale::Brazil), 1);
    EXPECT_EQ(WeekOfYear::minimumDaysInFirstWeek(QLocale::UnitedKingdom), 4);
    EXPECT_EQ(WeekOfYear::minimumDaysInFirstWeek(QLocale::Sweden), 4);
}

// Covers both ways of opening: with nothing remembered, the day view on the current date, 11 March
// 2026; after a visit, the mode and date of that visit.
TEST_F(CalendarScreen, OpensOnTodayByDayOrWhereTheLastVisitLeftOff)
{
    open();
    EXPECT_EQ(screen->currentTypeCalendar(), CalendarViewController::Day);
    ASSERT_NE(screen->dayCalendarViewController(), nullptr);
    EXPECT_EQ(screen->dayCalendarViewController()->currentTime().date(), QDate(2026, 3, 11));
    EXPECT_EQ(titles(), QStringList({"11", "March 2026", "Wednesday"}));
    EXPECT_EQ(screen->titleLeftFrame().topLeft(), QPoint(11, 12));
    EXPECT_EQ(screen->titleLeftFrame().height(), 29);
    // QRect::right() is the last pixel inside the frame, so adding 1 gives its outer edge, and the
    // label starts 9 pixels beyond that.
    EXPECT_EQ(screen->labelTitleTop()->geometry().topLeft(),
              QPoint(screen->titleLeftFrame().right() + 1 + 9, 7));
    EXPECT_EQ(screen->labelTitleBottom()->geometry().topLeft(), QPoint(screen->labelTitleTop()->x(), 21));

    // Leaving keeps mode and date for the next visit.
    screen->calendarMonth();
    // 20 May is neither today nor the first of a month, so finding it again after reopening shows
    // that the full date was kept.
    screen->calendarGoToDate(d26(5, 20));
    screen->clearController();
    screen.reset();
    // The mode is stored as a number: 2 stands for the month here, and the menu test below expects
    // 1 for the week.
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("CalendarState")), 2);
    open();
    EXPECT_EQ(screen->currentTypeCalendar(), CalendarViewController::Month);
    ASSERT_NE(screen->monthCalendarViewController(), nullptr);
    EXPECT_EQ(screen->monthCalendarViewController()->month().date(), QDate(2026, 5, 20));
    EXPECT_EQ(titles(), QStringList({"2026", "May", ""}));
    // The month's name alone, larger, centred in the strip.
    EXPECT_EQ(screen->labelTitleTop()->font().pixelSize(), QMFont::SFUIDisplayMedium24().pixelSize());
    const QRect top = screen->labelTitleTop()->geometry();
    // Halving the spare height in whole pixels may round, so one pixel of difference is accepted.
    EXPECT_LE(std::abs(top.top() - (CalendarViewController::kTopHeight - top.height()) / 2), 1);
}

// Next and Previous are ignored while the lock is on. Today works at any time, and neither takes
// the lock nor releases it.
TEST_F(CalendarScreen, PageStepsWaitForTheSlideTodayDoesNot)
{
    open();
    // Building the first child locks too.
    EXPECT_FALSE(CalendarViewController::calendarNavigationReady());
    waitForNavigation();
    // The first call moves to 12 March and locks; the second falls within the lock and is dropped,
    // so the date does not reach 13 March.
    screen->calendarNext();
    screen->calendarNext();
    EXPECT_EQ(screen->currentDate().date(), QDate(2026, 3, 12)) << "the second click came too soon";
    EXPECT_FALSE(CalendarViewController::calendarNavigationReady());
    screen->calendarToday();
    EXPECT_EQ(screen->currentDate().date(), QDate(2026, 3, 11));
    EXPECT_EQ(screen->dayCalendarViewController()->currentTime().date(), QDate(2026, 3, 11));
    EXPECT_FALSE(CalendarViewController::calendarNavigationReady()) << "Today leaves the lock alone";
    waitForNavigation();
    screen->calendarPrevious();
    EXPECT_EQ(screen->currentDate().date(), QDate(2026, 3, 10));

    // Weeks step by seven days, months by calendar months.
    waitForNavigation();
    screen->calendarWeek();
    waitForNavigation();
    // From 10 March the shown week starts on Sunday 8 March, and one step forward makes that 15
    // March.
    screen->calendarNext();
    EXPECT_EQ(screen->weekCalendarViewController()->startWeek().date(), QDate(2026, 3, 15));
    waitForNavigation();
    screen->calendarMonth();
    // This jump comes straight after the mode change, with no wait between them, and is still
    // expected to take effect.
    screen->calendarGoToDate(QDateTime(QDate(2026, 1, 31), QTime(12, 0)));
    waitForNavigation();
    // February 2026 has no 31st, so a month forward from 31 January lands on its last day, the
    // 28th.
    screen->calendarNext();
    EXPECT_EQ(screen->currentDate().date(), QDate(2026, 2, 28));
    EXPECT_EQ(titles(), QStringList({"2026", "February", ""}));
}

// Choosing a mode builds its child screen anew even when that mode is already shown, and the
// segment control and stored mode follow. A day picked in the month switches to the day view by
// notification.
TEST_F(CalendarScreen, MenuModesRebuildOnceMonthDayRequestShowsTheDay)
{
    open();
    screen->calendarWeek();
    EXPECT_EQ(built<WeekCalendarViewController>(), 1);
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("CalendarState")), 1);
    EXPECT_EQ(screen->calendarSegment()->selectItemIndex(), 1);
    // Kept only to compare addresses after the rebuild; it is not used to reach the old screen.
    WeekCalendarViewController *first = screen->weekCalendarViewController();
    // Week again while the week is shown: built anew, once.
    screen->calendarWeek();
    // No events are processed between the two calls, so the replaced screen is still a child and
    // the count is 2 rather than 1.
    EXPECT_EQ(built<WeekCalendarViewController>(), 2) << "the old one on its way out and one new";
    EXPECT_NE(screen->weekCalendarViewController(), first);

    screen->calendarMonth();
    // The date travels as the second entry of the list; the first is left empty here.
    NotificationCenter::defaultCenter().post(QStringLiteral("MonthCalendarSelectItem"),
                                             QVariantList{QVariant(), d26(3, 24)});
    EXPECT_EQ(screen->currentTypeCalendar(), CalendarViewController::Day);
    EXPECT_EQ(screen->calendarSegment()->selectItemIndex(), 0);
    ASSERT_NE(screen->dayCalendarViewController(), nullptr);
    EXPECT_EQ(screen->dayCalendarViewController()->currentTime().date(), QDate(2026, 3, 24));
    EXPECT_EQ(screen->monthCalendarViewController(), nullptr);
}

TEST_F(CalendarScreen, CalendarsButtonUnseenInTheSampleStoreKeepingItsPlace)
{
    open();
    ToolBarButton *calendars = screen->buttonCalendars();
    EXPECT_EQ(calendars->actionType(), ToolBarButton::Calendars);
    EXPECT_EQ(screen->buttonAdd()->actionType(), ToolBarButton::NewTask);
    EXPECT_FALSE(calendars->isHidden());
    EXPECT_TRUE(calendars->isEnabled());
    // Remembered from the user store's screen, because in the sample store the button must be
    // hidden without moving.
    const QPoint place = calendars->pos();
    // The screen is destroyed before the store changes under it, and a new one is opened
    // afterwards to pick up the sample state.
    screen.reset();

    StoreStacks::switchTo(StoreStacks::Sample);
    ASSERT_TRUE(DBWorker::isSample());
    open();
    EXPECT_TRUE(screen->buttonCalendars()->isHidden());
    EXPECT_FALSE(screen->buttonCalendars()->isEnabled());
    EXPECT_EQ(screen->buttonCalendars()->pos(), place);
    // The chosen store is global, so it is switched back for the tests that follow.
    StoreStacks::switchTo(StoreStacks::User);
}

TEST_F(CalendarScreen, GoToDateSheet)
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    // Collects each date the sheet reports, so its size also counts how often the callback ran.
    QList<QDateTime> shown;
    // Each call makes a new sheet with the same callback. The sheet must survive being closed for
    // a moment, since its visibility is read right after the click.
    const auto sheet = [&] {
        auto *s = new GoToDateWindowController(&parent, [&shown](const QDateTime &d) { shown << d; });
        s->show();
        return s;
    };
    GoToDateWindowController *s = sheet();
    EXPECT_EQ(s->objectName(), QStringLiteral("goToDateWindow"));
    EXPECT_EQ(s->windowModality(), Qt::WindowModal);
    // A sheet in the app's own chrome: no system frame, no maximise.
    ASSERT_NE(s->windowHandle(), nullptr);
    // Read from the native window, which shows the flags actually in force rather than those asked
    // for on the widget.
    EXPECT_TRUE(s->windowHandle()->flags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(s->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(s->datePickerGoToDate()->objectName(), QStringLiteral("datePickerGoToDate"));
    EXPECT_FALSE(s->datePickerGoToDate()->showsTime());
    EXPECT_EQ(s->datePickerGoToDate()->dateTime().date(), QDate(2026, 3, 11)) << "shows now";
    EXPECT_EQ(s->buttonShow()->text(), QMLocalized("Show"));
    EXPECT_EQ(s->buttonCancel()->objectName(), QStringLiteral("buttonCancel"));
    // A date other than the preset one, so the callback must be passing on the picker's value and
    // not simply the current date.
    s->datePickerGoToDate()->setDateTime(QDateTime(QDate(2026, 12, 31), QTime(12, 0)));
    s->buttonShow()->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].date(), QDate(2026, 12, 31));
    EXPECT_FALSE(s->isVisible());

    s = sheet();
    s->buttonCancel()->click();
    EXPECT_FALSE(s->isVisible());
    s = sheet();
    // Sent straight to the sheet, so the check does not depend on which widget has keyboard focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(s, &escape);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(shown.size(), 1) << "Cancel and Escape show nothing";
}

namespace
{
// The least a panel needs in order to be shown: it supplies the one override and presents no
// record.
class ShownPanel : public DetailPanel
{
public:
    Record *shownRecord() const override { return nullptr; }
};
} // namespace

// A task panel shown over the calendar covers its right part: the day and
// week grids beside it still scroll with the wheel, as the window system
// hands the wheel to the window.
TEST_F(CalendarScreen, TheGridsBesideATaskPanelTakeTheWheel)
{
    const int slide = DetailPanelStack::slideDuration();
    // Without a slide the panel is at its final place at once, so the position check below is
    // meaningful.
    DetailPanelStack::setSlideDuration(0);
    for (const int mode : {int(CalendarViewController::Day), int(CalendarViewController::Week)}) {
        SCOPED_TRACE(mode == CalendarViewController::Day ? "day" : "week");
        TestScreenHost window;
        window.resize(1000, 700);
        // Declared after the window and so destroyed before it, while the window it refers to
        // still exists.
        DetailPanelStack stack(&window);
        window.stack = &stack;
        screen = std::make_unique<CalendarViewController>();
        // The screen now has two owners, the fixture's pointer and the Qt parent. It has to be
        // reset before the window leaves scope, or it would be deleted twice.
        screen->setParent(&window);
        screen->setGeometry(0, 0, 1000, 700);
        window.show();
        // The wheel is delivered through the native window, which must exist and be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (mode == CalendarViewController::Week)
            screen->calendarWeek();
        QApplication::processEvents();
        QScrollArea *scroll = mode == CalendarViewController::Day
                                  ? screen->dayCalendarViewController()->calendarScrollView()
                                  : screen->weekCalendarViewController()->calendarScrollView();
        ASSERT_NE(scroll, nullptr);
        // Starts halfway down, so there is room left to scroll and the value can grow.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        auto *panel = new ShownPanel;
        stack.showDetail(panel, screen.get());
        QApplication::processEvents();
        ASSERT_FALSE(screen->isActive());

        // A point 80 pixels into the grid and halfway down, translated to window coordinates
        // because that is where the event will be sent.
        const QPoint at = scroll->viewport()->mapTo(&window, QPoint(80, scroll->viewport()->height() / 2));
        // If the panel covered this point, the test would be scrolling the panel and not the grid.
        ASSERT_LT(at.x(), panel->x()) << "beside the panel";
        const int before = scroll->verticalScrollBar()->value();
        // A delta of -120 is one notch towards the user, which scrolls down and so raises the
        // bar's value.
        QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the window system: it goes up to the scroll area.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // Sent to the native window instead of the viewport, so Qt itself has to find the widget
        // under the point; sending it to the grid directly would bypass what is being tested.
        qApp->notify(window.windowHandle(), &wheel);
        EXPECT_GT(scroll->verticalScrollBar()->value(), before);
        // The panel is removed first, then the screen, both while the window and the stack are
        // still alive.
        stack.removeAllDetail();
        screen.reset();
    }
    DetailPanelStack::setSlideDuration(slide);
}

} // namespace calendar_screen_test
