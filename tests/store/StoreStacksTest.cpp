#include "StoreFixture.h"

#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

struct SwitchCase {
    const char *name;
    QVariant value; // invalid: key absent
    bool sample;
};

class StoreSwitchTest : public StoreFixture, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(StoreSwitchTest, ValueSwitchDatabasePicksTheStack)
{
    const SwitchCase c = GetParam();
    if (c.value.isValid())
        UserDefaults::standard().setValue(QStringLiteral("valueSwitchDatabase"), c.value);
    ObjectStore *s = store();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->path(), c.sample ? StoreStacks::sampleStorePath() : StoreStacks::userStorePath());
    EXPECT_EQ(StoreStacks::sampleActive(), c.sample);
    // The other stack's file is not touched.
    EXPECT_FALSE(QFileInfo::exists(c.sample ? StoreStacks::userStorePath() : StoreStacks::sampleStorePath()));
    if (!c.value.isValid()) {
        EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("valueSwitchDatabase")).toString(),
                  QStringLiteral("0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, StoreSwitchTest,
                         ::testing::Values(SwitchCase{"absent", QVariant(), false},
                                           SwitchCase{"zero", 0, false}, SwitchCase{"one", 1, true},
                                           SwitchCase{"textOne", QStringLiteral("1"), true},
                                           SwitchCase{"two", 2, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreFixture, SwitchingBackReturnsTheSameUserStoreWithItsPendingChanges)
{
    ObjectStore *user = store();
    auto *task = user->create<EntityTask>();
    StoreStacks::switchTo(StoreStacks::Sample);
    ObjectStore *sample = store();
    EXPECT_NE(sample, user);
    EXPECT_TRUE(sample->all<EntityTask>().empty());
    StoreStacks::switchTo(StoreStacks::User);
    EXPECT_EQ(store(), user);
    EXPECT_TRUE(task->isInserted());
}

TEST_F(StoreFixture, ResetUserStoreReopensFromTheFile)
{
    auto *task = store()->create<EntityTask>();
    task->setTitle(QStringLiteral("saved"));
    ASSERT_TRUE(store()->save().ok());
    StoreStacks::resetUserStore();
    ASSERT_EQ(store()->all<EntityTask>().size(), 1u);
    EXPECT_EQ(store()->all<EntityTask>()[0]->title(), QStringLiteral("saved"));
}

TEST_F(StoreFixture, AppFolderAndSubFolders)
{
    EXPECT_TRUE(FileManager::appFolderURL().endsWith(QStringLiteral("/Quillmate")));
    EXPECT_TRUE(FileManager::createAppFolder());
    EXPECT_FALSE(FileManager::createAppFolder());
    EXPECT_TRUE(FileManager::createFolder(QStringLiteral("Vantorel Images")));
    EXPECT_FALSE(FileManager::createFolder(QStringLiteral("Vantorel Images")));
    EXPECT_FALSE(FileManager::createFolder(QStringLiteral("a/b"))); // no missing parents
}

TEST_F(StoreFixture, AStoreThatCannotBeOpenedIsReportedOnceAndNotRetried)
{
    QDir().mkpath(FileManager::appFolderURL());
    QFile f(StoreStacks::userStorePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();

    const StoreError err = StoreStacks::openActiveStore();
    EXPECT_EQ(err.code, StoreError::Corrupt);
    EXPECT_TRUE(err.failed());
    EXPECT_EQ(store(), nullptr);
    EXPECT_EQ(store(), nullptr);
    ASSERT_EQ(openFailures.size(), 1u);
    EXPECT_EQ(openFailures[0].code, StoreError::Corrupt);

    // The other stack is not affected.
    StoreStacks::switchTo(StoreStacks::Sample);
    EXPECT_TRUE(StoreStacks::openActiveStore().ok());
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(store()->path(), StoreStacks::sampleStorePath());
}

TEST_F(StoreFixture, TheSwitchHoldsTheActiveStoreAndPostsOnlyAChange)
{
    QObject observer;
    int posted = 0;
    NotificationCenter::defaultCenter().observe(QStringLiteral("ActiveStoreChanged"), &observer,
                                                [&](const Notification &) { ++posted; });
    ObjectStore *user = store();
    ASSERT_NE(user, nullptr);
    StoreStacks::switchTo(StoreStacks::User);
    EXPECT_EQ(posted, 0);
    StoreStacks::switchTo(StoreStacks::Sample);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("valueSwitchDatabase")), 1);
    EXPECT_TRUE(StoreStacks::sampleActive());
    EXPECT_EQ(store()->path(), StoreStacks::sampleStorePath());

    // Writing the default behind the switch's back does not move the store.
    UserDefaults::standard().setValue(QStringLiteral("valueSwitchDatabase"), 0);
    EXPECT_EQ(store()->path(), StoreStacks::sampleStorePath());

    StoreStacks::switchTo(StoreStacks::User);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(store(), user);
}

// The app ends with its store still held by the stacks (a static): the store
// closes during the exit, after the statics made later, and must not reach
// into one that is gone (it crashed at every quit). The ending process is a
// whole one of its own (a fork would carry no threads of the store along).
constexpr char kEndingChild[] = "QM_TEST_STORE_ENDING_CHILD";

TEST_F(StoreFixture, EndingChild)
{
    if (!qEnvironmentVariableIsSet(kEndingChild))
        GTEST_SKIP() << "run as another process by AProcessEndingWithAnOpenStoreEndsCleanly";
    ASSERT_NE(store(), nullptr);
    store()->create<EntityTask>()->setTitle(QStringLiteral("kept"));
    ASSERT_TRUE(store()->save().ok());
    store()->create<EntityTask>()->setTitle(QStringLiteral("pending"));
    std::fflush(nullptr);
    std::exit(0); // the statics end here, the stacks' store among them
}

TEST_F(StoreFixture, AProcessEndingWithAnOpenStoreEndsCleanly)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kEndingChild), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StoreFixture.EndingChild")});
    ASSERT_TRUE(child.waitForFinished(120000)) << child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

// A data folder that cannot be made is told as such, with the system's
// reason and a clean path, not as a lock that could not be taken.
TEST_F(StoreFixture, ADataFolderThatCannotBeMadeIsToldWithItsCause)
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QString blocker = QDir::tempPath() + QStringLiteral("/qm-data-blocker-%1").arg(::getpid());
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char *name;
        std::function<void()> environment;
        QString folder;
        const char *reason;
        bool needsOrdinaryUser;
    } cases[] = {
        {"a file where a folder should be",
         [&] { qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + "/data")); },
         blocker + QStringLiteral("/data/Quillmate"), "Not a directory", false},
        {"HOME unset",
         [] {
             qunsetenv("HOME");
             qunsetenv("XDG_DATA_HOME");
         },
         QStringLiteral("/.local/share/Quillmate"), "Permission denied", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOrdinaryUser && ::geteuid() == 0)
            continue; // an administrator may make any folder
        StoreStacks::closeAll();
        openFailures.clear();
        c.environment();
        EXPECT_EQ(FileManager::appFolderURL(), c.folder);
        EXPECT_EQ(store(), nullptr);
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", data);
        ASSERT_EQ(openFailures.size(), 1u);
        EXPECT_EQ(openFailures[0].code, StoreError::CannotOpen);
        EXPECT_EQ(openFailures[0].message,
                  QStringLiteral("The folder “%1” for Quillmate's data could not be made (%2).")
                      .arg(c.folder, QString::fromLatin1(c.reason)));
    }
    QFile::remove(blocker);
    StoreStacks::closeAll();
    EXPECT_NE(store(), nullptr);
}

// With a delay set (the app's launch), what a new store's first search and
// first list need is begun from the event loop, for each store still open
// then: a store closed meanwhile is not reached.
TEST_F(StoreFixture, ThePreparationOfAnOpenedStoreWaitsForTheEventLoopAndSkipsAClosedOne)
{
    std::vector<ObjectStore *> prepared;
    StoreHooks::storeOpened = [&](ObjectStore *s) { prepared.push_back(s); };
    StoreStacks::setPrepareDelay(0);
    const struct AtOnceAgain {
        ~AtOnceAgain() { StoreStacks::setPrepareDelay(-1); }
    } atOnceAgain;

    ObjectStore *closed = store();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(prepared.empty()) << "begun before the event loop ran";
    StoreStacks::resetUserStore();
    ObjectStore *open = store();
    ASSERT_TRUE(open);
    // Both waits end in the same turn of the loop, the closed store's first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prepared.empty(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(prepared, std::vector<ObjectStore *>{open});

    // Without a delay: at once, as tests and tools open stores.
    StoreStacks::setPrepareDelay(-1);
    prepared.clear();
    restart();
    ObjectStore *again = store();
    EXPECT_EQ(prepared, std::vector<ObjectStore *>{again});
}
