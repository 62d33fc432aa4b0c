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
