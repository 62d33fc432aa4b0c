/*
 * Supplies the plain and grouped store queries, and reloadGroupable picks one by the segment's
 * choice.
 */
#include "tasks/lists/NotDoneViewController.h"

#include "model/QMDate.h"
#include "store/DBWorker.h"

void NotDoneViewController::reloadData()
{
    reloadGroupable([](const QVariantMap &filter) { return DBWorker::allNotDoneTasks(filter); },
                    [](int mode) { return DBWorker::allNotDoneTasksGrouped(mode); });
}
