/*
 * Gives a store the records and settings a new installation starts from. startValueUserDefaults
 * drives it: it notes the first-run time, seeds the active store and saves once if there is one,
 * then writes the filter settings. Each step looks up what is already there and adds only what is
 * missing, so running it again makes no duplicates. The three seeding functions can also be called
 * one by one with another store or with null, and they leave saving to their caller.
 */
#include "shell/welcome/StartWindowController.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityAddressType.h"
#include "store/EntityCategory.h"
#include "store/EntityContactCategory.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/FilterRecord.h"
#include "store/StoreStacks.h"

#include <QVariantList>

namespace
{

// Null stands for the active store. That can be null as well when none is open, so callers test
// the result again before using it.
ObjectStore *storeOr(ObjectStore *store)
{
    return store ? store : StoreStacks::managedObjectContext();
}

// Records of a kind whose title equals `title` exactly.
template <class T> bool hasTitle(ObjectStore *store, const QString &title)
{
    // The match is case-sensitive and looks at the title alone. A seeded record that was renamed
    // therefore counts as missing, and the next run creates its seed again beside it.
    for (T *r : store->all<T>())
        if (r->title() == title)
            return true;
    return false;
}

// One type list: a missing title gets its position in the list as index,
// also when titles before it already existed.
template <class T> void seedTypes(ObjectStore *store, std::initializer_list<const char *> titles)
{
    // Taken once, so records created by the same call share one creation date.
    const QDateTime now = Clock::now();
    int index = 0;
    for (const char *t : titles) {
        const QString title = QString::fromUtf8(t);
        if (!hasTitle<T>(store, title)) {
            T *r = store->create<T>();
            r->setTitle(title);
            r->setCreationDate(now);
            r->setIndex(index);
        }
        // Counts titles that were skipped too: with "home" present and "work" missing, "work"
        // still gets 1, not 0.
        ++index;
    }
}

// Takes channels from 0 to 255 and stores them as fractions from 0 to 1, fully opaque: 64 becomes
// about 0.251. The divisor must stay a floating-point number, since integer division would turn
// every channel below 255 into 0.
template <class T> void setColor(T *r, int red, int green, int blue)
{
    r->setColorR(red / 255.0);
    r->setColorG(green / 255.0);
    r->setColorB(blue / 255.0);
    r->setColorA(1.0);
}

// Tests whether the key is present, not what it holds, so a stored false, 0 or empty map is kept.
void writeWhenMissing(const QString &key, const QVariant &value)
{
    UserDefaults &defaults = UserDefaults::standard();
    if (!defaults.contains(key))
        defaults.setValue(key, value);
}

} // namespace

void StartWindowController::startValueUserDefaults()
{
    // Later calls find the key and leave the time of the first one in place.
    writeWhenMissing(QStringLiteral("FirstRun"), Clock::now());
    if (ObjectStore *store = StoreStacks::managedObjectContext()) {
        // Seeding comes before the save so that one save covers all the new records. The store
        // passed here is the active one, which is also the one saveContextAndGoOn writes.
        seedRecords(store);
        DBWorker::saveContextAndGoOn();
    }
    // Outside the store check: the filter settings do not depend on the store and are written even
    // when none is open.
    writeFilterDefaults();
}

// Does not save, so a caller that passes its own store decides when its records are written.
void StartWindowController::seedRecords(ObjectStore *store)
{
    saveCustomType(store);
    saveCustomCategory(store);
    saveCustomCategoryContacts(store);
}

void StartWindowController::saveCustomType(ObjectStore *store)
{
    store = storeOr(store);
    if (!store)
        return;
    // The contacts import maps labels by position in these lists: keep the
    // order, with "other" last.
    seedTypes<EntityURLType>(store, {"home", "work", "Facebook", "Twitter", "LinkedIn", "other"});
    seedTypes<EntityPhoneType>(
        store, {"home", "work", "iPhone", "mobile", "main", "home fax", "work fax", "pager", "other"});
    seedTypes<EntityEmailType>(store, {"home", "work", "iCloud", "other"});
    seedTypes<EntityAddressType>(store, {"home", "work", "other"});
}

void StartWindowController::saveCustomCategory(ObjectStore *store)
{
    store = storeOr(store);
    if (!store)
        return;
    struct Seed {
        const char *title;
        int index, r, g, b;
    };
    // The indexes must stay below 6: DBWorker::displayTitle translates the titles of categories
    // under that bound and shows others as they are.
    static const Seed seeds[] = {
        {"Sport", 1, 64, 92, 196}, {"Personal", 2, 140, 193, 82}, {"HomeCategory", 3, 243, 156, 18},
        {"Work", 4, 233, 87, 63},  {"General", 5, 74, 137, 220},
    };
    const QDateTime now = Clock::now();
    for (const Seed &s : seeds) {
        const QString title = QString::fromUtf8(s.title);
        if (hasTitle<EntityCategory>(store, title))
            continue;
        EntityCategory *c = store->create<EntityCategory>();
        c->setTitle(title);
        // "General" starts out explicitly as not the default; the check after the loop decides
        // whether it becomes it.
        if (s.index == 5)
            c->setDefaultCategory(false);
        c->setCreationDate(now);
        c->setIndex(s.index);
        setColor(c, s.r, s.g, s.b);
    }
    // No default category yet: "General" becomes it. Marked here rather than
    // through setCustom, which saves the active store, so a store of the
    // sample generator is left unsaved like the other seeds.
    bool hasDefault = false;
    EntityCategory *general = nullptr;
    // Looks at every category, not just the seeds, so a default the user chose elsewhere keeps its
    // role. If several are titled "General", the first in the store's order is taken.
    for (EntityCategory *c : store->all<EntityCategory>()) {
        hasDefault = hasDefault || c->defaultCategory();
        if (!general && c->title() == QLatin1String("General"))
            general = c;
    }
    if (!hasDefault && general)
        general->setDefaultCategory(true);
}

void StartWindowController::saveCustomCategoryContacts(ObjectStore *store)
{
    store = storeOr(store);
    if (!store)
        return;
    struct Seed {
        const char *title;
        int r, g, b;
    };
    // These get no index. DBWorker::allContactCategories sorts by title, so the order of this
    // table does not affect that list.
    static const Seed seeds[] = {
        {"Administrative", 218, 68, 83}, {"Classmate", 233, 87, 63},  {"Client", 140, 193, 82},
        {"Competitor", 218, 174, 220},   {"Coworker", 241, 106, 107}, {"Employee", 246, 187, 66},
        {"Friend", 59, 175, 218},        {"Lead", 110, 220, 188},     {"Personal", 64, 92, 196},
        {"Vendor", 26, 188, 156},        {"Owner", 46, 204, 113},     {"Trainer", 52, 152, 219},
    };
    const QDateTime now = Clock::now();
    for (const Seed &s : seeds) {
        const QString title = QString::fromUtf8(s.title);
        if (hasTitle<EntityContactCategory>(store, title))
            continue;
        EntityContactCategory *c = store->create<EntityContactCategory>();
        c->setTitle(title);
        c->setCreationDate(now);
        setColor(c, s.r, s.g, s.b);
    }
}

void StartWindowController::writeFilterDefaults()
{
    // Each key is checked separately, so a setting that is missing alone is filled in without
    // resetting the other three.
    writeWhenMissing(QStringLiteral("TaskFilters"), defaultTaskFilters());
    writeWhenMissing(QStringLiteral("ProjectsFilters"), defaultProjectsFilters());
    writeWhenMissing(QStringLiteral("ContactsFilters"), defaultContactsFilters());
    writeWhenMissing(QStringLiteral("TaskGrouped"), defaultTaskGrouped());
    UserDefaults::standard().synchronize();
}

QVariantMap StartWindowController::defaultTaskFilters()
{
    return FilterRecord::firstRunTaskFilters();
}

QVariantMap StartWindowController::defaultProjectsFilters()
{
    return FilterRecord::firstRun(FilterRecord::Kind::Projects).toMap();
}

QVariantMap StartWindowController::defaultContactsFilters()
{
    return FilterRecord::firstRun(FilterRecord::Kind::Contacts).toMap();
}

QVariantMap StartWindowController::defaultTaskGrouped()
{
    QVariantMap grouped;
    // Gives four entries, "0" to "3", each holding -1. The slots are text because a QVariantMap
    // has string keys.
    for (const char *slot : {"0", "1", "2", "3"})
        grouped.insert(QString::fromLatin1(slot), -1);
    return grouped;
}
