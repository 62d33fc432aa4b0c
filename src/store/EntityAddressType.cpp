/*
 * Changes the addresses linked to a label kind and lists the label kinds of the store DBWorker
 * holds, empty when there is none.
 */
#include "store/EntityAddressType.h"

#include "store/DBWorker.h"
#include "store/EntityAddress.h"

void EntityAddressType::addAddressObject(EntityAddress *v)
{
    addToMany(Rel::address, v);
}

void EntityAddressType::removeAddressObject(EntityAddress *v)
{
    removeFromMany(Rel::address, v);
}

std::vector<EntityAddressType *> EntityAddressType::allTypes()
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return {};
    auto v = s->all<EntityAddressType>().toVector();
    // Stable, so kinds with the same index keep the order the store gave them.
    std::stable_sort(v.begin(), v.end(),
                     [](EntityAddressType *a, EntityAddressType *b) { return a->index() < b->index(); });
    return v;
}
