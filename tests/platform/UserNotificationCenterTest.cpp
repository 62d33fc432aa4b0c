#include "platform/UserNotificationCenter.h"
#include "platform/Clock.h"

#include <QTest>
#include <gtest/gtest.h>

namespace
{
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
        Clock::setFixed(now);
        center.setPresenter(std::make_unique<Recorder>(&shown));
    }
    void TearDown() override { Clock::reset(); }

    const QDateTime now{QDate(2026, 5, 6), QTime(10, 0)};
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 2000));
    EXPECT_TRUE(center.scheduledNotifications().isEmpty());
}

TEST_F(UserNotificationCenterTest, AClickReachesTheHandlerWithTheNotification)
{
    UserNotification n = note("click me", now);
    n.userInfo.insert(QStringLiteral("TASK_ID_KEY"), QStringLiteral("quillmate://x/EntityTask/p1"));
    center.scheduleNotification(n);
    std::vector<UserNotification> clicked;
    center.setActivationHandler([&](const UserNotification &c) { clicked.push_back(c); });
    center.deliverDueNotifications();
    ASSERT_EQ(shown.size(), 1u);
    shown[0].activated(shown[0].notification.identifier);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].userInfo.value("TASK_ID_KEY").toString(), "quillmate://x/EntityTask/p1");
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
        center.removeScheduledNotifications(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(center.scheduledCount(), 4) << c.key << " " << qPrintable(c.value);
    }

    center.removeScheduledNotifications(QStringLiteral("TASK_ID_KEY"), one);
    QStringList left;
    for (const UserNotification &n : center.scheduledNotifications())
        left << n.subtitle;
    EXPECT_EQ(left, (QStringList{"two", "no task"}));
    // The same again finds nothing; a new one for the task is found.
    center.removeScheduledNotifications(QStringLiteral("TASK_ID_KEY"), one);
    EXPECT_EQ(center.scheduledCount(), 2);
    forTask("one again", one, 60);
    center.removeScheduledNotifications(QStringLiteral("TASK_ID_KEY"), one);
    EXPECT_EQ(center.scheduledCount(), 2);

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
    center.scheduleNotification(note("delivered", now));
    center.deliverDueNotifications();
    center.scheduleNotification(note("a", now.addSecs(60)));
    center.scheduleNotification(note("b", now.addSecs(120)));
    center.removeAllScheduledNotifications();
    EXPECT_EQ(center.scheduledCount(), 0);
    EXPECT_EQ(center.deliveredNotifications().size(), 1);
    Clock::setFixed(now.addSecs(600));
    center.deliverDueNotifications();
    EXPECT_EQ(shown.size(), 1u);
}
