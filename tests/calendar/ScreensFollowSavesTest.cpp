// The day, week and month screens show every saved change of tasks at once,
// whoever saved (the calendar sync saves without the screens' own
// notifications), reloading once per turn of the event loop.

#include "CalendarFixture.h"

#include "calendar/CalendarItemTask.h"
#include "calendar/CalendarItemsView.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/EventCalendarView.h"
#include "calendar/MonthCalendarViewController.h"
#include "calendar/WeekCalendarViewController.h"
#include "platform/NotificationCenter.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/SaveFollower.h"

#include <QApplication>
#include <functional>
#include <memory>

namespace screens_follow_saves_test
{
namespace
{
QDateTime d26(int mo, int d, int h = 0)
{
    return QDateTime(QDate(2026, mo, d), QTime(h, 0));
}

class ScreensFollowSaves : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        QMFont::registerFonts();
        Clock::setFixed(d26(3, 11, 8));
    }
    void save() { ASSERT_TRUE(store()->save().ok()); }
    // The titles the screen's live grids show.
    static QStringList shown(const QWidget &screen)
    {
        QStringList titles;
        for (const CalendarItemsView *grid : screen.findChildren<CalendarItemsView *>())
            if (!grid->isRetired())
                for (const EventCalendarView *item : grid->items())
                    titles << item->event().title();
        titles.sort();
        return titles;
    }
    static int followed(const QWidget &screen)
    {
        const auto *follower = screen.findChild<SaveFollower *>();
        return follower ? follower->reloads() : -1;
    }
};

struct Screen {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
};
} // namespace

TEST_F(ScreensFollowSaves, ASaveElsewhereShowsOnceAfterTheTurnAndAHiddenScreenCatchesUpWhenShown)
{
    const Screen screens[] = {
        {"day", [] { return std::make_unique<DayCalendarViewController>(d26(3, 11)); }},
        {"week", [] { return std::make_unique<WeekCalendarViewController>(d26(3, 9), d26(3, 15, 23)); }},
        {"month", [] { return std::make_unique<MonthCalendarViewController>(d26(3, 1)); }},
    };
    for (const Screen &s : screens) {
        SCOPED_TRACE(s.name);
        for (EntityTask *t : store()->all<EntityTask>().toVector())
            store()->deleteRecord(t);
        EntityTask *call = task(QStringLiteral("Call"), Appointment, d26(3, 11, 10), d26(3, 11, 11));
        save();
        std::unique_ptr<QWidget> screen = s.make();
        screen->resize(800, 700);
        screen->show();
        QApplication::processEvents();
        ASSERT_EQ(shown(*screen), QStringList{"Call"});
        const int before = followed(*screen);

        // A pass's run of saves, with no notification of the screens' own.
        for (int i = 1; i <= 5; ++i) {
            call->setTitle(QStringLiteral("Call %1").arg(i));
            save();
        }
        EntityTask *made = task(QStringLiteral("Made"), Appointment, d26(3, 11, 14), d26(3, 11, 15));
        save();
        QApplication::processEvents();
        EXPECT_EQ(shown(*screen), (QStringList{"Call 5", "Made"}));
        EXPECT_EQ(followed(*screen), before + 1);

        // A save the screen reloads on by itself is not reloaded again.
        call->setTitle(QStringLiteral("Call 6"));
        save();
        NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"), QVariant::fromValue(call));
        QApplication::processEvents();
        EXPECT_EQ(shown(*screen), (QStringList{"Call 6", "Made"}));
        EXPECT_EQ(followed(*screen), before + 1);

        // Hidden, it waits; shown, it shows what was saved meanwhile.
        screen->hide();
        store()->deleteRecord(made);
        save();
        QApplication::processEvents();
        EXPECT_EQ(followed(*screen), before + 1);
        screen->show();
        QApplication::processEvents();
        EXPECT_EQ(shown(*screen), QStringList{"Call 6"});
        EXPECT_EQ(followed(*screen), before + 2);
    }
}

} // namespace screens_follow_saves_test
