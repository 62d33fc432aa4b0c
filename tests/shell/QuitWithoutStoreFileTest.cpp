#include "ShellFixture.h"

#include "app/AppWiring.h"
#include "shell/app/AppDelegate.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QFileInfo>
#include <QSignalSpy>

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

// The store file removed while the app runs and "Not Now" answered: every
// record is only in memory, so a quit, even with nothing unsaved, asks
// again, "Write a New Store File" first. Written, the quit goes on and the
// next launch finds every record; "Cancel" keeps the app running; "Quit
// anyway" ends it, the records gone as the question said.
TEST_F(QuitWithoutStoreFileTest, AQuitAsksToWriteANewStoreFileWhileItsFileIsGone)
{
    const struct {
        const char *name;
        bool editAfter; // a task made after the file went (its saves fail)
        const char *answer;
        bool quits;
        QStringList relaunched; // the tasks the next launch finds
    } cases[] = {
        {"nothing unsaved, written", false, "Write a New Store File", true, {"before"}},
        {"an edit after, written", true, "Write a New Store File", true, {"after", "before"}},
        {"cancelled", false, "Cancel", false, {"before"}},
        {"quit anyway", true, "Quit anyway", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(launchWithASavedTask());
        const qsizetype shown = alerts.shown().size();
        const QString path = store()->path();
        ASSERT_TRUE(QFile::remove(path));

        // Told once, "Not Now"; later saves and activations say nothing more.
        alerts.answer(QStringLiteral("Not Now"));
        if (c.editAfter)
            store()->create<EntityTask>()->setTitle(QStringLiteral("after"));
        for (int i = 0; i < 2; ++i) {
            delegate->applicationDidBecomeActive();
            DBWorker::saveContextAndGoOn();
        }
        ASSERT_EQ(alerts.shown().size(), shown + 1);
        EXPECT_EQ(alerts.shown()[shown].title, QStringLiteral("The store file was removed or replaced"));
        EXPECT_EQ(store()->hasChanges(), c.editAfter);

        alerts.answer(QString::fromUtf8(c.answer));
        EXPECT_EQ(delegate->requestQuit(), c.quits);
        EXPECT_EQ(quit->count(), c.quits ? 1 : 0);
        ASSERT_EQ(alerts.shown().size(), shown + 2);
        const AlertRequest &asked = alerts.shown()[shown + 1];
        EXPECT_EQ(asked.title, QStringLiteral("Write a new store file before quitting?"));
        EXPECT_EQ(asked.buttons, (QStringList{"Write a New Store File", "Quit anyway", "Cancel"}));
        EXPECT_TRUE(asked.message.contains(QStringLiteral("loses every record")))
            << asked.message.toStdString();
        const bool written = QString::fromUtf8(c.answer) == QLatin1String("Write a New Store File");
        EXPECT_EQ(QFileInfo::exists(path), written);
        if (!c.quits) {
            EXPECT_TRUE(store()->isDetached());
            EXPECT_EQ(taskTitles(store()), c.relaunched);
        }
        delegate.reset();
        StoreStacks::closeAll();
        if (!written)
            continue;
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(taskTitles(store()), c.relaunched);
    }
}

// The store file damaged in place while the app runs (cut to 0 bytes,
// overwritten with junk, another program's SQLite file written over it)
// counts as replaced: the next save tells it once ("Not Now" answered), and
// the quit asks to write a new store file; written, the next launch finds
// every record, and the damaged file lies aside, unchanged.
TEST_F(QuitWithoutStoreFileTest, AStoreFileDamagedInPlaceIsWrittenAnewAtQuit)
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

        // A new task, saved: told once, "Not Now".
        alerts.answer(QStringLiteral("Not Now"));
        store()->create<EntityTask>()->setTitle(QStringLiteral("after"));
        DBWorker::saveContextAndGoOn();
        delegate->applicationDidBecomeActive();
        ASSERT_EQ(alerts.shown().size(), shown + 1);
        EXPECT_EQ(alerts.shown()[shown].title, QStringLiteral("The store file was removed or replaced"));
        EXPECT_TRUE(alerts.shown()[shown].message.contains(QStringLiteral("can no longer be read")))
            << alerts.shown()[shown].message.toStdString();

        // The quit asks; the new file is written and the quit goes on.
        alerts.answer(QStringLiteral("Write a New Store File"));
        alerts.answer(QStringLiteral("OK"));
        EXPECT_TRUE(delegate->requestQuit());
        EXPECT_EQ(quit->count(), 1);
        ASSERT_EQ(alerts.shown().size(), shown + 3);
        EXPECT_EQ(alerts.shown()[shown + 1].title, QStringLiteral("Write a new store file before quitting?"));
        EXPECT_EQ(alerts.shown()[shown + 2].title, QStringLiteral("A new store file was written"));
        const QString told = alerts.shown()[shown + 2].message;
        EXPECT_TRUE(told.startsWith(QStringLiteral("The damaged file was moved, unchanged, to “%1.damaged-")
                                        .arg(QDir::toNativeSeparators(path))))
            << told.toStdString();
        const QString aside = told.section(QStringLiteral("“"), 1).section(QStringLiteral("”"), 0, 0);
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);

        delegate.reset();
        StoreStacks::closeAll();
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(taskTitles(store()), (QStringList{QStringLiteral("after"), QStringLiteral("before")}));
    }
}
