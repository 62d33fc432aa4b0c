#include "calendar_sync/SeriesSaveSteps.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncPass.h"
#include "calendar_sync/InboundSyncRun.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QCoreApplication>

namespace
{
bool g_enabled = false;
int g_underWay = 0; // saves whose rest has not run
} // namespace

void SeriesSaveSteps::setEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool SeriesSaveSteps::isEnabled()
{
    return g_enabled;
}

bool SeriesSaveSteps::isUnderWay()
{
    return g_underWay > 0;
}

bool SeriesSaveSteps::isUsersChangeInApp(const ObjectStore *store)
{
    if (!g_enabled || !QCoreApplication::instance() || !store || store != DBWorker::store())
        return false;
    // Undo's replay and the calendar's own changes (a write retried inside
    // a pass) are no user's save: their rest belongs where they run.
    const StoreUndoLog *log = StoreUndoLog::of(store);
    return log && log->isRecording() && !InboundSyncRun::isStepping();
}

bool SeriesSaveSteps::inSteps(EntityTask *task)
{
    return isUsersChangeInApp(task->store());
}

void SeriesSaveSteps::rebuildThen(EntityTask *task, const QSet<const EntityTask *> &series,
                                  std::function<void()> rest)
{
    QSet<const EntityTask *> only = series;
    only.insert(task);
    if (!inSteps(task)) {
        InboundSyncPass(only).run();
        rest();
        return;
    }
    ObjectStore *store = task->store();
    const quint64 loadId = store->loadId();
    // The rest joins the Undo step of the save that wrote the event.
    const quint64 group = StoreUndoLog::of(store)->openGroup();
    ++g_underWay;
    InboundSyncRun::startFor(
        only,
        [store, loadId, group, rest = std::move(rest)] {
            --g_underWay;
            // Never a store other than the save's, nor one loaded again since
            // (its records are gone); a switch of stores finishes the rest first.
            if (DBWorker::store() != store || !store->isOpen() || store->loadId() != loadId) {
                Log::line(QStringLiteral("series save: the store changed before its tasks were rebuilt"));
                return;
            }
            const StoreUndoLog::Into sameStep(store, group);
            rest();
            // The caller's save came before the rest: its own, told as any save.
            DBWorker::saveContextAndGoOn();
            // Its tasks are new to every list, as a new task's are: no save
            // the user made announced them.
            NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataAddNewTask"));
        },
        group);
}

void SeriesSaveSteps::finishNow()
{
    if (g_underWay > 0)
        InboundSyncRun::finishNow();
}
