/*
 * Supplies the plain and grouped store queries, and reloadGroupable picks one by the segment's
 * choice.
 */
#include "tasks/lists/SomedayViewController.h"

#include "model/QMDate.h"
#include "store/DBWorker.h"

void SomedayViewController::reloadData()
{
    reloadGroupable([](const QVariantMap &filter) { return DBWorker::allSomedayTasks(filter); },
                    [](int mode) { return DBWorker::allSomedayTasksGrouped(mode); });
}
