#include "shell/app/StoreUndo.h"

#include "platform/HeapPolicy.h"

#include "calendar_sync/SeriesSaveSteps.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/ReleasedPhotos.h"
#include "store/StoreStacks.h"

ObjectStore *StoreUndo::activeStore()
{
    ObjectStore *store =
        StoreStacks::sampleActive() ? StoreStacks::openSampleStore() : StoreStacks::openUserStore();
    return store && store->isOpen() ? store : nullptr;
}

StoreUndoLog *StoreUndo::activeLog()
{
    return StoreUndoLog::of(activeStore());
}

bool StoreUndo::canUndo()
{
    StoreUndoLog *log = activeLog();
    return log && log->canUndo();
}

bool StoreUndo::canRedo()
{
    StoreUndoLog *log = activeLog();
    return log && log->canRedo();
}

bool StoreUndo::undo()
{
    // A step of thousands of records makes large transient blocks (their
    // rows, the plan of their files): see HeapPolicy::Roomy.
    const HeapPolicy::Roomy roomy;
    // A series' save still rebuilding its tasks is one step with them.
    SeriesSaveSteps::finishNow();
    StoreUndoLog *log = activeLog();
    if (!log || !log->undo())
        return false;
    saveAndReload(log);
    return true;
}

bool StoreUndo::redo()
{
    const HeapPolicy::Roomy roomy;
    SeriesSaveSteps::finishNow();
    StoreUndoLog *log = activeLog();
    if (!log || !log->redo())
        return false;
    saveAndReload(log);
    return true;
}

void StoreUndo::clearAll()
{
    for (ObjectStore *store : {StoreStacks::openUserStore(), StoreStacks::openSampleStore()})
        if (StoreUndoLog *log = StoreUndoLog::of(store))
            log->removeAllActions();
    // The photo files kept for those steps are needed no more.
    ReleasedPhotos::removeUnreachable();
}

void StoreUndo::saveAndReload(StoreUndoLog *log)
{
    // What the did-save handlers keep up (search rows, positions) follows
    // by itself: it is not a step of its own, and Redo stays possible.
    log->disableRegistration();
    DBWorker::saveContextAndGoOn();
    log->enableRegistration();
    NotificationCenter::defaultCenter().post(QStringLiteral("iCloudChange"));
}
