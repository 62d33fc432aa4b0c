/*
 * Adds and removes a tag's task links through Record's to-many calls.
 */
#include "store/EntityTags.h"

#include "store/EntityTask.h"

void EntityTags::addTaskObject(EntityTask *v)
{
    addToMany(Rel::task, v);
}

void EntityTags::removeTaskObject(EntityTask *v)
{
    removeFromMany(Rel::task, v);
}
