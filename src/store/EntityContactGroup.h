/*
 * Describes a contact group whose members are either linked by hand or computed from conditions.
 * The settings and the links to companies and categories are kept through Record's slot calls,
 * predicateContactsArray reads them to build the tests, and allDelegateds applies those tests. The
 * computed list is not written back to contacts(), so it is worked out afresh on each call.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Declared rather than included: EntityContacts.h names this class in turn, and two headers
// including each other would be circular.
class EntityCompany;
class EntityContactCategory;
class EntityContacts;

// A named group of contacts: hand-picked (useGeneralFilter 0) or a list defined by conditions (unset or 1).
class EntityContactGroup : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::ContactGroup;
    struct Attr {
        enum : int {
            title,
            useGeneralFilter,
            criteria,
            allCompanies,
            allCategories,
        };
    };
    struct Rel {
        enum : int {
            contacts,
            companies,
            categories,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    // Three states are kept apart here, since unset and false mean different forms of group;
    // reading it as a plain bool would merge them.
    std::optional<bool> useGeneralFilter() const { return optionalBoolean(Attr::useGeneralFilter); }
    void setUseGeneralFilter(std::optional<bool> v) { setOptionalBoolean(Attr::useGeneralFilter, v); }
    // Read by predicateContactsArray as 1 for contacts with tasks and 2 for contacts without;
    // other values leave tasks out of the conditions.
    int criteria() const { return int(integer(Attr::criteria)); }
    void setCriteria(int v) { setInteger(Attr::criteria, v); }
    // While true, companies() is ignored by the conditions; allCategories does the same for
    // categories().
    bool allCompanies() const { return boolean(Attr::allCompanies); }
    void setAllCompanies(bool v) { setBoolean(Attr::allCompanies, v); }
    bool allCategories() const { return boolean(Attr::allCategories); }
    void setAllCategories(bool v) { setBoolean(Attr::allCategories, v); }
    RecordSet<EntityContacts> contacts() const { return RecordSet<EntityContacts>(toMany(Rel::contacts)); }
    void addContactsObject(EntityContacts *v);
    void removeContactsObject(EntityContacts *v);
    RecordSet<EntityCompany> companies() const { return RecordSet<EntityCompany>(toMany(Rel::companies)); }
    void addCompaniesObject(EntityCompany *v);
    void removeCompaniesObject(EntityCompany *v);
    RecordSet<EntityContactCategory> categories() const
    {
        return RecordSet<EntityContactCategory>(toMany(Rel::categories));
    }
    void addCategoriesObject(EntityContactCategory *v);
    void removeCategoriesObject(EntityContactCategory *v);

    // The conditions of a list-form group, in order (an empty list matches
    // every contact).
    std::vector<std::function<bool(const EntityContacts *)>> predicateContactsArray() const;
    // The contacts meeting all of them, by firstName then lastName.
    std::vector<EntityContacts *> allDelegateds() const;
};
