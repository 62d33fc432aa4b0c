/*
 * Implements a contact's links to other records, its display name and two lookups over the whole
 * store. The link methods pass a Rel slot to Record, while the static lookups have no record to
 * ask for a store and so go through DBWorker. A missing store is reported as an empty result,
 * which callers cannot tell from a store without matching contacts.
 */
#include "store/EntityContacts.h"

#include "store/DBWorker.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContactGroup.h"
#include "store/EntityEmail.h"
#include "store/EntityNote.h"
#include "store/EntityPhone.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/EntityURL.h"
#include "store/StoreHooks.h"

void EntityContacts::addTaskObject(EntityTask *v)
{
    addToMany(Rel::task, v);
}

void EntityContacts::removeTaskObject(EntityTask *v)
{
    removeFromMany(Rel::task, v);
}

void EntityContacts::addProjectObject(EntityProject *v)
{
    addToMany(Rel::project, v);
}

void EntityContacts::removeProjectObject(EntityProject *v)
{
    removeFromMany(Rel::project, v);
}

EntityCompany *EntityContacts::company() const
{
    // The cast is not checked at run time, so the Company slot must hold nothing but EntityCompany
    // records; a null link stays null.
    return static_cast<EntityCompany *>(toOne(Rel::company));
}

void EntityContacts::setCompany(EntityCompany *v)
{
    setToOne(Rel::company, v);
}

EntityContactCategory *EntityContacts::contactCategory() const
{
    return static_cast<EntityContactCategory *>(toOne(Rel::contactCategory));
}

void EntityContacts::setContactCategory(EntityContactCategory *v)
{
    setToOne(Rel::contactCategory, v);
}

void EntityContacts::addPhoneObject(EntityPhone *v)
{
    addToMany(Rel::phone, v);
}

void EntityContacts::removePhoneObject(EntityPhone *v)
{
    removeFromMany(Rel::phone, v);
}

void EntityContacts::addEmailObject(EntityEmail *v)
{
    addToMany(Rel::email, v);
}

void EntityContacts::removeEmailObject(EntityEmail *v)
{
    removeFromMany(Rel::email, v);
}

void EntityContacts::addUrlObject(EntityURL *v)
{
    addToMany(Rel::url, v);
}

void EntityContacts::removeUrlObject(EntityURL *v)
{
    removeFromMany(Rel::url, v);
}

void EntityContacts::addAddressObject(EntityAddress *v)
{
    addToMany(Rel::address, v);
}

void EntityContacts::removeAddressObject(EntityAddress *v)
{
    removeFromMany(Rel::address, v);
}

void EntityContacts::addNoteObject(EntityNote *v)
{
    addToMany(Rel::note, v);
}

void EntityContacts::removeNoteObject(EntityNote *v)
{
    removeFromMany(Rel::note, v);
}

void EntityContacts::addContactGroupObject(EntityContactGroup *v)
{
    addToMany(Rel::contactGroup, v);
}

void EntityContacts::removeContactGroupObject(EntityContactGroup *v)
{
    removeFromMany(Rel::contactGroup, v);
}

QString EntityContacts::fullName() const
{
    // Asks the hook for the order on each call, which is why a loop over many contacts should ask
    // once and pass the number to the other overload.
    return fullName(StoreHooks::displayOrder());
}

QString EntityContacts::fullName(int order) const
{
    const QString first = text(Attr::firstName);
    const QString last = text(Attr::lastName);
    // With Ann and Bell, order 0 gives "Ann Bell" and another order gives "Bell Ann"; the space is
    // added only when both parts have text.
    if (!first.isEmpty() && !last.isEmpty())
        return order == 0 ? first + QLatin1Char(' ') + last : last + QLatin1Char(' ') + first;
    if (!first.isEmpty())
        return first;
    if (!last.isEmpty())
        return last;
    // With no name at all the result is empty but not a null QString.
    return QStringLiteral("");
}

// Shares its name with the getter but is static and takes two arguments. It scans the contacts one
// by one and stops at the first match in the store's order, so duplicates are never reported.
EntityContacts *EntityContacts::firstName(const QString &firstName, const QString &lastName)
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return nullptr;
    for (EntityContacts *c : s->all<EntityContacts>())
        if (!c->isNull(Attr::firstName) && !c->isNull(Attr::lastName) && c->firstName() == firstName &&
            c->lastName() == lastName)
            return c;
    return nullptr;
}

std::vector<EntityContacts *> EntityContacts::contacts()
{
    ObjectStore *s = DBWorker::store();
    // The vector holds pointers to the records, not copies of them, so changes made through it
    // reach the contacts themselves.
    return s ? s->all<EntityContacts>().toVector() : std::vector<EntityContacts *>();
}
