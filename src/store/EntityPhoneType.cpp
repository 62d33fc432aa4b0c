/*
 * Links phones to their type and lists the types in display order.
 */
#include "store/EntityPhoneType.h"

#include "store/DBWorker.h"
#include "store/EntityPhone.h"

void EntityPhoneType::addPhoneObject(EntityPhone *v)
{
    addToMany(Rel::phone, v);
}

void EntityPhoneType::removePhoneObject(EntityPhone *v)
{
    removeFromMany(Rel::phone, v);
}

std::vector<EntityPhoneType *> EntityPhoneType::allTypes()
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return {};
    auto v = s->all<EntityPhoneType>().toVector();
    // Indexes compare as numbers, so 2 comes before 10; equal ones keep the store's order.
    std::stable_sort(v.begin(), v.end(),
                     [](EntityPhoneType *a, EntityPhoneType *b) { return a->index() < b->index(); });
    return v;
}
