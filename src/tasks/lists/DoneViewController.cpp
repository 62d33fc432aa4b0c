/*
 * Hands the store's done tasks straight to setRows, with no filter or grouping.
 */
#include "tasks/lists/DoneViewController.h"

#include "store/DBWorker.h"

void DoneViewController::reloadData()
{
    setRows(TaskTableRow::fromList(DBWorker::allDoneTasks()));
}
