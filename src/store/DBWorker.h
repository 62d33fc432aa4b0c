#pragma once

#include "platform/objectstore/ObjectStore.h"

#include <QString>
#include <functional>
#include <vector>

class EntityAddressType;
class EntityCategory;
class EntityCompany;
class EntityContactCategory;
class EntityContactGroup;
class EntityContacts;
class EntityEmailType;
class EntityLocation;
class EntityNote;
class EntityPhoneType;
class EntityProject;
class EntitySearchIndex;
class EntityURLType;

using ContactPredicate = std::function<bool(const EntityContacts *)>;

// The gateway to the active store (StoreStacks::managedObjectContext): save,
// record identifiers and the plain look-ups. Without a store every look-up
// answers empty.
class DBWorker
{
public:
    // Saves the active store when it has changes; returns the error (logged
    // as "Unresolved error %@, %@"), or no error. After a failure the changes
    // stay pending and the next save writes them.
    static StoreError saveContext();

    static QString getIdFromObject(const Record *record);
    // The live record of the active store named by the identifier; nullptr
    // for a deleted record, another store's record or garbage text.
    static Record *getObjectFromId(const QString &identifier);
    template <class T> static T *getObjectFromId(const QString &identifier)
    {
        ObjectStore *s = store();
        return s ? s->recordForIdentifier<T>(identifier) : nullptr;
    }

    // mode 0: categories with tasks; 1: without; other: all. By display title
    // (built-in titles localised), ignoring case.
    static std::vector<EntityCategory *> allCategories(int mode);
    static QString displayTitle(const EntityCategory *category);
    static std::vector<EntityContactCategory *> allContactCategories(int mode = -1);
    static bool categoryExists(const QString &title);
    // Contacts meeting every predicate, by firstName.
    static std::vector<EntityContacts *>
    selectContactsWithPredicates(const std::vector<ContactPredicate> &predicates);
    static std::vector<EntityContactGroup *> allContactPrivateGroup();
    static std::vector<EntityContactGroup *> allContactPrivateList();
    static std::vector<EntityContacts *> allContactWithImageName(const QString &name);
    static std::vector<EntityCompany *> allCompany();
    static std::vector<EntityNote *> allNote();
    static std::vector<EntityLocation *> allLocations();
    static std::vector<EntityPhoneType *> allPhoneType();
    static std::vector<EntityEmailType *> allEmailType();
    static std::vector<EntityAddressType *> allAddressType();
    static std::vector<EntityURLType *> allURLType();
    static std::vector<EntityProject *> allProjects();
    // Search rows whose string contains the text, ignoring case and diacritics.
    static std::vector<EntitySearchIndex *> searchEntityWithString(const QString &text);
    // The first location with this title (unchanged), or a new one, saved.
    static EntityLocation *saveLocation(const QString &title, double latitude, double longitude);

    // The active store, or nullptr.
    static ObjectStore *store();

    // Orders records by a text attribute, plain comparison, absent first.
    template <class T> static void sortByText(std::vector<T *> &records, int attr)
    {
        std::stable_sort(records.begin(), records.end(), [attr](const T *a, const T *b) {
            if (a->isNull(attr) || b->isNull(attr))
                return a->isNull(attr) && !b->isNull(attr);
            return a->text(attr) < b->text(attr);
        });
    }
};
