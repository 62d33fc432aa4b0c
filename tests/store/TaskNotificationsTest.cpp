/*
 * Checks which notifications a task builds from its two alert times, and that taking one task's
 * notifications back leaves another task's scheduled. The fixture fixes the clock at kNow, so an
 * alert counts as past or future by the second, and resets the default notification center around
 * each test because it is reached through a static accessor. Tests save a task first, then either
 * inspect the list it builds or hand that list to the center.
 */
#include "StoreFixture.h"

#include "platform/Clock.h"
#include "platform/UserNotificationCenter.h"
#include "store/EntityTask.h"

namespace
{
const QDateTime kNow(QDate(2026, 5, 6), QTime(10, 0));

struct AlertCase {
    const char *name;
    // A default QDateTime is invalid and stands for an alert that was not set.
    QDateTime alert;
    QDateTime secondAlert;
    // Delivery dates in the order the task must return them, the first alert ahead of the second.
    std::vector<QDateTime> expected;
};
} // namespace

class TaskNotificationsTest : public StoreFixture, public ::testing::WithParamInterface<AlertCase>
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        Clock::setFixed(kNow);
        UserNotificationCenter::defaultUserNotificationCenter().reset();
    }
    void TearDown() override
    {
        UserNotificationCenter::defaultUserNotificationCenter().reset();
        Clock::reset();
        StoreFixture::TearDown();
    }
    EntityTask *savedTask(const QString &title, const QDateTime &alert, const QDateTime &second)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setAlert(alert);
        t->setSecondAlert(second);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_TRUE(store()->save().ok());
        return t;
    }
    void schedule(const EntityTask *t)
    {
        for (const UserNotification &n : t->newLocalNotification())
            UserNotificationCenter::defaultUserNotificationCenter().scheduleNotification(n);
    }
};

TEST_P(TaskNotificationsTest, OneNotificationPerAlertNotInThePast)
{
    const AlertCase &c = GetParam();
    EntityTask *t = savedTask("Call Anna", c.alert, c.secondAlert);
    const auto list = t->newLocalNotification();
    // Fatal, since the loop below indexes expected by the positions of list.
    ASSERT_EQ(list.size(), c.expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].deliveryDate, c.expected[i]);
        EXPECT_EQ(list[i].title, "Quillmate");
        EXPECT_EQ(list[i].subtitle, "Call Anna");
        EXPECT_EQ(list[i].deliveryTimeZone, QTimeZone::systemTimeZone());
        EXPECT_TRUE(list[i].hasActionButton);
        EXPECT_EQ(list[i].userInfo.size(), 1);
        EXPECT_EQ(list[i].userInfo.value("TASK_ID_KEY").toString(), t->identifier());
    }
}

// The boundary lies at now itself: an alert at 10:00:00 is still delivered, while one at 09:59:59
// is dropped. A past first alert does not hold back a future second one.
INSTANTIATE_TEST_SUITE_P(
    Alerts, TaskNotificationsTest,
    ::testing::Values(
        AlertCase{"None", {}, {}, {}}, AlertCase{"BothPast", kNow.addSecs(-60), kNow.addSecs(-1), {}},
        AlertCase{"FirstPastSecondFuture", kNow.addSecs(-60), kNow.addSecs(600), {kNow.addSecs(600)}},
        AlertCase{"AlertEqualToNow", kNow, {}, {kNow}},
        AlertCase{"BothFuture", kNow.addSecs(60), kNow.addSecs(120), {kNow.addSecs(60), kNow.addSecs(120)}},
        AlertCase{"OnlySecond", {}, kNow.addSecs(60), {kNow.addSecs(60)}}),
    [](const auto &info) { return std::string(info.param.name); });

// Runs as a plain TEST_F, so GetParam has no value here and must not be called.
TEST_F(TaskNotificationsTest, RemovalLeavesTheNotificationsOfOtherTasks)
{
    EntityTask *a = savedTask("A", kNow.addSecs(60), kNow.addSecs(120));
    EntityTask *b = savedTask("B", kNow.addSecs(60), {});
    schedule(a);
    schedule(b);
    auto &center = UserNotificationCenter::defaultUserNotificationCenter();
    ASSERT_EQ(center.scheduledNotifications().size(), 3);
    a->removeNotifications();
    ASSERT_EQ(center.scheduledNotifications().size(), 1);
    EXPECT_EQ(center.scheduledNotifications()[0].subtitle, "B");
    // Removing again when the task has nothing scheduled must not touch B's notification.
    a->removeNotifications();
    EXPECT_EQ(center.scheduledNotifications().size(), 1);
}
