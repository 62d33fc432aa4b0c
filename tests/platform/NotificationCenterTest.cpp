/*
 * Checks a notification centre shared by the whole process: a handler observes a name and runs
 * inside post(), until its owner QObject dies or its token is removed. Because each test works on
 * the same defaultCenter(), each uses names of its own and leaves no observer behind, as the
 * handlers hold references to locals of the test.
 */
#include "platform/NotificationCenter.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

TEST(NotificationCenter, DeliversInPostOrderThenRegistrationOrder)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject owner;
    QStringList log;
    center.observe(QStringLiteral("A"), &owner, [&](const Notification &n) { log << "1" + n.name; });
    center.observe(QStringLiteral("B"), &owner, [&](const Notification &n) { log << "2" + n.name; });
    center.observe(QStringLiteral("A"), &owner, [&](const Notification &n) {
        // Logged before the nested post, so 3A stands ahead of the 2B which that post adds; the
        // last 2B comes from the separate post of B.
        log << "3" + n.name;
        // A post from inside a handler is delivered at once (synchronous).
        if (n.object.toInt() == 1)
            center.post(QStringLiteral("B"));
    });
    center.post(QStringLiteral("A"), 1);
    center.post(QStringLiteral("B"));
    EXPECT_EQ(log, (QStringList{"1A", "3A", "2B", "2B"}));
}

TEST(NotificationCenter, NothingArrivesAfterTheOwnerIsGone)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    center.observe(QStringLiteral("Gone"), owner.get(), [&](const Notification &) { ++calls; });
    center.post(QStringLiteral("Gone"));
    owner.reset();
    center.post(QStringLiteral("Gone"));
    EXPECT_EQ(calls, 1);
    // Zero shows that the entry itself went with its owner, not merely that its call was skipped.
    EXPECT_EQ(center.observerCount(QStringLiteral("Gone")), 0);
}

TEST(NotificationCenter, AnOwnerDeletedByAnEarlierHandlerGetsNothing)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    auto victim = std::make_unique<QObject>();
    QObject killer;
    int victimCalls = 0;
    // Registered first, so it runs first and destroys the second observer's owner while the same
    // post is still under way.
    center.observe(QStringLiteral("Kill"), &killer, [&](const Notification &) { victim.reset(); });
    center.observe(QStringLiteral("Kill"), victim.get(), [&](const Notification &) { ++victimCalls; });
    center.post(QStringLiteral("Kill"));
    EXPECT_EQ(victimCalls, 0);
}

TEST(NotificationCenter, CarriesObjectsAndRemovesByToken)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject owner;
    QObject payload;
    QObject *seen = nullptr;
    const int token = center.observe(QStringLiteral("Obj"), &owner,
                                     [&](const Notification &n) { seen = n.objectAs<QObject>(); });
    center.post(QStringLiteral("Obj"), QVariant::fromValue(&payload));
    EXPECT_EQ(seen, &payload);
    // Cleared so that a delivery after the removal would show.
    seen = nullptr;
    center.removeObserver(token);
    center.post(QStringLiteral("Obj"), QVariant::fromValue(&payload));
    EXPECT_EQ(seen, nullptr);
}

TEST(NotificationCenter, OwnerlessObserversSurviveRemovalOfOthers)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    int calls = 0;
    // With no owner, only the token ends this observer, so it must be removed before calls goes
    // out of scope.
    const int token = center.observe(QStringLiteral("Free"), nullptr, [&](const Notification &) { ++calls; });
    {
        QObject other;
        center.observe(QStringLiteral("Free"), &other, [](const Notification &) {});
    }
    center.post(QStringLiteral("Free"));
    EXPECT_EQ(calls, 1);
    center.removeObserver(token);
}
