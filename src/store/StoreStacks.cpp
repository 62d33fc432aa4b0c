#include "store/StoreStacks.h"

#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DidSaveHandling.h"
#include "store/ImportHandling.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreSchema.h"

#include <QDir>
#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<ObjectStore> g_user;
std::unique_ptr<ObjectStore> g_sample;

ObjectStore *build(std::unique_ptr<ObjectStore> &slot, const QString &path)
{
    if (slot)
        return slot.get();
    QDir().mkpath(FileManager::appFolderURL());
    auto store = std::make_unique<ObjectStore>(StoreSchema::schema());
    if (StoreError err = store->open(path)) {
        Log::line(QStringLiteral("Unresolved error %@, %@"), err.message, path);
        if (StoreHooks::storeOpenFailed) {
            StoreHooks::storeOpenFailed(err);
        } else {
            Alert::run(QStringLiteral("Quillmate cannot open its data"), err.message);
            std::exit(1);
        }
        return nullptr;
    }
    DidSaveHandling::attach(store.get());
    ImportHandling::attach(store.get());
    slot = std::move(store);
    return slot.get();
}
} // namespace

bool StoreStacks::sampleActive()
{
    auto &defaults = UserDefaults::standard();
    const QString key = QStringLiteral("valueSwitchDatabase");
    if (!defaults.contains(key)) {
        defaults.setValue(key, QStringLiteral("0"));
        defaults.synchronize();
    }
    return defaults.integerForKey(key) == 1;
}

ObjectStore *StoreStacks::managedObjectContext()
{
    return sampleActive() ? sampleStore() : userStore();
}

ObjectStore *StoreStacks::userStore()
{
    return build(g_user, userStorePath());
}

ObjectStore *StoreStacks::sampleStore()
{
    return build(g_sample, sampleStorePath());
}

ObjectStore *StoreStacks::openUserStore()
{
    return g_user.get();
}

ObjectStore *StoreStacks::openSampleStore()
{
    return g_sample.get();
}

QString StoreStacks::userStorePath()
{
    return FileManager::appFolderURL() + QStringLiteral("/Model0.sqlite");
}

QString StoreStacks::sampleStorePath()
{
    return FileManager::appFolderURL() + QStringLiteral("/Model11.sqlite");
}

void StoreStacks::resetUserStore()
{
    g_user.reset();
}

void StoreStacks::closeAll()
{
    g_user.reset();
    g_sample.reset();
}
