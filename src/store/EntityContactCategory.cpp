/*
 * Changes a contact category's two to-many links, to contacts and to contact groups, through the
 * base class; no save is called here, so that is left to the caller.
 */
#include "store/EntityContactCategory.h"

#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"

void EntityContactCategory::addContactObject(EntityContacts *v)
{
    addToMany(Rel::contact, v);
}

void EntityContactCategory::removeContactObject(EntityContacts *v)
{
    removeFromMany(Rel::contact, v);
}

void EntityContactCategory::addContactGroupObject(EntityContactGroup *v)
{
    addToMany(Rel::contactGroup, v);
}

void EntityContactCategory::removeContactGroupObject(EntityContactGroup *v)
{
    removeFromMany(Rel::contactGroup, v);
}
