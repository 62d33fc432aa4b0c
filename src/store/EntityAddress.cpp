/*
 * Implements an address's three to-one links by passing a Rel position to the base class and
 * casting the Record it answers to the linked class.
 */
#include "store/EntityAddress.h"

#include "store/EntityAddressType.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"

EntityContacts *EntityAddress::contact() const
{
    // The cast is unchecked, so the link must hold this kind of record; it needs the full class,
    // hence the include above.
    return static_cast<EntityContacts *>(toOne(Rel::contact));
}

void EntityAddress::setContact(EntityContacts *v)
{
    setToOne(Rel::contact, v);
}

EntityCompany *EntityAddress::company() const
{
    return static_cast<EntityCompany *>(toOne(Rel::company));
}

void EntityAddress::setCompany(EntityCompany *v)
{
    setToOne(Rel::company, v);
}

EntityAddressType *EntityAddress::addressType() const
{
    return static_cast<EntityAddressType *>(toOne(Rel::addressType));
}

void EntityAddress::setAddressType(EntityAddressType *v)
{
    setToOne(Rel::addressType, v);
}
