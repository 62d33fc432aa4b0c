/*
 * Implements a note's single link to a contact through Record's to-one calls.
 */
#include "store/EntityNote.h"

#include "store/EntityContacts.h"

EntityContacts *EntityNote::contact() const
{
    return static_cast<EntityContacts *>(toOne(Rel::contact));
}

void EntityNote::setContact(EntityContacts *v)
{
    setToOne(Rel::contact, v);
}
