#include "store/StoreStacks.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "store/FileManager.h"
#include "store/ImportHandling.h"
#include "store/ImportedPhotos.h"
#include "store/ReleasedPhotos.h"
#include "store/SavedRecordLog.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreHooks.h"
#include "store/StoreSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <memory>
#include <optional>

namespace
{
const QString SwitchKey = QStringLiteral("valueSwitchDatabase");

// One stack: its store once open, or why it could not be opened.
struct OpenStack {
    std::unique_ptr<ObjectStore> store;
    std::optional<StoreError> failure;
    quint64 opening = 0; // which open made store, of all the stacks'
};
OpenStack g_user;
OpenStack g_sample;
std::optional<StoreStacks::Stack> g_active;
int g_prepareDelayMs = -1;

StoreStacks::Stack activeStack();

// What the first search and the first list need, made beside this thread.
void prepare(ObjectStore *store)
{
    if (StoreHooks::storeOpened)
        StoreHooks::storeOpened(store);
    if (store == (activeStack() == StoreStacks::Sample ? g_sample : g_user).store.get())
        DBWorker::prepareListQueries(store, g_prepareDelayMs >= 0);
}

ObjectStore *build(OpenStack &stack, const QString &path)
{
    if (stack.store)
        return stack.store.get();
    // A store that could not be opened is reported once; the app ends then.
    if (stack.failure)
        return nullptr;
    StoreError err;
    if (const QString why = FileManager::makeAppFolder(); !why.isEmpty())
        err = {StoreError::CannotOpen,
               QStringLiteral("The folder “%1” for Quillmate's data could not be made (%2).")
                   .arg(QDir::toNativeSeparators(FileManager::appFolderURL()), why)};
    auto store = std::make_unique<ObjectStore>(StoreSchema::schema());
    if (err.ok())
        err = store->open(path);
    if (err.failed()) {
        Log::line(QStringLiteral("Unresolved error %@, %@"), err.message, path);
        stack.failure = err;
        if (StoreHooks::storeOpenFailed)
            StoreHooks::storeOpenFailed(err);
        return nullptr;
    }
    // First of the store's observers: no handler can query ahead of it.
    SavedRecordLog::attach(store.get());
    DidSaveHandling::attach(store.get());
    ImportHandling::attach(store.get());
    stack.store = std::move(store);
    // What a stop left of the store's files was finished: told.
    if (const QString finished = stack.store->finishedAtOpen(); !finished.isEmpty()) {
        Log::line(QStringLiteral("%@"), finished);
        if (StoreHooks::storeFinishedAtOpen)
            StoreHooks::storeFinishedAtOpen(finished);
    }
    // A file that could not be used went aside, a new store began: told.
    if (const QString aside = stack.store->setAsideAtOpen(); !aside.isEmpty()) {
        Log::line(QStringLiteral("store set aside: %@"), aside);
        if (StoreHooks::storeSetAside)
            StoreHooks::storeSetAside(aside);
    }
    // What the first search and the first list need is made beside this
    // thread while the window comes up. Taking their copies of the texts
    // holds this thread some tens of milliseconds at 100k tasks: at launch
    // that waits until the window is set up.
    if (g_prepareDelayMs < 0 || !QCoreApplication::instance()) {
        prepare(stack.store.get());
    } else {
        static quint64 openings = 0;
        stack.opening = ++openings;
        QTimer::singleShot(g_prepareDelayMs, QCoreApplication::instance(), [&stack, opening = stack.opening] {
            // Only the store this open made (a switch may have closed it
            // since, and another one may have its address).
            if (stack.store && stack.opening == opening)
                prepare(stack.store.get());
        });
    }
    // Search rows a crash left owed or missing are made again beside the window.
    SearchRowsRepair::start(stack.store.get());
    // Photos a crash left waiting for Undo, which starts empty now.
    if (&stack == &g_user) {
        ReleasedPhotos::removeLeftBehind(stack.store.get());
        // And photos an import killed part-way wrote for contacts never stored.
        ImportedPhotos::removeLeftBehind();
    }
    return stack.store.get();
}

StoreStacks::Stack activeStack()
{
    if (!g_active) {
        auto &defaults = UserDefaults::standard();
        if (!defaults.contains(SwitchKey)) {
            defaults.setValue(SwitchKey, QStringLiteral("0"));
            defaults.synchronize();
        }
        g_active = defaults.integerForKey(SwitchKey) == 1 ? StoreStacks::Sample : StoreStacks::User;
    }
    return *g_active;
}
} // namespace

void StoreStacks::setPrepareDelay(int milliseconds)
{
    g_prepareDelayMs = milliseconds;
}

bool StoreStacks::sampleActive()
{
    return activeStack() == Sample;
}

void StoreStacks::switchTo(Stack stack)
{
    const bool changed = activeStack() != stack;
    if (changed && StoreHooks::activeStoreWillChange)
        StoreHooks::activeStoreWillChange();
    UserDefaults::standard().setValue(SwitchKey, stack == Sample ? 1 : 0);
    g_active = stack;
    if (changed)
        NotificationCenter::defaultCenter().post(QStringLiteral("ActiveStoreChanged"));
}

ObjectStore *StoreStacks::managedObjectContext()
{
    const OpenStack &stack = activeStack() == Sample ? g_sample : g_user;
    if (stack.store)
        return stack.store.get();
    return activeStack() == Sample ? sampleStore() : userStore();
}

StoreError StoreStacks::openActiveStore()
{
    if (managedObjectContext())
        return {};
    const OpenStack &stack = activeStack() == Sample ? g_sample : g_user;
    return stack.failure.value_or(StoreError{StoreError::NotOpen, QStringLiteral("The store is not open.")});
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
    return g_user.store.get();
}

ObjectStore *StoreStacks::openSampleStore()
{
    return g_sample.store.get();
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
    SearchRowsRepair::stop(g_user.store.get());
    g_user = {};
}

void StoreStacks::closeAll()
{
    SearchRowsRepair::stopAll();
    g_user = {};
    g_sample = {};
    g_active.reset();
}
