// The app's wiring tells the user of a store file removed or replaced while
// open once everything was written to a new store file at once; where that
// cannot be done it says so once and offers to try again (each save tries
// too).
#include "app/AppWiring.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "support/ScriptedAlerts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace
{
QStringList titlesAfterRelaunch()
{
    StoreStacks::closeAll();
    QStringList titles;
    for (EntityTask *t : StoreStacks::managedObjectContext()->all<EntityTask>())
        titles << t->title();
    titles.sort();
    StoreStacks::closeAll();
    return titles;
}
} // namespace

TEST(StoreFileGoneAlert, WrittenAnewAtOnceAndToldOrOfferedAgainWhenThatFails)
{
    AppWiring::installStoreHooks();
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    ScriptedAlerts alerts;
    ObjectStore *store = StoreStacks::managedObjectContext();
    ASSERT_NE(store, nullptr);
    const QString path = store->path();
    store->create<EntityTask>()->setTitle(QStringLiteral("before"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_TRUE(QFile::remove(path));

    // The save that finds it writes everything at once, and says so.
    store->create<EntityTask>()->setTitle(QStringLiteral("after"));
    alerts.answer(QStringLiteral("OK"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("A new store file was written"));
    EXPECT_TRUE(alerts.shown()[0].message.contains(QStringLiteral("was removed")));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(store->isDetached());

    // Where another process holds the place, it cannot be: told once with
    // the offer; Not Now keeps everything and each save tries again.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".lock")));
    QFile lock(path + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("4242\nquillmate\nanother-host\n");
    lock.close();
    store->create<EntityTask>()->setTitle(QStringLiteral("while held"));
    alerts.answer(QStringLiteral("Not Now"));
    EXPECT_EQ(DBWorker::saveContext().code, StoreError::FileGone);
    ASSERT_EQ(alerts.shown().size(), 2);
    EXPECT_EQ(alerts.shown()[1].title, QStringLiteral("The store file was removed or replaced"));
    EXPECT_TRUE(alerts.shown()[1].message.contains(QStringLiteral("another Quillmate process")))
        << qPrintable(alerts.shown()[1].message);
    EXPECT_FALSE(DBWorker::checkStoreFile());
    EXPECT_EQ(DBWorker::saveContext().code, StoreError::FileGone);
    EXPECT_EQ(alerts.shown().size(), 2);
    EXPECT_TRUE(store->isOpen());
    EXPECT_TRUE(store->hasChanges());

    // The offer taken once the place is free (here through the hook, as the
    // quit path makes it): a new store file holds every task.
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".lock")));
    alerts.answer(QStringLiteral("Write a New Store File"));
    alerts.answer(QStringLiteral("OK"));
    StoreHooks::storeFileGone(store->detachedError());
    EXPECT_FALSE(store->isDetached());
    EXPECT_FALSE(store->hasChanges());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(titlesAfterRelaunch(),
              (QStringList{QStringLiteral("after"), QStringLiteral("before"), QStringLiteral("while held")}));
    StoreHooks::reset();
}
