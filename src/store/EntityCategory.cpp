/*
 * Finds categories, moves the default mark between them and lists a category's open tasks. The
 * static lookups use the store DBWorker holds, while setCustom() works in the record's own store.
 * getCustom() and setCustom() share the defaultCategory flag: one looks for it, the other keeps it
 * on a single record.
 */
#include "store/EntityCategory.h"

#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

void EntityCategory::addTaskObject(EntityTask *v)
{
    addToMany(Rel::task, v);
}

void EntityCategory::removeTaskObject(EntityTask *v)
{
    removeFromMany(Rel::task, v);
}

void EntityCategory::addProjectObject(EntityProject *v)
{
    addToMany(Rel::project, v);
}

void EntityCategory::removeProjectObject(EntityProject *v)
{
    removeFromMany(Rel::project, v);
}

EntityCategory *EntityCategory::title(const QString &title)
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return nullptr;
    const auto found = s->find(EntityIndex, Attr::title, title);
    return found.empty() ? nullptr : static_cast<EntityCategory *>(found.front());
}

EntityCategory *EntityCategory::getCustom()
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return nullptr;
    // Should several categories carry the flag, the first in the store's order is answered.
    for (EntityCategory *c : s->all<EntityCategory>())
        if (c->defaultCategory())
            return c;
    return nullptr;
}

void EntityCategory::setCustom()
{
    // Checked before the loop, so a deleted record cannot take the flag from the others.
    if (isDeleted() || !store())
        return;
    // Only categories that carry the flag are written; the rest stay unchanged.
    for (EntityCategory *c : store()->all<EntityCategory>())
        if (c != this && c->defaultCategory())
            c->setDefaultCategory(false);
    setDefaultCategory(true);
    DBWorker::saveContextAndGoOn();
}

std::vector<EntityTask *> EntityCategory::tasksSorts() const
{
    std::vector<EntityTask *> open;
    // Filtered before sorting, so sortToday() gets only tasks whose status is not Done.
    for (EntityTask *t : task())
        if (t->status() != TaskStatus::Done)
            open.push_back(t);
    return DBWorker::sortToday(std::move(open));
}
