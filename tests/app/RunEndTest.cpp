// The end of a run never waits on the system bus: with a bus that accepts
// the connection and never answers, the wake listener's connect stays under
// way, and a quit still ends within a few seconds, its store closed (its log
// copied in and gone, its lock let go), its settings written.
#include "app/RunEnd.h"
#include "platform/UserDefaults.h"
#include "platform/WallClockWatch.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// A listening socket that takes every connection and never writes a byte.
class SilentBus
{
public:
    explicit SilentBus(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(addr.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof addr.sun_path - 1));
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
               ::listen(m_fd, 8) == 0;
    }
    ~SilentBus()
    {
        for (int c : m_accepted)
            ::close(c);
        ::close(m_fd);
    }
    bool ok() const { return m_ok; }
    // Takes the connections waiting (kept open, never answered).
    void acceptWaiting()
    {
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1)
            if (const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); c >= 0)
                m_accepted.push_back(c);
            else
                break;
    }
    int accepted() const { return int(m_accepted.size()); }

private:
    int m_fd = -1;
    bool m_ok = false;
    std::vector<int> m_accepted;
};
} // namespace

TEST(RunEnd, AQuitWithASystemBusThatNeverAnswersEndsAndClosesTheStore)
{
    StoreStacks::closeAll(); // the child's store alone
    const QString runtime = QDir::tempPath() + QStringLiteral("/qm-silent-bus-%1").arg(::getpid());
    QDir().mkpath(runtime);
    const QString socket = runtime + QStringLiteral("/system_bus_socket");
    SilentBus bus(socket);
    ASSERT_TRUE(bus.ok());

    const QByteArray data = qgetenv("XDG_DATA_HOME"), config = qgetenv("XDG_CONFIG_HOME");
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + QFile::encodeName(socket)).constData(), 1);
        ::setenv("QM_RUN_END_DATA", data.constData(), 1);
        ::setenv("QM_RUN_END_CONFIG", config.constData(), 1);
        ::execl("/proc/self/exe", "test_app", "--gtest_filter=RunEndChild.DISABLED_QuitsWhileTheBusWaits",
                "--gtest_also_run_disabled_tests", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Generous for a slow, busy machine; a quit that waits on the bus never ends.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1200 && !ended; ++i) {
        bus.acceptWaiting();
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            QTest::qWait(50);
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    bus.acceptWaiting();
    QDir(runtime).removeRecursively();
    ASSERT_TRUE(ended) << "the quit waited on the bus";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(bus.accepted(), 1) << "the bus was never asked: the test shows nothing";

    // Closed: its log copied into the file and removed, the store opens here.
    const QString path = StoreStacks::userStorePath();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    StoreStacks::closeAll();
    ObjectStore *store = StoreStacks::managedObjectContext();
    ASSERT_NE(store, nullptr);
    QStringList titles;
    for (EntityTask *t : store->all<EntityTask>())
        titles << t->title();
    EXPECT_TRUE(titles.contains(QStringLiteral("saved before the quit")));
    StoreStacks::closeAll();
    UserDefaults::standard().reload();
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("RunEndTest")), QStringLiteral("written"));
}

// The child's side: a run whose wake listener waits on the silent bus.
TEST(RunEndChild, DISABLED_QuitsWhileTheBusWaits)
{
    if (qEnvironmentVariableIsEmpty("QM_RUN_END_DATA"))
        GTEST_SKIP() << "only as the child of another test";
    ::setenv("XDG_DATA_HOME", qgetenv("QM_RUN_END_DATA").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", qgetenv("QM_RUN_END_CONFIG").constData(), 1);
    UserDefaults::standard().reload();
    StoreStacks::closeAll();
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        _exit(2);
    store->create<EntityTask>()->setTitle(QStringLiteral("saved before the quit"));
    if (DBWorker::saveContext().failed())
        _exit(3);
    UserDefaults::standard().setValue(QStringLiteral("RunEndTest"), QStringLiteral("written"));
    WallClockWatch watch;
    watch.listenForResume();
    // The connect under way on its thread.
    QTest::qWait(300);
    RunEnd::finish(0);
    _exit(0);
}
