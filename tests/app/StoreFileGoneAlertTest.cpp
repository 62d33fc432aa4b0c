// The app's wiring tells the user once of a store file removed or replaced
// while open and offers to write everything to a new store file there.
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

TEST(StoreFileGoneAlert, ToldOnceWithTheOfferAndWrittenAnewOnTheAnswer)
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

    // Not now: the save fails, the change stays, and a later save says nothing more.
    store->create<EntityTask>()->setTitle(QStringLiteral("after"));
    alerts.answer(QStringLiteral("Not Now"));
    EXPECT_EQ(DBWorker::saveContext().code, StoreError::FileGone);
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("The store file was removed or replaced"));
    EXPECT_TRUE(alerts.shown()[0].message.contains(QStringLiteral("was removed")));
    EXPECT_FALSE(DBWorker::checkStoreFile());
    EXPECT_EQ(DBWorker::saveContext().code, StoreError::FileGone);
    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));

    // The offer taken (here through the hook, as the quit path makes it): a
    // new store file holds both tasks.
    alerts.answer(QStringLiteral("Write a New Store File"));
    StoreHooks::storeFileGone(store->detachedError());
    EXPECT_FALSE(store->isDetached());
    EXPECT_FALSE(store->hasChanges());
    EXPECT_TRUE(QFileInfo::exists(path));
    StoreStacks::closeAll();
    QStringList titles;
    for (EntityTask *t : StoreStacks::managedObjectContext()->all<EntityTask>())
        titles << t->title();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("after"), QStringLiteral("before")}));
    StoreStacks::closeAll();
    StoreHooks::reset();
}
