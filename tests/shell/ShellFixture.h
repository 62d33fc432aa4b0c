#pragma once

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "platform/objectstore/ObjectStore.h"
#include "shell/app/ShellQueries.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/PanelFactories.h"
#include "store/FileManager.h"
#include "store/StoreEntity.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "support/ScriptedAlerts.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

// A clean app folder and user defaults, no open store, no hooks, no
// registered lists, a fixed clock and instant panels and selections.
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        UserDefaults::standard().clear();
        StoreHooks::reset();
        ShellQueries::reset();
        ListRegistry::clear();
        UserNotificationCenter::defaultUserNotificationCenter().reset();
        PanelFactories::reset();
        qunsetenv("QUILLMATE_CLOUD_DIR");
        Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        DetailPanelStack::setSlideDuration(0);
        MainWindowController::setSelectDelay(0);
    }
    void TearDown() override
    {
        StoreStacks::closeAll();
        StoreHooks::reset();
        ShellQueries::reset();
        ListRegistry::clear();
        Clock::reset();
        qunsetenv("QUILLMATE_CLOUD_DIR");
    }
    ObjectStore *store() { return StoreStacks::managedObjectContext(); }

    // Every later insert of a note is refused, and one such insert is
    // pending: the next save of the store fails.
    void makeSavesFail()
    {
        ObjectStore *s = store();
        ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s),
                               "CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"EntityNote\" "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        s->insert(StoreEntity::Note);
    }

    ScriptedAlerts alerts;
};
