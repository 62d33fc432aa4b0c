/*
 * Implements the to-one links of an e-mail record by passing a Rel slot to Record and casting the
 * result to the linked class.
 */
#include "store/EntityEmail.h"

#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmailType.h"

EntityContacts *EntityEmail::contact() const
{
    // A static_cast to a class derived from Record needs its full definition, hence the include
    // above; null passes through unchanged.
    return static_cast<EntityContacts *>(toOne(Rel::contact));
}

void EntityEmail::setContact(EntityContacts *v)
{
    setToOne(Rel::contact, v);
}

EntityCompany *EntityEmail::company() const
{
    return static_cast<EntityCompany *>(toOne(Rel::company));
}

void EntityEmail::setCompany(EntityCompany *v)
{
    setToOne(Rel::company, v);
}

EntityEmailType *EntityEmail::type() const
{
    return static_cast<EntityEmailType *>(toOne(Rel::type));
}

void EntityEmail::setType(EntityEmailType *v)
{
    setToOne(Rel::type, v);
}
