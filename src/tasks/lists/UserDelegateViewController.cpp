/*
 * Rebuilds the table from the store's delegate groups, with no filter applied.
 */
#include "tasks/lists/UserDelegateViewController.h"

#include "store/DBWorker.h"

void UserDelegateViewController::reloadData()
{
    setRows(TaskTableRow::fromGroups(DBWorker::allTasksWithDelegatesInGroups()));
}
