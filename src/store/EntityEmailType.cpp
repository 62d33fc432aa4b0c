/*
 * Links e-mails to their type and lists the types in display order.
 */
#include "store/EntityEmailType.h"

#include "store/DBWorker.h"
#include "store/EntityEmail.h"

void EntityEmailType::addEmailObject(EntityEmail *v)
{
    addToMany(Rel::email, v);
}

void EntityEmailType::removeEmailObject(EntityEmail *v)
{
    removeFromMany(Rel::email, v);
}

std::vector<EntityEmailType *> EntityEmailType::allTypes()
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return {};
    auto v = s->all<EntityEmailType>().toVector();
    // The sort works on a local vector, and types with an equal index keep the order in which the
    // store gave them.
    std::stable_sort(v.begin(), v.end(),
                     [](EntityEmailType *a, EntityEmailType *b) { return a->index() < b->index(); });
    return v;
}
