/*
 * Implements a task's links: one category, project, delegate, company and location each, and a set
 * of tags. The to-one getters cast what Record returns to the linked class, which is why those
 * classes' headers are included.
 */
#include "store/EntityTask.h"

#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/EntityTags.h"

EntityCategory *EntityTask::category() const
{
    return static_cast<EntityCategory *>(toOne(Rel::category));
}

void EntityTask::setCategory(EntityCategory *v)
{
    setToOne(Rel::category, v);
}

EntityProject *EntityTask::project() const
{
    return static_cast<EntityProject *>(toOne(Rel::project));
}

void EntityTask::setProject(EntityProject *v)
{
    // Writes the project slot only; the task's own category is a separate link and is not touched
    // here.
    setToOne(Rel::project, v);
}

EntityContacts *EntityTask::delegateToUser() const
{
    // Null when nobody is assigned; a task has one delegate, while a project has a set.
    return static_cast<EntityContacts *>(toOne(Rel::delegateToUser));
}

void EntityTask::setDelegateToUser(EntityContacts *v)
{
    setToOne(Rel::delegateToUser, v);
}

EntityCompany *EntityTask::company() const
{
    return static_cast<EntityCompany *>(toOne(Rel::company));
}

void EntityTask::setCompany(EntityCompany *v)
{
    setToOne(Rel::company, v);
}

EntityLocation *EntityTask::location() const
{
    return static_cast<EntityLocation *>(toOne(Rel::location));
}

void EntityTask::setLocation(EntityLocation *v)
{
    setToOne(Rel::location, v);
}

void EntityTask::addTagsObject(EntityTags *v)
{
    addToMany(Rel::tags, v);
}

void EntityTask::removeTagsObject(EntityTags *v)
{
    removeFromMany(Rel::tags, v);
}
