#pragma once

#include "platform/objectstore/ObjectStore.h"
#include "store/TaskListItem.h"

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
class EntityTask;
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

    // --- calendar and dashboard queries (DBWorkerCalendarQueries.cpp)
    // Days are calendar days of the local time zone: 00:00:00 to 23:59:59.
    // Every list of tasks leaves out the hidden ones (hideNotAccessTasksFromArray).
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
    // --- end of calendar and dashboard queries

    // --- hidden tasks
    // True while the sample store is active.
    static bool isSample();
    // The tasks without those of unchosen system calendars, order kept; the
    // list itself in the sample store.
    static std::vector<EntityTask *> hideNotAccessTasksFromArray(const std::vector<EntityTask *> &tasks);

    // --- task lists (computed afresh from the store, "now" and the calendar choice)
    static std::vector<EntityTask *> allInboxTasks();
    static std::vector<EntityTask *> allTodayTasks();
    static std::vector<EntityTask *> allScheduledTasks();
    static std::vector<EntityTask *> allSomedayTasks();
    static std::vector<EntityTask *> allNotDoneTasks();
    // Mode 0 by category, 1 by project, 2 by priority; any other: empty.
    static TaskList allTodayTasksGrouped(int mode);
    static TaskList allScheduledTasksGrouped(int mode);
    static TaskList allSomedayTasksGrouped(int mode);
    static TaskList allNotDoneTasksGrouped(int mode);
    // Sectioned by day of expirationDate, oldest first; empty when none.
    static TaskList allDoneTasks();
    static TaskList allTasksWithDelegates();
    static std::vector<EntityTask *> allDoneTasksNoGroup();
    static std::vector<EntityTask *> allTasksWithDelegatesNoGroup();
    static std::vector<EntityTask *> allTasksWithCategoryNoGroup();
    static std::vector<EntityTask *> getTasksWithoutCategories();
    static std::vector<EntityTask *> allTasks();
    static std::vector<EntityTask *> getSampleNotDoneTask();
    // The highest Inbox position of any ToDo without a start date; 0 if none.
    static int maxPositionTaskInbox();
    // Moves the dragged rows of the shown Inbox before the row `toIndex`,
    // renumbers the whole Inbox 1..n, posts "PositionInboxTask" and saves.
    static void newPositionInboxTask(const std::vector<int> &rows, int toIndex,
                                     const std::vector<EntityTask *> &currentTasks);

    // --- sort orders (keys computed once; stable; defined for any input)
    static std::vector<EntityTask *> sortToday(std::vector<EntityTask *> tasks);
    // Dated tasks by effective due date ascending (ties keep their order),
    // then the undated Someday tasks, then the other undated ones.
    static std::vector<EntityTask *> dueDateArrayComparator(std::vector<EntityTask *> tasks);
    static std::vector<EntityTask *> sortNotDone(std::vector<EntityTask *> tasks);
    static std::vector<EntityTask *> dueDateWithSomedayArrayComparator(std::vector<EntityTask *> tasks);
    // By title, then by scheduled date ascending; tasks without one last.
    static std::vector<EntityTask *> sortScheduled(std::vector<EntityTask *> tasks);
    // By full name, plain comparison, empty names first.
    static std::vector<EntityContacts *> sortContacta(std::vector<EntityContacts *> contacts);
    // Projects with a due date ascending by it; the others after, in order.
    static std::vector<EntityProject *> sortProjects(std::vector<EntityProject *> projects);
    // A ToDo's due date counts as the end of its day; none without dueDate.
    static std::optional<qint64> effectiveDueDate(const EntityTask *task);
    static std::optional<qint64> scheduledDate(const EntityTask *task);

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
