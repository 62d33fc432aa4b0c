/*
 * Tests the presenter of desktop notifications against a fake service on a private D-Bus daemon.
 * The fixture starts the daemon and opens two connections to it from this process: one owns the
 * service name, the other is handed to the presenter. Notifications travel to the fake, which
 * records them, and clicks travel back as ActionInvoked signals. All of this is asynchronous, so
 * the tests wait for results instead of reading them at once. The last test needs no daemon and
 * uses a connection that can't be made.
 */
#include "platform/FreedesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// A notification service of our own on a private bus: records each Notify
// and answers with consecutive ids.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    std::vector<Call> calls;
    // What GetCapabilities answers. A test that wants another service changes this before it
    // creates the presenter.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup"),
                             QStringLiteral("actions")};

public slots:
    // Qt derives the D-Bus signature from these parameter types, so the unnamed ones must stay
    // even though they aren't recorded; without them the slot would no longer match the call.
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        calls.push_back({appName, summary, body, actions, hints});
        // The size is taken after the push, so the first notification gets id 41 and the second
        // 42; the tests click by these numbers.
        return uint(calls.size() + 40);
    }
    QStringList GetCapabilities() { return capabilities; }
};

class FreedesktopNotificationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // TearDown runs after a skip too, so it has to cope with null connections and a daemon
        // that was never started.
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        // The daemon prints its address on standard output, where SetUp reads it, and without
        // forking it stays the child process that TearDown can kill.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 5000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        // Qt keeps connections by name, so the two need different names to be separate peers on
        // the bus.
        server = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("fake-server")));
        ASSERT_TRUE(server->isConnected());
        ASSERT_TRUE(server->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server->registerService(QStringLiteral("org.freedesktop.Notifications")));
        client =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("app")));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override
    {
        // Our handles go first, as a connection closes only when its last reference is gone, and
        // the daemon is stopped after both.
        client.reset();
        server.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-server"));
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished();
        }
    }
    // Plays the service's part when a user clicks: the signal goes out on the connection that owns
    // the service name.
    void invoke(uint id, const QString &action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        server->send(signal);
    }

    QProcess bus;
    QString address;
    FakeNotificationServer fake;
    std::unique_ptr<QDBusConnection> server;
    std::unique_ptr<QDBusConnection> client;
};
} // namespace

TEST_F(FreedesktopNotificationsTest, ShowsThroughTheServiceAndReportsTheClick)
{
    FreedesktopNotifications presenter(*client);
    UserNotification n;
    n.identifier = QStringLiteral("local-1");
    n.title = QStringLiteral("Quillmate");
    n.subtitle = QStringLiteral("Call <b>Anna</b> & Ben");
    std::vector<QString> clicked;
    presenter.present(n, [&](const QString &id) { clicked.push_back(id); });
    UserNotification second = n;
    second.identifier = QStringLiteral("local-2");
    second.hasActionButton = false;
    presenter.present(second, [&](const QString &id) { clicked.push_back(id); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.calls.size() == 2; }, 5000));
    EXPECT_EQ(fake.calls[0].appName, "Quillmate");
    EXPECT_EQ(fake.calls[0].summary, "Quillmate");
    EXPECT_EQ(fake.calls[0].body, "Call &lt;b&gt;Anna&lt;/b&gt; &amp; Ben") << "a title is never markup";
    ASSERT_EQ(fake.calls[0].actions.size(), 2);
    EXPECT_EQ(fake.calls[0].actions[0], "default");
    EXPECT_TRUE(fake.calls[1].actions.isEmpty());

    // The presenter learns the ids from the replies of Notify: click until
    // the first click arrives.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            invoke(41, QStringLiteral("default"));
            QTest::qWait(50);
            return !clicked.empty();
        },
        5000));
    // The loop above may have sent several clicks before one was noticed. This pause lets the late
    // ones land, so that the count taken next is steady.
    QTest::qWait(100);
    const size_t before = clicked.size();
    // The first two must be ignored, one for its action and one for an id that was never handed
    // out. The valid click is sent last, so once it arrives the others have already been
    // delivered.
    invoke(41, QStringLiteral("other-action"));
    invoke(99, QStringLiteral("default"));
    invoke(41, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.size() > before; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(clicked.size(), before + 1) << "only the default action of a shown notification clicks";
    for (const QString &id : clicked)
        EXPECT_EQ(id, "local-1");
}

TEST_F(FreedesktopNotificationsTest, PlainTextBodyWhereTheServiceShowsNoMarkup)
{
    // Without body-markup the text must go out as it is; escaped, it would read "A &amp; B".
    fake.capabilities = {QStringLiteral("body")};
    FreedesktopNotifications presenter(*client);
    UserNotification n;
    n.subtitle = QStringLiteral("A & B");
    presenter.present(n, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.calls.size() == 1; }, 5000));
    EXPECT_EQ(fake.calls[0].body, "A & B");
}

TEST(FreedesktopNotificationsWithoutBus, ShowsNothingAndDoesNotFail)
{
    // No socket exists at this path, so the connection is never established. The test passes by
    // getting through present() without a crash.
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    FreedesktopNotifications presenter(none);
    presenter.present(UserNotification(), {});
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

#include "FreedesktopNotificationsTest.moc"
