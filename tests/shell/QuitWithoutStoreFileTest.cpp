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
        delegate.reset();
        ShellFixture::TearDown();
    }
    std::unique_ptr<AppDelegate> delegate;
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
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        AppWiring::installStoreHooks();
        delegate = std::make_unique<AppDelegate>();
        ASSERT_TRUE(delegate->launch());
        QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
        const qsizetype shown = alerts.shown().size();
        for (EntityTask *t : store()->all<EntityTask>())
            store()->deleteRecord(t);
        store()->create<EntityTask>()->setTitle(QStringLiteral("before"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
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
        EXPECT_EQ(quit.count(), c.quits ? 1 : 0);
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
