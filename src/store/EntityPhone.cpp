/*
 * Implements the to-one links of a phone record by passing a Rel slot to Record and casting the
 * result to the linked class.
 */
#include "store/EntityPhone.h"

#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityPhoneType.h"

EntityContacts *EntityPhone::contact() const
{
    return static_cast<EntityContacts *>(toOne(Rel::contact));
}

void EntityPhone::setContact(EntityContacts *v)
{
    setToOne(Rel::contact, v);
}

EntityCompany *EntityPhone::company() const
{
    return static_cast<EntityCompany *>(toOne(Rel::company));
}

void EntityPhone::setCompany(EntityCompany *v)
{
    setToOne(Rel::company, v);
}

EntityPhoneType *EntityPhone::type() const
{
    // The cast trusts the slot: Rel::type must hold an EntityPhoneType, as nothing checks it at
    // run time.
    return static_cast<EntityPhoneType *>(toOne(Rel::type));
}

void EntityPhone::setType(EntityPhoneType *v)
{
    setToOne(Rel::type, v);
}
