/*
 * Adds and removes a location's task links through Record's to-many calls.
 */
#include "store/EntityLocation.h"

#include "store/EntityTask.h"

void EntityLocation::addTaskObject(EntityTask *v)
{
    addToMany(Rel::task, v);
}

void EntityLocation::removeTaskObject(EntityTask *v)
{
    removeFromMany(Rel::task, v);
}
