#pragma once

#include "platform/objectstore/ObjectStore.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <variant>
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
class EntityTask;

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

    // --- calendar and dashboard queries (DBWorkerCalendarQueries.cpp)
    // Days are calendar days of the local time zone: 00:00:00 to 23:59:59.
    // Every list of tasks leaves out the hidden ones (filterHiddenTasks).
    using FetchPredicate = std::function<bool(const Record *)>;
    // A sort descriptor: negative, 0 or positive as a orders before, with or
    // after b.
    using FetchOrder = std::function<int(const Record *, const Record *)>;
    // One row of the dashboard's week and overdue blocks: a day (its start),
    // a task, a project, or the one text "No events".
    using BlockRow = std::variant<QDateTime, EntityTask *, EntityProject *, QString>;

    // ToDos whose start and due days enclose the day, done ones too, by
    // title Z to A (locale order, ignoring case).
    static std::vector<EntityTask *> calendarDayAllDayTasks(const QDateTime &day);
    // Appointments and Email/Calls due within the day, in store order.
    static std::vector<EntityTask *> calendarDayOtherTasks(const QDateTime &day);
    static std::vector<EntityTask *> getTimeItemsForDate(const QDateTime &day);
    // Open tasks not marked Someday that the month view shows from the first
    // date's day to the last date's day: overlapping ToDos, Appointments
    // wholly inside, Email/Calls due inside; longest span first.
    static std::vector<EntityTask *> calendarMonthTasks(const QDateTime &first, const QDateTime &last);
    static std::vector<EntityTask *> tasksHaveReminder();
    // By due date, latest first.
    static std::vector<EntityTask *> getAllTasksWithAlert();
    static std::vector<EntityTask *> getAllTasks();
    // The dock badge: open tasks past their due time; a ToDo from the day
    // after its due day.
    static unsigned countStaleTasks();
    // Today and the next six days: each day with items, followed by its
    // projects and tasks.
    static std::vector<BlockRow> getWeekBlockData();
    // Open tasks due before today.
    static std::vector<BlockRow> getOverdueBlockData();
    // The records of a kind (by entity name) meeting every predicate, sorted
    // by the descriptors in turn; tasks without the hidden ones. An unknown or
    // empty name gives none.
    static std::vector<Record *> getAllObjectsOFEntity(const QString &entityName,
                                                       const std::vector<FetchOrder> &sortDescriptors = {},
                                                       const std::vector<FetchPredicate> &predicates = {});
    // The one place where the task queries above leave out hidden tasks.
    static std::vector<EntityTask *> filterHiddenTasks(std::vector<EntityTask *> tasks);
    // --- end of calendar and dashboard queries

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
