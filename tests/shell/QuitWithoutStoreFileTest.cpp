#include "ShellFixture.h"

#include "app/AppWiring.h"
#include "shell/app/AppDelegate.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/StoreSchema.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace
{
QStringList taskTitles(ObjectStore *store)
{
    QStringList out;
    for (EntityTask *t : store->all<EntityTask>())
        out << t->title();
    out.sort();
    return out;
}
} // namespace

class QuitWithoutStoreFileTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        quit.reset();
        delegate.reset();
        ShellFixture::TearDown();
    }
    // A fresh launch on a store whose one task, "before", is saved.
    void launchWithASavedTask()
    {
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        AppWiring::installStoreHooks();
        quit.reset();
        delegate = std::make_unique<AppDelegate>();
        ASSERT_TRUE(delegate->launch());
        quit = std::make_unique<QSignalSpy>(delegate.get(), &AppDelegate::quitRequested);
        for (EntityTask *t : store()->all<EntityTask>())
            store()->deleteRecord(t);
        store()->create<EntityTask>()->setTitle(QStringLiteral("before"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<QSignalSpy> quit; // the delegate's quitRequested
};

// The store file removed while the app runs: the activation that finds it
// writes every record to a new store file at once and says so; the quit
// then asks nothing. Only where that cannot be done (another process holds
// the place) is it told with the offer, "Not Now" keeps everything, and the
// quit asks again: "Cancel" keeps the app running, "Quit anyway" ends it.
// The app keeps no other name for its removed file: the question says that
// quitting without a new file loses every record, and the next launch opens
// what is at the path (nothing: a new store), with nothing more said.
TEST_F(QuitWithoutStoreFileTest, AQuitAsksToWriteANewStoreFileOnlyWhenItCouldNotBeWritten)
{
    const struct {
        const char *name;
        bool held;          // another process holds the place
        const char *answer; // at the quit ("" when nothing is asked)
        bool quits;
        QStringList relaunched; // the tasks the next launch finds
    } cases[] = {
        {"written at once", false, "", true, {"after", "before"}},
        {"held, cancelled", true, "Cancel", false, {"after", "before"}},
        {"held, quit anyway", true, "Quit anyway", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(launchWithASavedTask());
        const qsizetype shown = alerts.shown().size();
        const QString path = store()->path();
        ASSERT_TRUE(QFile::remove(path));
        if (c.held) {
            ASSERT_TRUE(QFile::remove(path + QStringLiteral(".lock")));
            QFile lock(path + QStringLiteral(".lock"));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write("4242\nquillmate\nanother-host\n");
        }

        // Told once; later saves and activations try again in silence.
        alerts.answer(c.held ? QStringLiteral("Not Now") : QStringLiteral("OK"));
        store()->create<EntityTask>()->setTitle(QStringLiteral("after"));
        for (int i = 0; i < 2; ++i) {
            delegate->applicationDidBecomeActive();
            DBWorker::saveContextAndGoOn();
        }
        ASSERT_EQ(alerts.shown().size(), shown + 1);
        EXPECT_EQ(alerts.shown()[shown].title, c.held
                                                   ? QStringLiteral("The store file was removed or replaced")
                                                   : QStringLiteral("A new store file was written"));
        EXPECT_EQ(store()->hasChanges(), c.held);
        EXPECT_EQ(QFileInfo::exists(path), !c.held);

        if (*c.answer)
            alerts.answer(QString::fromUtf8(c.answer));
        EXPECT_EQ(delegate->requestQuit(), c.quits);
        EXPECT_EQ(quit->count(), c.quits ? 1 : 0);
        ASSERT_EQ(alerts.shown().size(), shown + (*c.answer ? 2 : 1));
        if (*c.answer) {
            const AlertRequest &asked = alerts.shown()[shown + 1];
            EXPECT_EQ(asked.title, QStringLiteral("Write a new store file before quitting?"));
            EXPECT_EQ(asked.buttons, (QStringList{"Write a New Store File", "Quit anyway", "Cancel"}));
            EXPECT_TRUE(asked.message.contains(QStringLiteral("loses every record")))
                << asked.message.toStdString();
        }
        if (!c.quits) {
            EXPECT_TRUE(store()->isDetached());
            EXPECT_EQ(taskTitles(store()), c.relaunched);
        }
        delegate.reset();
        StoreStacks::closeAll();
        QFile::remove(path + QStringLiteral(".lock"));
        if (!c.quits)
            continue; // (closed without the quit: nothing to say of a relaunch)
        // Nothing is put back, and nothing is told.
        const qsizetype before = alerts.shown().size();
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(taskTitles(store()), c.relaunched);
        EXPECT_EQ(alerts.shown().size(), before);
        EXPECT_TRUE(
            QDir(QFileInfo(path).absolutePath())
                .entryList({QStringLiteral("*.replaced-*"), QStringLiteral("*.running*")}, QDir::Files)
                .isEmpty());
    }
}

// The store file damaged in place while the app runs (cut to 0 bytes,
// overwritten with junk, another program's SQLite file written over it):
// the next save writes every record to a new store file at once and says
// so, the damaged file lies aside unchanged, and the quit asks nothing.
TEST_F(QuitWithoutStoreFileTest, AStoreFileDamagedInPlaceIsWrittenAnewAtOnce)
{
    const auto otherProgramsFile = [] {
        const QString scratch = FileManager::appFolderURL() + QStringLiteral("/songs.sqlite");
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(scratch).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE songs (title TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile f(scratch);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const struct {
        const char *name;
        std::function<QByteArray(qint64 size)> bytes; // written over the file in place
    } cases[] = {
        {"cut to 0 bytes", [](qint64) { return QByteArray(); }},
        {"overwritten with junk", [](qint64 size) { return QByteArray(int(size), 'j'); }},
        {"another program's file", [&](qint64) { return otherProgramsFile(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(launchWithASavedTask());
        const qsizetype shown = alerts.shown().size();
        const QString path = store()->path();
        const QByteArray damaged = c.bytes(QFileInfo(path).size());
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
            ASSERT_EQ(f.write(damaged), damaged.size());
        }

        alerts.answer(QStringLiteral("OK"));
        store()->create<EntityTask>()->setTitle(QStringLiteral("after"));
        DBWorker::saveContextAndGoOn();
        delegate->applicationDidBecomeActive();
        ASSERT_EQ(alerts.shown().size(), shown + 1);
        EXPECT_EQ(alerts.shown()[shown].title, QStringLiteral("A new store file was written"));
        const QString told = alerts.shown()[shown].message;
        EXPECT_TRUE(told.contains(QStringLiteral("could no longer be read"))) << told.toStdString();
        EXPECT_FALSE(store()->hasChanges());
        const QString aside = told.section(QStringLiteral("“"), 2).section(QStringLiteral("”"), 0, 0);
        EXPECT_TRUE(aside.startsWith(QDir::toNativeSeparators(path) + QStringLiteral(".damaged-")))
            << told.toStdString();
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);

        EXPECT_TRUE(delegate->requestQuit());
        EXPECT_EQ(quit->count(), 1);
        EXPECT_EQ(alerts.shown().size(), shown + 1);
        delegate.reset();
        StoreStacks::closeAll();
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(taskTitles(store()), (QStringList{QStringLiteral("after"), QStringLiteral("before")}));
    }
}

// A backup renamed over the store file while the app sits idle (no save, no
// activation): within moments everything the app holds goes to a new store
// file with no step of the user's, the backup kept beside it byte for byte,
// and the user is told.
TEST_F(QuitWithoutStoreFileTest, AFileRenamedOverTheStoreWhileIdleIsWrittenAnewWithinMoments)
{
    ASSERT_NO_FATAL_FAILURE(launchWithASavedTask());
    const qsizetype shown = alerts.shown().size();
    const QString path = store()->path();
    const QString backup = FileManager::appFolderURL() + QStringLiteral("/backup.sqlite");
    {
        ObjectStore other(StoreSchema::schema());
        ASSERT_TRUE(other.open(backup).ok());
        other.create<EntityTask>()->setTitle(QStringLiteral("in the backup"));
        ASSERT_TRUE(other.save().ok());
    }
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray theirs = f.readAll();
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()), 0);

    alerts.answer(QStringLiteral("OK"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.shown().size() > shown; }, 20000));
    ASSERT_EQ(alerts.shown().size(), shown + 1);
    EXPECT_EQ(alerts.shown()[shown].title, QStringLiteral("A new store file was written"));
    QStringList kept;
    QDirIterator it(QFileInfo(path).path(), {QFileInfo(path).fileName() + QStringLiteral(".replaced-*")},
                    QDir::Files);
    while (it.hasNext())
        kept << it.next();
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(kept[0]);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), theirs);

    delegate.reset();
    StoreStacks::closeAll();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(taskTitles(store()), QStringList{QStringLiteral("before")});
}
