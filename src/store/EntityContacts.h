/*
 * Describes a contact: its own attributes, two to-one links (company and category) and sets of
 * tasks, projects, phones, emails, addresses and other records. Values live behind Record's slot
 * calls rather than in fields here. EntityContactGroup reads tasks, company and category to decide
 * who belongs to a condition-based group, so changing those links can change a group's computed
 * list.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// Forward declarations suffice for the pointers and set types named below; code that uses the
// linked records' members must include their own headers.
class EntityAddress;
class EntityCompany;
class EntityContactCategory;
class EntityContactGroup;
class EntityEmail;
class EntityNote;
class EntityPhone;
class EntityProject;
class EntityTask;
class EntityURL;

// One contact person.
class EntityContacts : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Contacts;
    struct Attr {
        // Attr and Rel are numbered separately from 0, so firstName and Rel::task are both 0. They
        // convert silently to int, so the compiler will not notice one used in place of the other.
        enum : int {
            firstName,
            lastName,
            birthday,
            photoName,
            keyPhoto,
        };
    };
    struct Rel {
        enum : int {
            task,
            project,
            company,
            contactCategory,
            phone,
            email,
            url,
            address,
            note,
            contactGroup,
        };
    };

    // Unset and empty are distinct states in the store: the group sort and the name lookup test
    // isNull on this slot instead of relying on the text.
    QString firstName() const { return text(Attr::firstName); }
    void setFirstName(const QString &v) { setText(Attr::firstName, v); }
    QString lastName() const { return text(Attr::lastName); }
    void setLastName(const QString &v) { setText(Attr::lastName, v); }
    QDateTime birthday() const { return date(Attr::birthday); }
    void setBirthday(const QDateTime &v) { setDate(Attr::birthday, v); }
    QString photoName() const { return text(Attr::photoName); }
    void setPhotoName(const QString &v) { setText(Attr::photoName, v); }
    int keyPhoto() const { return int(integer(Attr::keyPhoto)); }
    void setKeyPhoto(int v) { setInteger(Attr::keyPhoto, v); }
    // Whether this set is empty is what a group's criteria 1 and 2 test.
    RecordSet<EntityTask> task() const { return RecordSet<EntityTask>(toMany(Rel::task)); }
    void addTaskObject(EntityTask *v);
    void removeTaskObject(EntityTask *v);
    RecordSet<EntityProject> project() const { return RecordSet<EntityProject>(toMany(Rel::project)); }
    void addProjectObject(EntityProject *v);
    void removeProjectObject(EntityProject *v);
    // nullptr means no company, and a group with allCompanies off and no companies chosen selects
    // exactly such contacts.
    EntityCompany *company() const;
    void setCompany(EntityCompany *v);
    // Works like company() for groups: nullptr is matched by a group with allCategories off and no
    // categories chosen.
    EntityContactCategory *contactCategory() const;
    void setContactCategory(EntityContactCategory *v);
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
    RecordSet<EntityNote> note() const { return RecordSet<EntityNote>(toMany(Rel::note)); }
    void addNoteObject(EntityNote *v);
    void removeNoteObject(EntityNote *v);
    // These are the stored links only; a group that finds this contact through its conditions does
    // not add itself here.
    RecordSet<EntityContactGroup> contactGroup() const
    {
        return RecordSet<EntityContactGroup>(toMany(Rel::contactGroup));
    }
    void addContactGroupObject(EntityContactGroup *v);
    void removeContactGroupObject(EntityContactGroup *v);

    // The display name by the contact name order (StoreHooks): given name
    // first for order 0, family name first otherwise; one part alone as is.
    QString fullName() const;
    // The same for a name order already asked (lists ask it once).
    QString fullName(int order) const;
    // The first contact with exactly these names, or nullptr.
    static EntityContacts *firstName(const QString &firstName, const QString &lastName);
    // Every contact, no order.
    static std::vector<EntityContacts *> contacts();
};
