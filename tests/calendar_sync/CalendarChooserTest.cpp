/*
 * Drives the calendar chooser through its controller, with calendars held in memory, and checks
 * what it stores, shows and posts. Clicks go in by row number, found by title in the model, and
 * their effect is read back from the user defaults or from the model's roles. Store contents,
 * authorization and defaults are set before a controller is constructed, so that it opens on them.
 * The last two tests also need a running event loop, because saving, exposing and closing are
 * waited for.
 */
#include "SyncFixture.h"

#include "calendar_sync/windows/CalendarChooserModel.h"
#include "calendar_sync/windows/CalendarsAppleWindowController.h"
#include "platform/Compositor.h"
#include "platform/NotificationCenter.h"
#include "uikit/chrome/MainWindow.h"
#include "uikit/chrome/WindowButton.h"
#include "uikit/chrome/WindowsToolBarView.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/Label.h"
#include "uikit/views/TableViewExtended.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

// The chooser over the in-memory calendars: "Work" (chosen by the fixture),
// "Home" and the read-only "Holidays" of one local source.
class CalendarChooserTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        addCalendar(QStringLiteral("holidays"), QStringLiteral("Holidays"), false);
        // Drops the choice made by the base fixture, so the tests start with nothing chosen.
        choose(QString());
    }
    // Searches headers as well as calendars and returns the first match, or -1 when no row has the
    // title.
    int rowOf(CalendarsAppleWindowController &w, const QString &title)
    {
        for (int i = 0; i < w.model()->rowCount(); ++i)
            if (w.model()->index(i).data().toString() == title)
                return i;
        return -1;
    }
    static QString stored()
    {
        return UserDefaults::standard().stringForKey(QStringLiteral("savedChooseCalendars"));
    }
};

TEST_F(CalendarChooserTest, TheChoiceIsStoredInClickOrderAtEveryClick)
{
    CalendarsAppleWindowController w;
    // One header, then the calendars by title.
    ASSERT_EQ(w.model()->rowCount(), 4);
    EXPECT_TRUE(w.model()->isHeader(0));
    EXPECT_EQ(w.noAccessLabel(), nullptr);

    const int work = rowOf(w, QStringLiteral("Work"));
    const int home = rowOf(w, QStringLiteral("Home"));
    const int holidays = rowOf(w, QStringLiteral("Holidays"));
    struct Step {
        int row;
        QString expected;
    };
    const Step steps[] = {
        {work, QStringLiteral("Work")},
        {home, QStringLiteral("WorkΩHome")},
        {holidays, QStringLiteral("WorkΩHomeΩHolidays[<±>]holidays")},
        {0, QStringLiteral("WorkΩHomeΩHolidays[<±>]holidays")}, // a header changes nothing
        {home, QStringLiteral("WorkΩHolidays[<±>]holidays")},
        {home, QStringLiteral("WorkΩHolidays[<±>]holidays\u03a9Home")},
        {home, QStringLiteral("WorkΩHolidays[<±>]holidays")},
        {holidays, QStringLiteral("Work")},
        {work, QString()},
    };
    for (const Step &step : steps) {
        // The steps share one controller and build on each other, so their order matters; expected
        // is the whole stored text after the click.
        w.didClickedRow(step.row);
        EXPECT_EQ(stored(), step.expected) << step.row;
    }
}

TEST_F(CalendarChooserTest, ACalendarWhoseTextCannotBeReadBackIsShownDisabled)
{
    // The title contains Ω, which also separates entries in the stored choice, so AΩB would read
    // back as two calendars, A and B.
    addCalendar(QStringLiteral("odd"), QStringLiteral("AΩB"));
    CalendarsAppleWindowController w;
    const int odd = rowOf(w, QStringLiteral("AΩB"));
    ASSERT_GE(odd, 0);
    EXPECT_FALSE(w.model()->index(odd).data(CalendarChooserModel::EnabledRole).toBool());
    // Clicking the disabled row must leave the choice as it was, here empty.
    w.didClickedRow(odd);
    EXPECT_EQ(stored(), QString());
}

TEST_F(CalendarChooserTest, RightClicksAndSetDefault)
{
    CalendarsAppleWindowController w;
    w.show();
    const int home = rowOf(w, QStringLiteral("Home"));
    const int holidays = rowOf(w, QStringLiteral("Holidays"));

    // A header: nothing recorded.
    w.didRightMouseClickkedRow(0, QPoint(10, 10));
    EXPECT_EQ(w.rightClickedRow(), -1);
    // Read-only: recorded, no menu.
    w.didRightMouseClickkedRow(holidays, QPoint(10, 10));
    EXPECT_EQ(w.rightClickedRow(), holidays);
    EXPECT_EQ(w.menusShown(), 0);
    w.clickSubMenuItemSetDefault();
    // Compared with NE and not with an empty text, because showing the sheet may already have
    // stored the system's default.
    EXPECT_NE(UserDefaults::standard().stringForKey(QStringLiteral("defaultCalendar")),
              QStringLiteral("Holidays"));
    // Writable: the menu, and "Set Default" stores its text; chosen, its
    // dot is the ringed one.
    w.didClickedRow(home);
    w.didRightMouseClickkedRow(home, QPoint(10, 10));
    EXPECT_EQ(w.menusShown(), 1);
    w.menuCalendarEdit()->close();
    // Acts on the row recorded by the right click, which therefore has to survive the closing of
    // the menu.
    w.clickSubMenuItemSetDefault();
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("defaultCalendar")),
              QStringLiteral("Home"));
    EXPECT_TRUE(w.model()->index(home).data(CalendarChooserModel::DefaultRole).toBool());
}

// The default calendar's dot is ringed from the first showing on, chosen or
// not: the system's default is stored when no default is, and "Set Default"
// moves the ring to any writable calendar.
TEST_F(CalendarChooserTest, TheDefaultIsRingedFromTheFirstShowingChosenOrNot)
{
    // Returns the titles of the ringed rows as a list, so a comparison fails both when none is
    // ringed and when two are.
    const auto ringed = [](CalendarsAppleWindowController &w) {
        QStringList out;
        for (int i = 0; i < w.model()->rowCount(); ++i)
            if (w.model()->index(i).data(CalendarChooserModel::DefaultRole).toBool())
                out << w.model()->index(i).data().toString();
        return out;
    };
    const struct {
        const char *name;
        bool storedBefore; // as a launch's sync stores it
        QString chosen;
    } cases[] = {
        {"nothing stored, nothing chosen", false, QString()},
        {"stored before, nothing chosen", true, QString()},
        {"stored before, the default chosen", true, QStringLiteral("Work")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended with Home as the default; without this removal the system's
        // default would not come into play again.
        UserDefaults::standard().remove(QStringLiteral("defaultCalendar"));
        // The store names its default by identifier, work, while the user defaults keep the title,
        // Work.
        events->defaultCalendar = QStringLiteral("work");
        choose(c.chosen);
        if (c.storedBefore)
            (void)CalendarEvent::getDefaultCalendar();
        CalendarsAppleWindowController w;
        w.show();
        EXPECT_EQ(ringed(w), QStringList{QStringLiteral("Work")});
        EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("defaultCalendar")),
                  QStringLiteral("Work"));

        w.didRightMouseClickkedRow(rowOf(w, QStringLiteral("Home")), QPoint(10, 10));
        w.menuCalendarEdit()->close();
        w.clickSubMenuItemSetDefault();
        // The list holds Home alone, so the ring has also left Work.
        EXPECT_EQ(ringed(w), QStringList{QStringLiteral("Home")}) << "unchosen, and ringed";
    }
}

// Without a calendar to list the sheet says why: no calendar yet, or no
// access; a store that names no folder names none.
TEST_F(CalendarChooserTest, WithoutCalendarsTheSheetSaysWhy)
{
    const struct {
        CalendarAuthorization authorization;
        const char *said;
    } cases[] = {
        {CalendarAuthorization::Authorized, "No calendars yet"},
        {CalendarAuthorization::Denied, "No access to the system calendar"},
        {CalendarAuthorization::Restricted, "No access to the system calendar"},
    };
    events->calendarList.clear();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        events->authorization = c.authorization;
        // Makes the bridge ask the store again, so that this case's authorization counts and not
        // the one before.
        CalendarEvent::forgetAuthorization();
        CalendarsAppleWindowController w;
        EXPECT_EQ(w.model()->rowCount(), 0);
        ASSERT_NE(w.noAccessLabel(), nullptr);
        EXPECT_EQ(w.noAccessLabel()->text(), QString::fromUtf8(c.said));
        EXPECT_EQ(w.emptyDetailLabel(), nullptr);
    }
}

TEST_F(CalendarChooserTest, DoneSyncsThenPostsOnceAndCloses)
{
    // The event sits in Home, which is not chosen until the click below, so finding its task shows
    // that the new choice was synced.
    addEvent(QStringLiteral("e1"), QStringLiteral("Planning"), at(3, 12, 9), at(3, 12, 10),
             QStringLiteral("home"));
    // Allocated with new because closing the window deletes it; the QPointer then turns null,
    // which is what the wait below looks for.
    auto *w = new CalendarsAppleWindowController;
    w->show();
    QPointer<CalendarsAppleWindowController> alive(w);
    w->didClickedRow(rowOf(*w, QStringLiteral("Home")));
    int posts = 0;
    bool taskThere = false;
    QObject owner;
    NotificationCenter::defaultCenter().observe(QStringLiteral("iCloudChange"), &owner,
                                                [&](const Notification &) {
                                                    ++posts;
                                                    // Looked up while the notification is being
                                                    // delivered, so the task must exist before the post
                                                    // and not merely by the time the sheet closes.
                                                    taskThere = task(QStringLiteral("Planning")) != nullptr;
                                                });
    w->clickButtonSave();
    w->clickButtonSave(); // a second click before the first acts does nothing more
    // Still zero right after two clicks: the work is put off until the event loop runs, which
    // happens inside qWaitFor.
    EXPECT_EQ(posts, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 2000));
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(taskThere);
    EXPECT_EQ(stored(), QStringLiteral("Home"));
}

// Begun as a sheet on the main window, with or without a compositing
// manager: no title bar and no window buttons, its title a label at its
// top; drawn opaque to its edge (nothing see-through, nothing black there);
// Escape ends it.
TEST_F(CalendarChooserTest, AsASheetItHasNoTitleBarNorWindowButtons)
{
    MainWindow main;
    main.setGeometry(60, 40, 800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    for (bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "composited" : "no compositor");
        Compositor::setStubbed(compositor);
        auto *w = new CalendarsAppleWindowController;
        QPointer<CalendarsAppleWindowController> alive(w);
        ToolBarWindows::beginSheet(w, &main);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_EQ(w->windowType(), Qt::Sheet);
        EXPECT_EQ(w->findChild<WindowsToolBarView *>(), nullptr) << "no title bar";
        // Window buttons may exist as children as long as they are hidden; isVisibleTo asks about
        // the button relative to the sheet.
        for (WindowButton *button : w->findChildren<WindowButton *>())
            EXPECT_FALSE(button->isVisibleTo(w)) << "no window buttons";
        ASSERT_NE(w->titleLabel(), nullptr);
        EXPECT_EQ(w->titleLabel()->text(), QStringLiteral("Calendars"));
        EXPECT_TRUE(w->titleLabel()->isVisibleTo(w));
        EXPECT_LT(w->titleLabel()->geometry().top(), 24);
        EXPECT_LT(w->titleLabel()->geometry().bottom(), w->tableViewImport()->geometry().top());

        // Converted to a format with an alpha channel, so that qAlpha can tell see-through pixels
        // from opaque ones.
        const QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int seeThrough = 0, darkEdge = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                seeThrough += qAlpha(px) < 255 ? 1 : 0;
                // The edge is the outermost ring, one pixel wide. A pixel there counts as dark
                // when its gray value is below 120 of 255: black, 0, counts and white, 255, does
                // not.
                const bool edge = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
                darkEdge += edge && qGray(px) < 120 ? 1 : 0;
            }
        EXPECT_EQ(seeThrough, 0);
        EXPECT_EQ(darkEdge, 0);

        w->activateWindow();
        QTest::keyClick(w, Qt::Key_Escape);
        // Escape may delete the sheet or just hide it, and both count as ended. The delete that
        // follows covers the hidden case and does nothing on a null pointer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 2000));
        delete alive.data();
    }
    // The stub would otherwise outlast this test, so it is taken away once both cases have run.
    Compositor::setStubbed(std::nullopt);
}
