/*
 * Links addresses to a URL type and lists the stored types in index order.
 */
#include "store/EntityURLType.h"

#include "store/DBWorker.h"
#include "store/EntityURL.h"

void EntityURLType::addUrlObject(EntityURL *v)
{
    addToMany(Rel::url, v);
}

void EntityURLType::removeUrlObject(EntityURL *v)
{
    removeFromMany(Rel::url, v);
}

std::vector<EntityURLType *> EntityURLType::allTypes()
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return {};
    auto v = s->all<EntityURLType>().toVector();
    // A stable sort keeps types with equal indexes in the order the store gave them.
    std::stable_sort(v.begin(), v.end(),
                     [](EntityURLType *a, EntityURLType *b) { return a->index() < b->index(); });
    return v;
}
