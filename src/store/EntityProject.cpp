/*
 * Implements a project's links: sets of tasks and delegated contacts, and a single category.
 */
#include "store/EntityProject.h"

#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityTask.h"

void EntityProject::addTaskObject(EntityTask *v)
{
    addToMany(Rel::task, v);
}

void EntityProject::removeTaskObject(EntityTask *v)
{
    removeFromMany(Rel::task, v);
}

EntityCategory *EntityProject::category() const
{
    // Null when the project has no category; otherwise the record in the slot must be an
    // EntityCategory, since the cast does not check it.
    return static_cast<EntityCategory *>(toOne(Rel::category));
}

void EntityProject::setCategory(EntityCategory *v)
{
    setToOne(Rel::category, v);
}

void EntityProject::addDelegateToUserObject(EntityContacts *v)
{
    addToMany(Rel::delegateToUser, v);
}

void EntityProject::removeDelegateToUserObject(EntityContacts *v)
{
    removeFromMany(Rel::delegateToUser, v);
}
