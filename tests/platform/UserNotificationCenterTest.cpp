/*
 * Runs a notification center against a wall clock that the tests set by hand and a presenter that
 * records instead of showing. Notifications go in through scheduleNotification(), wait on the
 * schedule, and reach the recorder either when a test calls deliverDueNotifications() or when the
 * event loop runs the center's own timers. The fixed clock decides what is due, while those timers
 * still need real time, so the tests that wait for them spin the event loop. Later tests cover
 * what happens when the clock jumps or is set back, and a second fixture adds the memory of
 * delivered reminders kept in UserDefaults.
 */
#include "platform/UserNotificationCenter.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Keeps a copy of each presented notification with its activation callback, so a test can play the
// click later. The center owns the presenter through a unique_ptr, so the records live in a vector
// outside it, which must outlive the center.
struct Recorder : UserNotificationPresenter {
    struct Shown {
        UserNotification notification;
        std::function<void(const QString &)> activated;
    };
    std::vector<Shown> *shown;
    explicit Recorder(std::vector<Shown> *out) : shown(out) {}
    void present(const UserNotification &n, std::function<void(const QString &)> activated) override
    {
        shown->push_back({n, std::move(activated)});
    }
};

// Leaves the identifier unset: scheduleNotification() returns a copy that carries one, and tests
// that need it later must keep that returned copy.
UserNotification note(const QString &subtitle, const QDateTime &when)
{
    UserNotification n;
    n.title = QStringLiteral("Quillmate");
    n.subtitle = subtitle;
    n.deliveryDate = when;
    return n;
}
} // namespace

class UserNotificationCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is fixed before the center gets any work, so "now" in a test and "now" in the
        // center are the same instant. The fixed time is global, which is why TearDown() has to
        // reset it.
        Clock::setFixed(now);
        center.setPresenter(std::make_unique<Recorder>(&shown));
    }
    void TearDown() override { Clock::reset(); }

    const QDateTime now{QDate(2026, 5, 6), QTime(10, 0)};
    // Declared before center and so destroyed after it: the Recorder inside the center holds a
    // plain pointer to this vector.
    std::vector<Recorder::Shown> shown;
    UserNotificationCenter center;
};

TEST_F(UserNotificationCenterTest, ShowsEachNotificationWhenItsTimeComesAndThenCountsItDelivered)
{
    const UserNotification early = center.scheduleNotification(note("early", now.addSecs(60)));
    const UserNotification late = center.scheduleNotification(note("late", now.addSecs(3600)));
    EXPECT_NE(early.identifier, late.identifier);
    ASSERT_EQ(center.scheduledNotifications().size(), 2);

    center.deliverDueNotifications();
    EXPECT_TRUE(shown.empty());

    // Exactly the delivery time of "early", not a second past it: a notification is due once the
    // clock equals its date.
    Clock::setFixed(now.addSecs(60));
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].notification.subtitle, "early");
    ASSERT_EQ(center.scheduledNotifications().size(), 1);
    EXPECT_EQ(center.scheduledNotifications()[0].identifier, late.identifier);
    ASSERT_EQ(center.deliveredNotifications().size(), 1);
    EXPECT_EQ(center.deliveredNotifications()[0].identifier, early.identifier);
}

TEST_F(UserNotificationCenterTest, TheTimerDeliversWithoutBeingAsked)
{
    center.scheduleNotification(note("now", now));
    // qWaitFor() runs the event loop, without which no timer fires. The clock stays fixed at now
    // meanwhile, so the date must already be due when it is scheduled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 2000));
    EXPECT_TRUE(center.scheduledNotifications().isEmpty());
}

TEST_F(UserNotificationCenterTest, AClickReachesTheHandlerWithTheNotification)
{
    UserNotification n = note("click me", now);
    n.userInfo.insert(QStringLiteral("TASK_ID_KEY"), QStringLiteral("quillmate://x/EntityTask/p1"));
    center.scheduleNotification(n);
    std::vector<UserNotification> clicked;
    // The handler holds a reference to the local vector, while the center lives on in the fixture,
    // so no click may be played after this test body ends.
    center.setActivationHandler([&](const UserNotification &c) { clicked.push_back(c); });
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 1u);
    // Plays the click the way a presenter reports it, by handing back the identifier. The center
    // has to find the whole notification from that, userInfo included.
    shown[0].activated(shown[0].notification.identifier);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].userInfo.value("TASK_ID_KEY").toString(), "quillmate://x/EntityTask/p1");
    // An identifier the center does not know must not reach the handler, so the count stays at 1.
    center.activate(QStringLiteral("no such notification"));
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(UserNotificationCenterTest, RemovingOneLeavesTheOthers)
{
    const UserNotification a = center.scheduleNotification(note("a", now.addSecs(60)));
    center.scheduleNotification(note("b", now.addSecs(60)));
    center.removeScheduledNotification(a);
    ASSERT_EQ(center.scheduledNotifications().size(), 1);
    EXPECT_EQ(center.scheduledNotifications()[0].subtitle, "b");
    Clock::setFixed(now.addSecs(60));
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].notification.subtitle, "b");
}

TEST_F(UserNotificationCenterTest, RemovingByAUserInfoValueTakesEveryMatchAndOnlyThose)
{
    // Schedules a notification tied to a task, secs after now. Two of the four below share a task,
    // one has another, and "no task" lacks the key altogether.
    const auto forTask = [&](const char *subtitle, const QString &id, int secs) {
        UserNotification n = note(QString::fromLatin1(subtitle), now.addSecs(secs));
        n.userInfo.insert(QStringLiteral("TASK_ID_KEY"), id);
        return center.scheduleNotification(n);
    };
    const QString one = QStringLiteral("quillmate://s/EntityTask/p1");
    const QString two = QStringLiteral("quillmate://s/EntityTask/p2");
    forTask("one first", one, 60);
    forTask("two", two, 90);
    forTask("one second", one, 120);
    center.scheduleNotification(note("no task", now.addSecs(30)));

    struct Case {
        const char *key;
        QString value;
    };
    // Unknown keys and values, a prefix of an identifier: nothing goes.
    for (const Case &c : {Case{"OTHER_KEY", one}, Case{"TASK_ID_KEY", QStringLiteral("quillmate://s/EntityTask/p")},
                          Case{"TASK_ID_KEY", QString()}}) {
        // The null value matters because of "no task": looking up a missing key and converting it
        // to a string also gives a null string, so a bare comparison would remove it. All four
        // must remain each time.
        center.removeScheduledNotifications(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(center.scheduledCount(), 4) << c.key << " " << qPrintable(c.value);
    }

    center.removeScheduledNotifications(QStringLiteral("TASK_ID_KEY"), one);
    QStringList left;
    for (const UserNotification &n : center.scheduledNotifications())
        left << n.subtitle;
    // The list keeps the order of scheduling, not of dates: "two" is due at 90 seconds and still
    // stands before "no task" at 30.
    EXPECT_EQ(left, (QStringList{"two", "no task"}));
    // The same again finds nothing; a new one for the task is found.
    center.removeScheduledNotifications(QStringLiteral("TASK_ID_KEY"), one);
    EXPECT_EQ(center.scheduledCount(), 2);
    forTask("one again", one, 60);
    center.removeScheduledNotifications(QStringLiteral("TASK_ID_KEY"), one);
    EXPECT_EQ(center.scheduledCount(), 2);

    // 200 seconds lies past every date used here, the latest being 120, so a removed notification
    // that was still held somewhere would show up now.
    Clock::setFixed(now.addSecs(200));
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].notification.subtitle, "two");
    EXPECT_EQ(shown[1].notification.subtitle, "no task");
}

TEST_F(UserNotificationCenterTest, DueNotificationsShowInOrderOfSchedulingWhateverTheirDates)
{
    center.scheduleNotification(note("later date, first", now.addSecs(50)));
    center.scheduleNotification(note("earlier date, second", now.addSecs(10)));
    // An invalid date counts as due at once, but it gets no precedence: it is shown third, in its
    // place in the schedule.
    center.scheduleNotification(note("no date", QDateTime()));
    center.scheduleNotification(note("not yet", now.addSecs(500)));
    Clock::setFixed(now.addSecs(60));
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].notification.subtitle, "later date, first");
    EXPECT_EQ(shown[1].notification.subtitle, "earlier date, second");
    EXPECT_EQ(shown[2].notification.subtitle, "no date");
    ASSERT_EQ(center.scheduledCount(), 1);
    EXPECT_EQ(center.scheduledNotifications()[0].subtitle, "not yet");
}

TEST_F(UserNotificationCenterTest, AnEarlierNotificationScheduledAfterALaterOneIsStillDeliveredOnTime)
{
    // The timer was set for an hour away; the new one is due now.
    center.scheduleNotification(note("in an hour", now.addSecs(3600)));
    const UserNotification soon = center.scheduleNotification(note("soon", now.addSecs(1800)));
    // Removing the earliest notification leaves only the one an hour away, so the center has to
    // move its timer forward again for the next one to be shown within the two seconds allowed.
    center.removeScheduledNotification(soon);
    center.scheduleNotification(note("now", now));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 2000));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].notification.subtitle, "now");
    ASSERT_EQ(center.scheduledCount(), 1);
    EXPECT_EQ(center.scheduledNotifications()[0].subtitle, "in an hour");
}

TEST_F(UserNotificationCenterTest, RemovingAllEmptiesTheScheduleAndKeepsWhatWasDelivered)
{
    // One notification is delivered first, so that there is something in the delivered list for
    // the removal to leave alone.
    center.scheduleNotification(note("delivered", now));
    center.deliverDueNotifications();
    center.scheduleNotification(note("a", now.addSecs(60)));
    center.scheduleNotification(note("b", now.addSecs(120)));
    center.removeAllScheduledNotifications();
    EXPECT_EQ(center.scheduledCount(), 0);
    EXPECT_EQ(center.deliveredNotifications().size(), 1);
    // Ten minutes is past both removed dates (60 and 120 seconds), so the count of shown
    // notifications would grow if either had survived.
    Clock::setFixed(now.addSecs(600));
    center.deliverDueNotifications();
    EXPECT_EQ(shown.size(), 1u);
}

namespace
{
// The subtitle is the same every time, so two reminders from here differ only by their task and
// their time.
UserNotification reminderOf(const QString &task, const QDateTime &when)
{
    UserNotification n = note(QStringLiteral("Call Bank"), when);
    n.userInfo.insert(QStringLiteral("TASK_ID_KEY"), task);
    return n;
}
} // namespace

// The machine sleeps (the wall clock jumps ahead, the monotonic one stands
// still): the timer armed before the sleep would run out long after the
// reminder's time. The clock watch notices the jump on its own tick.
TEST_F(UserNotificationCenterTest, AReminderDueInsideAClockJumpIsDeliveredSoonAfterItOnce)
{
    for (const int tickMs : {WallClockWatch::DefaultTickMs, 100}) {
        SCOPED_TRACE(tickMs);
        shown.clear();
        // Both passes use the same texts and times, and a delivered notification is refused when
        // it is scheduled again. The second pass therefore works only because reset() forgets what
        // the first one delivered.
        center.reset();
        Clock::setFixed(now);
        center.setClockCheckMs(tickMs);
        center.scheduleNotification(note("in two minutes", now.addSecs(120)));
        center.scheduleNotification(note("in three hours", now.addSecs(3 * 3600)));
        EXPECT_TRUE(center.isWatchingClock());
        // The jump of 7200 seconds passes the reminder at 120 and stops short of the one at 10800,
        // so exactly one becomes due.
        Clock::setFixed(now.addSecs(2 * 3600));
        // The wait allows 60 real seconds, less than the 120 that a timer armed at scheduling
        // would need, so such a timer alone would come too late to pass this.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 60000));
        // More ticks, and a look from the app: nothing twice.
        QTest::qWait(tickMs + 500);
        center.deliverDueNotifications();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].notification.subtitle, "in two minutes");
        ASSERT_EQ(center.scheduledCount(), 1);
        EXPECT_EQ(center.scheduledNotifications()[0].subtitle, "in three hours");
    }
}

// Empties the schedule in three ways, by removing one, by delivering the last and by removing all.
// Each must stop the watch, and scheduling again must restart it.
TEST_F(UserNotificationCenterTest, TheClockIsWatchedOnlyWhileSomethingIsScheduled)
{
    EXPECT_FALSE(center.isWatchingClock());
    const UserNotification a = center.scheduleNotification(note("a", now.addSecs(60)));
    EXPECT_TRUE(center.isWatchingClock());
    center.removeScheduledNotification(a);
    EXPECT_FALSE(center.isWatchingClock());
    center.scheduleNotification(note("b", now));
    center.deliverDueNotifications();
    EXPECT_FALSE(center.isWatchingClock());
    center.scheduleNotification(note("c", now.addSecs(60)));
    center.removeAllScheduledNotifications();
    EXPECT_FALSE(center.isWatchingClock());
}

// A delivered reminder comes back on the schedule when the clock is set
// back, or when a reschedule runs at its very instant: it is not shown again.
TEST_F(UserNotificationCenterTest, ADeliveredReminderIsNotScheduledAgain)
{
    const QString task = QStringLiteral("quillmate://s/EntityTask/p1");
    // One reminder with a task and one without are delivered, because the two kinds are recognised
    // by different things in the cases below.
    center.scheduleNotification(reminderOf(task, now));
    center.scheduleNotification(note("no task", now));
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 2u);

    struct Case {
        const char *what;
        UserNotification notification;
        bool scheduled;
    };
    UserNotification renamed = reminderOf(task, now);
    renamed.subtitle = QStringLiteral("Call the bank");
    UserNotification noDate = note("no task", QDateTime());
    // With a task, the task and the time identify a reminder and the text does not: the renamed
    // one is refused, the one 60 seconds later is accepted. Without a task, the text and the time
    // do. A notification without a date is accepted although its text was delivered before.
    const Case cases[] = {
        {"the same task and time", reminderOf(task, now), false},
        {"the same, the task renamed", renamed, false},
        {"the same text and time, no task", note("no task", now), false},
        {"the same task, another time", reminderOf(task, now.addSecs(60)), true},
        {"another task, the same time", reminderOf(QStringLiteral("quillmate://s/EntityTask/p2"), now), true},
        {"another text, no task", note("other", now), true},
        {"no date", noDate, true},
    };
    for (const Case &c : cases) {
        // Clears what the previous case scheduled, so the count is 0 or 1 for this case alone. The
        // memory of delivered reminders has to survive this call, or the refusals would fail.
        center.removeAllScheduledNotifications();
        const UserNotification scheduled = center.scheduleNotification(c.notification);
        // A refusal shows in the returned copy, whose identifier is empty.
        EXPECT_EQ(!scheduled.identifier.isEmpty(), c.scheduled) << c.what;
        EXPECT_EQ(center.scheduledCount(), c.scheduled ? 1 : 0) << c.what;
    }

    // The clock set back an hour: the reminder lies ahead again.
    center.removeAllScheduledNotifications();
    Clock::setFixed(now.addSecs(-3600));
    center.scheduleNotification(reminderOf(task, now));
    EXPECT_EQ(center.scheduledCount(), 0);
    // A minute past the reminder's time, so it would be shown a third time if the center had taken
    // it back.
    Clock::setFixed(now.addSecs(60));
    center.deliverDueNotifications();
    EXPECT_EQ(shown.size(), 2u);
}

// Gives the center a key under which it stores delivered reminders. UserDefaults::standard() is
// shared by the whole process, so it is cleared on both sides of each test.
class DeliveredMemoryTest : public UserNotificationCenterTest
{
protected:
    void SetUp() override
    {
        // Has to come before the key is set, so that the center cannot pick up reminders stored by
        // an earlier test.
        UserDefaults::standard().clear();
        UserNotificationCenterTest::SetUp();
        center.setDeliveredMemoryKey(key);
    }
    void TearDown() override
    {
        UserDefaults::standard().clear();
        UserNotificationCenterTest::TearDown();
    }
    const QString key = QStringLiteral("DeliveredReminders");
    const QString task = QStringLiteral("quillmate://s/EntityTask/p1");
};

// Shown before a quit, not again after the next launch (a clock set back
// would put it ahead again).
TEST_F(DeliveredMemoryTest, WhatWasDeliveredIsRememberedAcrossARelaunch)
{
    center.scheduleNotification(reminderOf(task, now));
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 1u);
    UserDefaults::standard().reload(); // written out, not only held

    // Stands for the next process: it has delivered nothing itself, so a refusal can come only
    // from what was stored under the key.
    UserNotificationCenter relaunched;
    relaunched.setPresenter(std::make_unique<Recorder>(&shown));
    relaunched.setDeliveredMemoryKey(key);
    // Ten minutes before the reminder's time, so its date alone would give no reason to turn it
    // away.
    Clock::setFixed(now.addSecs(-600));
    EXPECT_TRUE(relaunched.scheduleNotification(reminderOf(task, now)).identifier.isEmpty());
    // The same task a day later is a different reminder and must still be accepted.
    EXPECT_FALSE(relaunched.scheduleNotification(reminderOf(task, now.addDays(1))).identifier.isEmpty());
    EXPECT_EQ(relaunched.scheduledCount(), 1);

    // reset() finds the memory as a new process does.
    center.reset();
    EXPECT_TRUE(center.scheduleNotification(reminderOf(task, now)).identifier.isEmpty());
    // A centre without a memory key keeps its memory to itself.
    UserNotificationCenter apart;
    EXPECT_FALSE(apart.scheduleNotification(reminderOf(task, now)).identifier.isEmpty());
}

// The memory keeps what a clock set back could bring again: reminders of
// the last week before the latest one delivered, at most a few hundred.
TEST_F(DeliveredMemoryTest, TheMemoryKeepsOnlyTheRecentReminders)
{
    // Eight days back, one day outside the week that is kept.
    const QDateTime weekAgo = now.addDays(-8);
    center.scheduleNotification(reminderOf(task, weekAgo));
    // Six days back is within the week, so this one can be dropped only for the limit on the
    // number kept.
    center.scheduleNotification(reminderOf(task, now.addDays(-6)));
    // One second apart, so all 600 count as different reminders though they share a task. They are
    // delivered from the newest to the oldest, which means trimming must go by date: dropping the
    // first delivered would lose the one at now, third of the 602.
    for (int i = 0; i < 600; ++i)
        center.scheduleNotification(reminderOf(task, now.addSecs(-i)));
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 602u);
    center.reset();
    const QVariantList kept = UserDefaults::standard().arrayForKey(key);
    // The test fixes only a range, so the number kept may vary between 400 and 500.
    EXPECT_LE(kept.size(), 500);
    EXPECT_GE(kept.size(), 400);
    // The latest ones are kept, the oldest gone.
    EXPECT_TRUE(center.scheduleNotification(reminderOf(task, now)).identifier.isEmpty());
    EXPECT_FALSE(center.scheduleNotification(reminderOf(task, weekAgo)).identifier.isEmpty());
    EXPECT_FALSE(center.scheduleNotification(reminderOf(task, now.addDays(-6))).identifier.isEmpty());
}
