#include "store/ContactOrder.h"

#include "store/EntityContacts.h"
#include "store/StoreHooks.h"

#include <algorithm>

ContactOrder::Key ContactOrder::keyOf(EntityContacts *contact, int displayOrder)
{
    return keyOf(contact, contact->text(EntityContacts::Attr::firstName),
                 contact->text(EntityContacts::Attr::lastName), displayOrder);
}

ContactOrder::Key ContactOrder::keyOf(EntityContacts *contact, const QString &firstName,
                                      const QString &lastName, int displayOrder)
{
    // As EntityContacts::fullName has it.
    QString full;
    if (!firstName.isEmpty() && !lastName.isEmpty())
        full = displayOrder == 0 ? firstName + QLatin1Char(' ') + lastName
                                 : lastName + QLatin1Char(' ') + firstName;
    else
        full = firstName.isEmpty() ? lastName : firstName;
    return {full, firstName, contact};
}

bool ContactOrder::before(const Key &a, const Key &b)
{
    if (const int c = QString::compare(a.fullName, b.fullName); c != 0)
        return c < 0;
    if (a.firstName.isNull() || b.firstName.isNull())
        return a.firstName.isNull() && !b.firstName.isNull();
    return a.firstName < b.firstName;
}

void ContactOrder::sort(Added &added)
{
    std::stable_sort(added.keys.begin(), added.keys.end(), &ContactOrder::before);
    added.sorted = true;
}

std::optional<std::vector<EntityContacts *>> ContactOrder::merged(const std::vector<EntityContacts *> &listed,
                                                                  const Added &added, size_t storeCount)
{
    if (!added.sorted || added.displayOrder != StoreHooks::displayOrder() ||
        listed.size() + added.keys.size() != storeCount)
        return std::nullopt;
    std::vector<Key> old;
    old.reserve(listed.size());
    for (EntityContacts *c : listed) {
        if (!c || c->isDeleted())
            return std::nullopt;
        old.push_back(keyOf(c, added.displayOrder));
        // Still in order: none renamed since it was listed.
        if (old.size() > 1 && before(old.back(), old[old.size() - 2]))
            return std::nullopt;
    }
    std::vector<EntityContacts *> out;
    out.reserve(storeCount);
    auto a = old.cbegin();
    for (const Key &k : added.keys) {
        if (!k.contact || k.contact->isDeleted())
            return std::nullopt;
        while (a != old.cend() && before(*a, k))
            out.push_back((a++)->contact);
        // A listed contact of the same key: which comes first is the
        // store's order, not told here.
        if (a != old.cend() && !before(k, *a))
            return std::nullopt;
        out.push_back(k.contact);
    }
    for (; a != old.cend(); ++a)
        out.push_back(a->contact);
    return out;
}
