#pragma once

#include <QDeadlineTimer>

#include "platform/objectstore/ObjectStore.h"
#include "store/CalendarEventInfo.h"
#include "store/TaskListItem.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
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
using TaskPredicate = std::function<bool(const EntityTask *)>;
using ProjectPredicate = std::function<bool(const EntityProject *)>;

// The gateway to the active store (StoreStacks::managedObjectContext): save,
// record identifiers and the plain look-ups. Without a store every look-up
// answers empty.
class DBWorker
{
public:
    // Saves the active store when it has changes; returns the error (logged
    // as "Unresolved error %@, %@"), or no error. After a failure the changes
    // stay pending and the next save writes them. The first failure after a
    // successful save is told to the user (StoreHooks::saveFailed) unless
    // the caller tells the user itself (the quit path). A save that finds
    // the store's file removed, replaced or written over writes everything
    // to a new store file first (see checkStoreFile) and then saves there.
    //
    // With Durability::Soon the save does not wait for the disk (see
    // ObjectStore::save); one that comes while the store's log is being
    // started over is postponed (StoreError::Postponed: nothing written,
    // nothing told), for the caller to save again later.
    enum class FailureNotice { Tell, CallerTells };
    [[nodiscard]] static StoreError
    saveContext(FailureNotice notice = FailureNotice::Tell,
                ObjectStore::Durability durability = ObjectStore::Durability::Now);
    // A user's save that does not wait for the disk (Durability::Soon: a
    // power cut in the next moments may take it back, a crash of the app
    // never does). A sync of it that fails is told like any failed save
    // once the store's thread has tried it (the changes kept, the next save
    // tries them again). While the store's log is being started over it
    // waits for its turn (Durability::SoonInTurn), never postponed.
    [[nodiscard]] static StoreError saveContextSoon();
    // The save of a caller that goes on whatever the outcome: a failure is
    // logged (and told) by saveContext and the changes stay pending for the next save.
    static void saveContextAndGoOn();
    // Changes a save kept because the disk had no room or could not be
    // written (StoreError::DiskFull, ReadOnly), or held only in memory
    // because a new store file could not be written, are saved again:
    // saveContext calls it every few seconds on its own while they wait,
    // and the app at each activation. Nothing when no changes wait.
    static void retryKeptChanges();
    // The active store's file checked (at each activation): a file removed
    // or replaced while open has everything written to a new store file at
    // once (told by StoreHooks::storeWrittenAnew); only when that fails is
    // it told (once, StoreHooks::storeFileGone), and the answer is false.
    static bool checkStoreFile();
    // Everything the active store holds, unsaved changes too, written to a
    // new store file at its path (ObjectStore::writeNewFile); after a
    // damaged file, with the search rows made afresh.
    // *told: what was done, in the user's words.
    [[nodiscard]] static StoreError writeNewStoreFile(QString *movedAside = nullptr, QString *told = nullptr);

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
    // Days are calendar days of the local time zone (DayBounds): from the
    // date's first instant up to the next date's first instant.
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
    // The same for the days from the first date's day to the last date's
    // day in one pass: ToDos enclosing any of them.
    static std::vector<EntityTask *> calendarAllDayTasks(const QDateTime &first, const QDateTime &last);
    // Appointments and Email/Calls due within the day, in store order.
    static std::vector<EntityTask *> calendarDayOtherTasks(const QDateTime &day);
    // The same for `days` consecutive days from the first date's day in one
    // pass: one list per day, each as calendarDayOtherTasks gives it.
    static std::vector<std::vector<EntityTask *>> calendarDaysOtherTasks(const QDateTime &first, int days);
    static std::vector<EntityTask *> getTimeItemsForDate(const QDateTime &day);
    // Open tasks not marked Someday that the month view shows from the first
    // date's day to the last date's day: overlapping ToDos, Appointments
    // wholly inside, Email/Calls due inside; longest span first.
    static std::vector<EntityTask *> calendarMonthTasks(const QDateTime &first, const QDateTime &last);
    static std::vector<EntityTask *> tasksHaveReminder();
    // By due date, latest first.
    static std::vector<EntityTask *> getAllTasksWithAlert();
    static std::vector<EntityTask *> getAllTasks();
    // The tasks keep accepts, in the store's order.
    static std::vector<EntityTask *> tasksWhere(const std::function<bool(const EntityTask *)> &keep);
    // The dock badge: open tasks past their due time; a ToDo from the day
    // after its due day.
    static unsigned countStaleTasks();
    // Today and the next six days: each day with items, followed by its
    // projects and tasks.
    static std::vector<BlockRow> getWeekBlockData();
    // Open tasks due before today.
    static std::vector<BlockRow> getOverdueBlockData();
    // The same answers without a copy: the block keeps its rows, and
    // whoever shows them shares them (tens of thousands of overdue rows).
    using BlockRows = std::shared_ptr<const std::vector<BlockRow>>;
    static BlockRows weekBlockRows();
    static BlockRows overdueBlockRows();
    // Differs whenever the block's answer was made afresh: a view showing
    // the rows of an answer of the same generation shows them as they are.
    // Both blocks keep their last answer while no saved change touches them.
    static quint64 weekBlockGeneration();
    static quint64 overdueBlockGeneration();
    // Whether asking for the overdue block now would order a very large
    // store's overdue tasks by comparing their titles, while the title order
    // begun at the open (listTitleRanksPending) is a moment from sparing
    // that: the dashboard then waits for it. False when the last answer
    // still holds.
    static bool overdueBlockWaits();
    // Begins the overdue block's answer ahead, unless the last one still
    // holds: the tasks picked now, their order made on another thread and
    // taken by the next query (overdueBlockWaits() meanwhile) while the
    // store stays as it was.
    static void prepareOverdueBlock();
    // The records of a kind (by entity name) meeting every predicate, sorted
    // by the descriptors in turn; tasks without the hidden ones. An unknown or
    // empty name gives none.
    static std::vector<Record *> getAllObjectsOFEntity(const QString &entityName,
                                                       const std::vector<FetchOrder> &sortDescriptors = {},
                                                       const std::vector<FetchPredicate> &predicates = {});
    // --- end of calendar and dashboard queries

    // The list queries' first-use work for a store just opened (the title
    // order of its tasks), begun beside the store's thread so the first list
    // shown does not wait for it.
    // In steps: the titles are copied a part at a time between the event
    // loop's events (the launch's way).
    static void prepareListQueries(ObjectStore *store, bool inSteps = false);
    // Tests: while held, the lists order their own rows as they do before
    // the title order begun at an open is ready.
    static void holdListTitleRanks(bool held);
    // Whether the title order begun at the open is still being made.
    static bool listTitleRanksPending();
    // The title order of the active store's tasks as a number per task slot
    // (ColumnScan's slots): equal titles have equal numbers, and a smaller
    // one orders first (a null title first, then the plain comparison of
    // the texts). nullptr while the order begun at the open is still being
    // made (or held), and without a store. Valid until the next change of
    // a title.
    static const quint32 *taskTitleRanks();
    // The title order brought up to date with at most `most` of the titles
    // set since a list last read it (a calendar pass's thousands of new
    // tasks), ahead of the lists that read it next: true when it is, false
    // when more are left for another step.
    static bool renewListTitleRanks(size_t most);
    // The launch's idle work, once the title order is ready: the order the
    // Not Done list and its groupings share (the Delegated list's too), and
    // the order of the contacts that head the Delegated list's groups, made
    // ahead of the first list that needs them. The Not Done order's tasks
    // are picked in one short step and ordered on another thread (it is
    // left to the list in a store of several hundred thousand tasks):
    // notDoneOrderPending() answers true until it is back, and keeps it for
    // the lists then. A change of the store since only means the list makes
    // it again.
    static void prepareNotDoneOrder();
    static bool notDoneOrderPending();
    // The contacts' names are read in steps of about stepMs: true while
    // there is more to read (call again, in an event of its own).
    static bool prepareContactOrder(int stepMs);

    // --- hidden tasks
    // True while the sample store is active.
    static bool isSample();
    // The tasks without those of unchosen system calendars, order kept; the
    // list itself in the sample store.
    static std::vector<EntityTask *> hideNotAccessTasksFromArray(const std::vector<EntityTask *> &tasks);

    // With calendar access, the tasks without the read-only ones
    // (EntityTask::isReadOnly: an absent flag is writable).
    static std::vector<EntityTask *> getAllModifyTasksFromTasks(const std::vector<EntityTask *> &tasks);
    // The first visible open task titled exactly `title`, by start date.
    static EntityTask *getFirstTaskByTitle(const QString &title);
    // Visible tasks linked to the event (a null identifier: to any event), by start date.
    static std::vector<EntityTask *> getAllTasksWithCalendarID(const QString &calendarID);
    // Makes the look-up that call uses a part at a time, until the deadline
    // (made whole at its first use otherwise); true once it is made.
    static bool prepareTasksWithCalendarID(const QDeadlineTimer &deadline);
    // Every task of the calendar titled `title` (none for a null title).
    static std::vector<EntityTask *> getAllTasksWithCalendarTitle(const QString &title);
    // Every task that has a calendar identifier text, by start date.
    static std::vector<EntityTask *> getAllTasksWithTypeCalendarIDIsNil();
    // Every task linked to an event, by start date.
    static std::vector<EntityTask *> getAllTasksWithOnlyCalendarIDs();
    // The task that stands for the event, or nullptr. Without an external
    // identifier only the title is matched.
    static EntityTask *getTaskByEvent(const CalendarEventInfo &event);
    // The tasks of each repeating series together (by start date), then each
    // unlinked dated task alone; undated unlinked tasks are dropped.
    static std::vector<std::vector<EntityTask *>>
    getTasksGroupedCalendarIDfromTasks(const std::vector<EntityTask *> &tasks);
    // At (0, 0): the locations titled `title`; otherwise those within
    // 0.0005 degrees of both coordinates, whatever their title.
    static std::vector<EntityLocation *> getLocationsByLatitude(double latitude, double longitude,
                                                                const QString &title);
    // The one-time conversion before the first calendar sync of version "3.0".
    static void handleBeforeAllCalendarsSync();
    static void setNilTasksForDefaultGeneral();
    static void setOurCalendarForAllTasksWithID();
    // Deletes the tasks of the calendar whose event no longer exists, then
    // saves. Nothing is deleted while the system calendar cannot be asked.
    static void removeAllTasksByCalendarIdentifier(const QString &identifierText);

    // --- task lists (computed afresh from the store, "now" and the calendar choice)
    static std::vector<EntityTask *> allInboxTasks(const QVariantMap &filter = {});
    static std::vector<EntityTask *> allTodayTasks(const QVariantMap &filter = {});
    static std::vector<EntityTask *> allScheduledTasks(const QVariantMap &filter = {});
    static std::vector<EntityTask *> allSomedayTasks(const QVariantMap &filter = {});
    static std::vector<EntityTask *> allNotDoneTasks(const QVariantMap &filter = {});
    // Mode 0 by category, 1 by project, 2 by priority; any other: empty.
    static TaskList allTodayTasksGrouped(int mode);
    static TaskList allScheduledTasksGrouped(int mode);
    static TaskList allSomedayTasksGrouped(int mode);
    static TaskList allNotDoneTasksGrouped(int mode);
    // Sectioned by day of expirationDate, oldest first; empty when none.
    static TaskList allDoneTasks();
    static TaskList allTasksWithDelegates();
    // A grouped list laid out: its tasks in the list's order, group after
    // group, and each group that has tasks with its header and how many it
    // holds. A table makes its rows straight from it (a list of a million
    // rows is not laid out twice); list() gives the same rows as a TaskList.
    struct GroupedTasks {
        std::vector<EntityTask *> tasks;
        std::vector<std::pair<TaskListItem, size_t>> groups;
        // Each group's header and tasks, a separator before each group but
        // the first and after the last.
        TaskList list() const;
    };
    // allTasksWithDelegates() laid out.
    static GroupedTasks allTasksWithDelegatesInGroups();
    static std::vector<EntityTask *> allDoneTasksNoGroup();
    static std::vector<EntityTask *> allTasksWithDelegatesNoGroup();
    static std::vector<EntityTask *> allTasksWithCategoryNoGroup();
    static std::vector<EntityTask *> getTasksWithoutCategories();
    static std::vector<EntityTask *> allTasks();
    static std::vector<EntityTask *> getSampleNotDoneTask();
    // How many tasks each list above holds without filter (Inbox, Today,
    // Scheduled, Someday, the open tasks with a category or a delegate, Not
    // Done, Done: allDoneTasksNoGroup), counted in one pass without ordering
    // them; and how many of Today's are overdue: due before now, a ToDo only
    // from the calendar day after its due day.
    struct TaskListCounts {
        int inbox = 0, today = 0, scheduled = 0, someday = 0, categories = 0, delegated = 0, notDone = 0,
            done = 0, todayOverdue = 0;
    };
    static TaskListCounts countTaskLists();
    // The highest Inbox position of any ToDo without a start date; 0 if none.
    static int maxPositionTaskInbox();
    // Moves the dragged rows of the shown Inbox before the row `toIndex`,
    // renumbers the whole Inbox 1..n, posts "PositionInboxTask" and saves.
    static void newPositionInboxTask(const std::vector<int> &rows, int toIndex,
                                     const std::vector<EntityTask *> &currentTasks);

    // --- filters: a persisted filter dictionary ({"Enabled", "Array": [{"Key",
    // "Enabled", "Value" or "From"/"To"}]}) as conditions combined by AND. An
    // empty map or a switched-off filter gives none; a value of the wrong
    // type gives none for its entry; records named by identifier are
    // compared by identifier, so a deleted record's identifier is met by no
    // record and another store's identifier is skipped.
    static std::vector<TaskPredicate> predicateTasks(const QVariantMap &filter);
    static std::vector<ProjectPredicate> predicateProjects(const QVariantMap &filter);
    static std::vector<ContactPredicate> predicateContacts(const QVariantMap &filter);
    // Index of the first entry whose "Key" is key, or -1.
    static int indexObject(const QString &key, const QVariantList &entries);
    // Contacts meeting the contact filter, in contact name order.
    static std::vector<EntityContacts *> allDelegateds(const QVariantMap &filter = {});
    // Projects meeting the project filter: by done date (open ones first),
    // then by due date.
    static std::vector<EntityProject *> allProjectsSortDueDate(const QVariantMap &filter = {});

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
    // Each run of projects with a due date ascending by it; a project without
    // one keeps its place.
    static std::vector<EntityProject *> sortProjects(std::vector<EntityProject *> projects);
    // A ToDo's due date counts as the end of its day; none without dueDate.
    static std::optional<qint64> effectiveDueDate(const EntityTask *task);
    static std::optional<qint64> scheduledDate(const EntityTask *task);

    // The active store, or nullptr.
    static ObjectStore *store();

    // Orders records by a text attribute, plain comparison, absent first.
    template <class T> static void sortByText(std::vector<T *> &records, int attr)
    {
        // Each text read once: a packed text is made anew at every read.
        std::vector<std::pair<QString, T *>> keyed;
        keyed.reserve(records.size());
        for (T *r : records)
            keyed.emplace_back(r->text(attr), r);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            if (a.first.isNull() || b.first.isNull())
                return a.first.isNull() && !b.first.isNull();
            return a.first < b.first;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            records[i] = keyed[i].second;
    }
};
