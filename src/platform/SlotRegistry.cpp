#include "platform/SlotRegistry.h"

#include <vector>

namespace
{
struct Entry {
    const void *owner;
    QString name;
    SlotRegistry::IsSet isSet;
};

// Slots are static members set up during static initialisation, in no
// fixed order: the list is made on first use.
std::vector<Entry> &entries()
{
    static std::vector<Entry> list;
    return list;
}
} // namespace

void SlotRegistry::add(const void *owner, const QString &name, IsSet isSet)
{
    entries().push_back({owner, name, std::move(isSet)});
}

void SlotRegistry::remove(const void *owner)
{
    std::erase_if(entries(), [owner](const Entry &e) { return e.owner == owner; });
}

QStringList SlotRegistry::names()
{
    QStringList list;
    for (const Entry &e : entries())
        list << e.name;
    list.sort();
    return list;
}

QStringList SlotRegistry::unset()
{
    QStringList list;
    for (const Entry &e : entries())
        if (!e.isSet())
            list << e.name;
    list.sort();
    return list;
}
