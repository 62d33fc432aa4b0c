/*
 * Edits a group's links and works out which contacts a condition-based group holds.
 * predicateContactsArray turns the group's settings into a list of tests, and allDelegateds runs
 * them over the contacts in the group's own store, then sorts the survivors by name. Neither reads
 * useGeneralFilter or the hand-picked contacts, so the caller must decide which form of group it
 * has.
 */
#include "store/EntityContactGroup.h"

#include "platform/objectstore/ObjectStore.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"

#include <algorithm>

void EntityContactGroup::addContactsObject(EntityContacts *v)
{
    addToMany(Rel::contacts, v);
}

void EntityContactGroup::removeContactsObject(EntityContacts *v)
{
    removeFromMany(Rel::contacts, v);
}

void EntityContactGroup::addCompaniesObject(EntityCompany *v)
{
    addToMany(Rel::companies, v);
}

void EntityContactGroup::removeCompaniesObject(EntityCompany *v)
{
    removeFromMany(Rel::companies, v);
}

void EntityContactGroup::addCategoriesObject(EntityContactCategory *v)
{
    addToMany(Rel::categories, v);
}

void EntityContactGroup::removeCategoriesObject(EntityContactCategory *v)
{
    removeFromMany(Rel::categories, v);
}

std::vector<std::function<bool(const EntityContacts *)>> EntityContactGroup::predicateContactsArray() const
{
    std::vector<std::function<bool(const EntityContacts *)>> out;
    // 1 keeps contacts with at least one task and 2 keeps those with none; another value adds no
    // task condition.
    if (criteria() == 1)
        out.emplace_back([](const EntityContacts *c) { return !c->task().empty(); });
    if (criteria() == 2)
        out.emplace_back([](const EntityContacts *c) { return c->task().empty(); });
    // With the flag off, an empty company set means "contacts without a company", not "no
    // contacts".
    if (!allCompanies()) {
        // The lambda copies this vector, so later edits to the group's companies do not change a
        // test already built. Companies are matched by pointer.
        const std::vector<EntityCompany *> set = companies().toVector();
        if (!set.empty())
            out.emplace_back([set](const EntityContacts *c) {
                return std::find(set.begin(), set.end(), c->company()) != set.end();
            });
        else
            out.emplace_back([](const EntityContacts *c) { return c->company() == nullptr; });
    }
    if (!allCategories()) {
        const std::vector<EntityContactCategory *> set = categories().toVector();
        if (!set.empty())
            out.emplace_back([set](const EntityContacts *c) {
                return std::find(set.begin(), set.end(), c->contactCategory()) != set.end();
            });
        else
            out.emplace_back([](const EntityContacts *c) { return c->contactCategory() == nullptr; });
    }
    return out;
}

std::vector<EntityContacts *> EntityContactGroup::allDelegateds() const
{
    ObjectStore *s = store();
    if (!s)
        return {};
    const auto conditions = predicateContactsArray();
    std::vector<EntityContacts *> out;
    for (EntityContacts *c : s->all<EntityContacts>())
        if (std::all_of(conditions.begin(), conditions.end(), [c](const auto &p) { return p(c); }))
            out.push_back(c);
    // An unset name sorts before a set one, and two unset names count as equal, which keeps the
    // ordering consistent for the sort.
    const auto less = [](const EntityContacts *a, const EntityContacts *b, int attr) {
        if (a->isNull(attr) || b->isNull(attr))
            return a->isNull(attr) && !b->isNull(attr);
        return a->text(attr) < b->text(attr);
    };
    // lastName decides only when neither firstName is less. (unset, Young), (Ann, unset), (Ann,
    // Bell) is already in order; full ties keep the store's order.
    std::stable_sort(out.begin(), out.end(), [&](const EntityContacts *a, const EntityContacts *b) {
        if (less(a, b, EntityContacts::Attr::firstName))
            return true;
        if (less(b, a, EntityContacts::Attr::firstName))
            return false;
        return less(a, b, EntityContacts::Attr::lastName);
    });
    return out;
}
