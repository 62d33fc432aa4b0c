/*
 * Presents a generic Record as a company. Its own properties go through Attr positions and its
 * links through Rel positions, both handed to the base class, so the object adds no data members.
 * The to-many getters wrap what the base class answers in a typed RecordSet, and the matching add
 * and remove methods change the link. The static name() is the way in from a title to a record.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Declared only: code that uses the members of a linked record must include that class's header
// itself.
class EntityAddress;
class EntityContactGroup;
class EntityContacts;
class EntityEmail;
class EntityPhone;
class EntityTask;
class EntityURL;

// One company.
class EntityCompany : public Record
{
public:
    // name() searches by this kind and then casts the result to EntityCompany without a check, so
    // the two must stay in step.
    static constexpr int EntityIndex = StoreEntity::Company;
    struct Attr {
        // Positions from 0 to 3 in this order; a name put in the middle shifts those after it.
        enum : int {
            title,
            details,
            photoName,
            keyPhoto,
        };
    };
    struct Rel {
        // A separate count, from task at 0 to contactGroup at 6, so title and task share the
        // number 0 and must not be swapped.
        enum : int {
            task,
            contact,
            phone,
            email,
            url,
            address,
            contactGroup,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    QString details() const { return text(Attr::details); }
    void setDetails(const QString &v) { setText(Attr::details, v); }
    QString photoName() const { return text(Attr::photoName); }
    void setPhotoName(const QString &v) { setText(Attr::photoName, v); }
    int keyPhoto() const { return int(integer(Attr::keyPhoto)); }
    void setKeyPhoto(int v) { setInteger(Attr::keyPhoto, v); }
    // The element type is stated here by hand and must agree with the Rel position, as nothing in
    // the call ties the two together.
    RecordSet<EntityTask> task() const { return RecordSet<EntityTask>(toMany(Rel::task)); }
    void addTaskObject(EntityTask *v);
    void removeTaskObject(EntityTask *v);
    // employees() takes its number from the size of this set.
    RecordSet<EntityContacts> contact() const { return RecordSet<EntityContacts>(toMany(Rel::contact)); }
    void addContactObject(EntityContacts *v);
    void removeContactObject(EntityContacts *v);
    RecordSet<EntityPhone> phone() const { return RecordSet<EntityPhone>(toMany(Rel::phone)); }
    void addPhoneObject(EntityPhone *v);
    void removePhoneObject(EntityPhone *v);
    RecordSet<EntityEmail> email() const { return RecordSet<EntityEmail>(toMany(Rel::email)); }
    void addEmailObject(EntityEmail *v);
    void removeEmailObject(EntityEmail *v);
    RecordSet<EntityURL> url() const { return RecordSet<EntityURL>(toMany(Rel::url)); }
    void addUrlObject(EntityURL *v);
    void removeUrlObject(EntityURL *v);
    RecordSet<EntityAddress> address() const { return RecordSet<EntityAddress>(toMany(Rel::address)); }
    void addAddressObject(EntityAddress *v);
    void removeAddressObject(EntityAddress *v);
    RecordSet<EntityContactGroup> contactGroup() const
    {
        return RecordSet<EntityContactGroup>(toMany(Rel::contactGroup));
    }
    void addContactGroupObject(EntityContactGroup *v);
    void removeContactGroupObject(EntityContactGroup *v);

    // The number of employees and the localised word "employees".
    QString employees() const;
    // The first company titled exactly `name`, or nullptr.
    static EntityCompany *name(const QString &name);
};
