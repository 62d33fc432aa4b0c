/*
 * Changes a company's seven to-many links, counts its employees and looks a company up by title.
 * Each add and remove method passes its own Rel position and the pointer to the base class, and
 * calls no save itself. The employee count is not stored but taken from the contact links when
 * asked for.
 */
#include "store/EntityCompany.h"

#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityAddress.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityPhone.h"
#include "store/EntityTask.h"
#include "store/EntityURL.h"

void EntityCompany::addTaskObject(EntityTask *v)
{
    addToMany(Rel::task, v);
}

void EntityCompany::removeTaskObject(EntityTask *v)
{
    removeFromMany(Rel::task, v);
}

void EntityCompany::addContactObject(EntityContacts *v)
{
    addToMany(Rel::contact, v);
}

void EntityCompany::removeContactObject(EntityContacts *v)
{
    removeFromMany(Rel::contact, v);
}

void EntityCompany::addPhoneObject(EntityPhone *v)
{
    addToMany(Rel::phone, v);
}

void EntityCompany::removePhoneObject(EntityPhone *v)
{
    removeFromMany(Rel::phone, v);
}

void EntityCompany::addEmailObject(EntityEmail *v)
{
    addToMany(Rel::email, v);
}

void EntityCompany::removeEmailObject(EntityEmail *v)
{
    removeFromMany(Rel::email, v);
}

void EntityCompany::addUrlObject(EntityURL *v)
{
    addToMany(Rel::url, v);
}

void EntityCompany::removeUrlObject(EntityURL *v)
{
    removeFromMany(Rel::url, v);
}

void EntityCompany::addAddressObject(EntityAddress *v)
{
    addToMany(Rel::address, v);
}

void EntityCompany::removeAddressObject(EntityAddress *v)
{
    removeFromMany(Rel::address, v);
}

void EntityCompany::addContactGroupObject(EntityContactGroup *v)
{
    addToMany(Rel::contactGroup, v);
}

void EntityCompany::removeContactGroupObject(EntityContactGroup *v)
{
    removeFromMany(Rel::contactGroup, v);
}

QString EntityCompany::employees() const
{
    // The number comes first, then a space and the localised word: three linked contacts give "3 "
    // and the word, none give "0 " and the word.
    return QString::number(contact().size()) + QLatin1Char(' ') + QMLocalized("employees");
}

EntityCompany *EntityCompany::name(const QString &name)
{
    ObjectStore *s = DBWorker::store();
    // nullptr therefore means either that no store is open or that no title matched; a caller
    // cannot tell which.
    if (!s)
        return nullptr;
    const auto found = s->find(EntityIndex, Attr::title, name);
    // When several companies share the title, the first one found is answered. The cast relies on
    // find() being limited to EntityIndex.
    return found.empty() ? nullptr : static_cast<EntityCompany *>(found.front());
}
