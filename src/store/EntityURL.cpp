/*
 * Gives typed access to a web address's to-one links: each getter casts the record found under a
 * Rel index, and each setter passes its pointer on under that same index.
 */
#include "store/EntityURL.h"

#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityURLType.h"

EntityContacts *EntityURL::contact() const
{
    // static_cast checks nothing at run time, so this slot must hold an EntityContacts or null.
    return static_cast<EntityContacts *>(toOne(Rel::contact));
}

void EntityURL::setContact(EntityContacts *v)
{
    setToOne(Rel::contact, v);
}

EntityCompany *EntityURL::company() const
{
    return static_cast<EntityCompany *>(toOne(Rel::company));
}

void EntityURL::setCompany(EntityCompany *v)
{
    setToOne(Rel::company, v);
}

EntityURLType *EntityURL::type() const
{
    return static_cast<EntityURLType *>(toOne(Rel::type));
}

void EntityURL::setType(EntityURLType *v)
{
    setToOne(Rel::type, v);
}
