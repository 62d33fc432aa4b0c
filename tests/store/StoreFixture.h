#pragma once

#include "platform/UserDefaults.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreSchema.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

// A clean application folder, no user defaults, no open stacks and hooks that
// record what the store asks of the upper layers.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        UserDefaults::standard().clear();
        StoreHooks::reset();
        StoreHooks::storeOpenFailed = [this](const StoreError &e) { openFailures.push_back(e); };
        qunsetenv("QUILLMATE_CLOUD_DIR");
    }
    void TearDown() override
    {
        StoreStacks::closeAll();
        StoreHooks::reset();
        qunsetenv("QUILLMATE_CLOUD_DIR");
    }
    ObjectStore *store() { return StoreStacks::managedObjectContext(); }
    // Closes and reopens both stacks, as a restart of the app would.
    void restart() { StoreStacks::closeAll(); }

    std::vector<StoreError> openFailures;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
