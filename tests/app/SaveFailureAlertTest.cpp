// The app's wiring tells the user of a save that cannot be written: once per
// run of failures, with the cause and the system's reason; the changes stay
// pending and the first save that can write writes them.
#include "app/AppWiring.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "support/FailingVfs.h"
#include "support/ScriptedAlerts.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(SaveFailureAlert, OneAlertPerRunOfFailuresNamingTheCauseAndNothingLost)
{
    const struct {
        const char *name;
        FailingVfs::Failure failure;
        const char *cause, *reason;
    } cases[] = {
        {"disk full", FailingVfs::DiskFull, "The disk is full", "No space left on device"},
        {"read-only store file", FailingVfs::ReadOnly, "The store file cannot be written",
         "Read-only file system"},
    };
    AppWiring::installStoreHooks();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        FailingVfs vfs;
        ScriptedAlerts alerts;
        ObjectStore *store = StoreStacks::managedObjectContext();
        ASSERT_NE(store, nullptr);
        auto *task = store->create<EntityTask>();
        task->setTitle(QStringLiteral("first"));
        ASSERT_TRUE((DBWorker::saveContext()).ok());

        FailingVfs::setFailure(c.failure);
        task->setTitle(QStringLiteral("second"));
        alerts.answer(QStringLiteral("OK"));
        EXPECT_TRUE(DBWorker::saveContext().failed());
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Your changes could not be saved"));
        const QString message = alerts.shown()[0].message;
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.cause))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        // Failing again: no second alert, the changes still pending.
        task->setTitle(QStringLiteral("third"));
        EXPECT_TRUE(DBWorker::saveContext().failed());
        EXPECT_EQ(alerts.shown().size(), 1);
        EXPECT_TRUE(store->hasChanges());
        // The first save that can write writes them.
        FailingVfs::setFailure(FailingVfs::None);
        EXPECT_TRUE((DBWorker::saveContext()).ok());
        EXPECT_FALSE(store->hasChanges());
        // A new run of failures is told again.
        FailingVfs::setFailure(c.failure);
        task->setTitle(QStringLiteral("fourth"));
        alerts.answer(QStringLiteral("OK"));
        EXPECT_TRUE(DBWorker::saveContext().failed());
        EXPECT_EQ(alerts.shown().size(), 2);
        FailingVfs::setFailure(FailingVfs::None);

        const QString id = task->identifier();
        StoreStacks::closeAll();
        auto *reloaded = StoreStacks::managedObjectContext()->recordForIdentifier<EntityTask>(id);
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(reloaded->title(), QStringLiteral("third"));
        StoreStacks::closeAll();
    }
    StoreHooks::reset();
}
