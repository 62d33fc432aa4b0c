/*
 * Checks how duplicate categories, phone types, contact categories and tasks are merged, both
 * while changes are imported and in a separate pass over the categories. The import tests first
 * save local records, then create the copies inside the callback of applyExternalChanges, and by
 * the time that call returns the merge has to be finished. Hooks installed by the fixture stand in
 * for the search index, the badge and the creation of calendar events, so the tests read counters
 * instead of real side effects. Some tests then restart the store to see what was really stored.
 */
#include "support/TaskValueArg.h"
#include "StoreFixture.h"

#include "store/DuplicateRemoval.h"
#include "store/EntityCategory.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <QHash>
#include <QTimeZone>

namespace duplicate_removal_test
{

namespace
{
// Builds a local date and time; leaving out hour and minute gives midnight, so cases that care
// about days alone can omit them.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Copies the store's tasks into a vector for counting and indexing. After a merge the deleted task
// is expected to be absent from it.
std::vector<EntityTask *> liveTasks(ObjectStore *s)
{
    return s->all<EntityTask>().toVector();
}
} // namespace

// Fixture shared by the merge tests and, through inheritance, by the parameterised ones. Each hook
// writes into a field here, and the tests compare those fields with what the merge should have
// asked for.
class DuplicateRemovalTest : public StoreFixture
{
protected:
    // The base set-up runs first and the hooks are installed after it, before a test body creates
    // any record, so the first save of a test is already counted.
    void SetUp() override
    {
        StoreFixture::SetUp();
        DuplicateRemoval::initEventCalendarFromTask = [this](EntityTask *t, RepeatSpan span,
                                                             const QDateTime &before, bool wasRepeat) {
            // The span is kept as a plain int, so a test can compare it with 0 or 1 directly.
            pushes.push_back({t, int(span), before, wasRepeat});
        };
        // A fake search index: rows per record.
        StoreHooks::addSearchIndex = [this](Record *r) { rows[r] += 1; };
        // Removing the key, rather than setting its count to zero, lets contains() tell a record
        // without rows from one that still has some.
        StoreHooks::deleteSearchIndex = [this](Record *r) { rows.remove(r); };
        StoreHooks::badgeUpdate = [this] { ++badgeUpdates; };
    }
    // The event callback captures this fixture, so it is cleared before the base tear-down and
    // before the object goes away; a later call would otherwise write into a dead vector.
    void TearDown() override
    {
        DuplicateRemoval::initEventCalendarFromTask = nullptr;
        StoreFixture::TearDown();
    }

    // Takes the store as an argument so that the same helper serves local records and those made
    // inside an import callback. The creation date is set explicitly because it decides which of
    // two equal titles survives.
    EntityCategory *category(ObjectStore *s, const QString &title, int index, const QDateTime &created)
    {
        auto *c = s->create<EntityCategory>();
        c->setTitle(title);
        c->setIndex(index);
        c->setCreationDate(created);
        return c;
    }
    // Sets title and category and leaves type, dates and creation date to the test. A null
    // category means the task has none.
    EntityTask *task(ObjectStore *s, const QString &title, EntityCategory *cat = nullptr)
    {
        auto *t = s->create<EntityTask>();
        t->setTitle(title);
        t->setCategory(cat);
        return t;
    }

    // One recorded request for a calendar event, with the fields in the order of the callback's
    // arguments.
    struct Push {
        EntityTask *task;
        int span;
        QDateTime before;
        bool wasRepeat;
    };
    // Requests in the order they arrived; tests rely on that order when several tasks are merged
    // in one import.
    std::vector<Push> pushes;
    // Count of index rows per record. A value of 2 would mean a record was added again without its
    // old row being removed first.
    QHash<Record *, int> rows;
    // Number of badge refreshes since the start of the test or since the test last set it to zero.
    int badgeUpdates = 0;
};

// The copy created in March outlives the local one from January, yet takes the smaller index of
// the two: min(5, 2) = 2. One task from each side gives the survivor two, and the project of the
// deleted category moves along.
TEST_F(DuplicateRemovalTest, ImportedSeedCategoryMergesIntoTheNewerWithTheLowerIndexAndEveryRecord)
{
    ObjectStore *s = store();
    EntityCategory *local = category(s, "General", 5, at(2026, 1, 1));
    EntityTask *localTask = task(s, "Local task", local);
    auto *project = s->create<EntityProject>();
    project->setCategory(local);
    ASSERT_TRUE(s->save().ok());

    EntityCategory *imported = nullptr;
    EntityTask *importedTask = nullptr;
    // The copy has to be made inside the callback: that is what marks it as imported and starts
    // the merge. A plain save of the same record would not test this path.
    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     imported = category(&st, "General", 2, at(2026, 3, 1));
                     importedTask = task(&st, "Imported task", imported);
                 }).ok());

    ASSERT_EQ(s->all<EntityCategory>().size(), 1u);
    EXPECT_TRUE(local->isDeleted());
    EXPECT_EQ(s->all<EntityCategory>()[0], imported);
    EXPECT_EQ(imported->index(), 2);
    EXPECT_EQ(localTask->category(), imported);
    EXPECT_EQ(importedTask->category(), imported);
    EXPECT_EQ(project->category(), imported);
    EXPECT_FALSE(s->hasChanges()) << "the import upkeep saves";

    // The merge must hold in storage and not just in memory. After the restart the test asks
    // store() again instead of going on with s or the earlier record pointers.
    restart();
    ASSERT_EQ(store()->all<EntityCategory>().size(), 1u);
    EntityCategory *survivor = store()->all<EntityCategory>()[0];
    EXPECT_EQ(survivor->index(), 2);
    EXPECT_EQ(survivor->task().size(), 2u);
    EXPECT_EQ(survivor->project().size(), 1u);
}

// The mirror case: the import dates from January and the local category from March, so the local
// one stays. The index is still taken from the loser, because min(5, 1) = 1.
TEST_F(DuplicateRemovalTest, OlderImportedCategoryGivesWayAndLeavesTheLowerIndex)
{
    ObjectStore *s = store();
    EntityCategory *local = category(s, "General", 5, at(2026, 3, 1));
    ASSERT_TRUE(s->save().ok());
    EntityCategory *imported = nullptr;
    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     imported = category(&st, "General", 1, at(2026, 1, 1));
                     task(&st, "Imported task", imported);
                 }).ok());
    EXPECT_TRUE(imported->isDeleted());
    // An ASSERT, since the lines below read index and tasks from this record and make sense only
    // while it is alive.
    ASSERT_FALSE(local->isDeleted());
    EXPECT_EQ(local->index(), 1);
    EXPECT_EQ(local->task().size(), 1u);
}

// The launch pass walks one list fetched before the first merge.
struct LaunchCase {
    // Becomes the suffix of the test name, so it must be unique within the suite and made of
    // letters, digits or underscores.
    const char *name;
    // Creation date of the category with index 7; the next field is that of the one with index 8.
    // An invalid QDateTime stands for a missing date.
    QDateTime first;
    QDateTime second;
};

class LaunchPassTest : public DuplicateRemovalTest, public ::testing::WithParamInterface<LaunchCase>
{
};

// Which of the two survives is left open; what counts is that one does and holds everything. Two
// tasks and one task add up to 3, the index is min(7, 8) = 7, and "Home" brings the total to 2
// categories. If a category already merged away could still remove its partner later in the walk,
// none would be left.
TEST_P(LaunchPassTest, ExactlyOneCategorySurvivesWithEveryTaskAndProject)
{
    ObjectStore *s = store();
    EntityCategory *a = category(s, "Work", 7, GetParam().first);
    EntityCategory *b = category(s, "Work", 8, GetParam().second);
    // A category with another title, to show that the pass leaves unrelated ones in place.
    category(s, "Home", 9, at(2026, 1, 1));
    task(s, "a1", a);
    task(s, "a2", a);
    task(s, "b1", b);
    // The project hangs on the second category while most tasks hang on the first, so something
    // has to move whichever one survives.
    s->create<EntityProject>()->setCategory(b);
    ASSERT_TRUE(s->save().ok());

    DuplicateRemoval::deleteDuplicateCategories();

    std::vector<EntityCategory *> work;
    for (EntityCategory *c : s->all<EntityCategory>())
        if (c->title() == "Work")
            work.push_back(c);
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work[0]->task().size(), 3u);
    EXPECT_EQ(work[0]->project().size(), 1u);
    EXPECT_EQ(work[0]->index(), 7);
    EXPECT_EQ(s->all<EntityCategory>().size(), 2u);
    for (EntityTask *t : liveTasks(s))
        EXPECT_EQ(t->category(), work[0]);
    EXPECT_TRUE(s->hasChanges()) << "the launch pass leaves the save to the caller";
}

// Equal and missing dates give no winner by age, and these ties are where both records could
// delete each other. The other cases have one date missing or a clear order.
INSTANTIATE_TEST_SUITE_P(Dates, LaunchPassTest,
                         ::testing::Values(LaunchCase{"EqualDates", at(2026, 1, 1), at(2026, 1, 1)},
                                           LaunchCase{"NoDates", QDateTime(), QDateTime()},
                                           LaunchCase{"OneDated", QDateTime(), at(2026, 1, 1)},
                                           LaunchCase{"SecondNewer", at(2026, 1, 1), at(2026, 2, 1)}),
                         [](const auto &info) { return std::string(info.param.name); });

// The loop creates copies with index 5, 4 and 3, dated the first of February, March and April.
// Together with the local one that makes four equal titles in one store. The survivor must carry
// the April date and the lowest index, 3, and own all three imported tasks.
TEST_F(DuplicateRemovalTest, ThreeImportedCopiesLeaveOneSurvivorHoldingEverything)
{
    ObjectStore *s = store();
    category(s, "General", 5, at(2026, 1, 1));
    ASSERT_TRUE(s->save().ok());
    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     for (int i = 0; i < 3; ++i)
                         task(&st, QStringLiteral("t%1").arg(i),
                              category(&st, "General", 5 - i, at(2026, 2 + i, 1)));
                 }).ok());
    ASSERT_EQ(s->all<EntityCategory>().size(), 1u);
    EntityCategory *survivor = s->all<EntityCategory>()[0];
    EXPECT_EQ(survivor->creationDate(), at(2026, 4, 1));
    EXPECT_EQ(survivor->index(), 3);
    EXPECT_EQ(survivor->task().size(), 3u);
}

// Phone types and contact categories follow the same rule as categories: the newer record stays.
// The imported ones date from 2025 and the local ones from 2026, so phones, contacts and the group
// have to be moved to the local records.
TEST_F(DuplicateRemovalTest, ImportedLabelAndContactCategoryKeepEveryRowOfBoth)
{
    ObjectStore *s = store();
    auto *mobile = s->create<EntityPhoneType>();
    mobile->setTitle("mobile");
    mobile->setCreationDate(at(2026, 1, 1));
    auto *localPhone = s->create<EntityPhone>();
    localPhone->setType(mobile);
    auto *friends = s->create<EntityContactCategory>();
    friends->setTitle("Friends");
    friends->setCreationDate(at(2026, 1, 1));
    auto *anna = s->create<EntityContacts>();
    anna->setContactCategory(friends);
    ASSERT_TRUE(s->save().ok());

    EntityPhone *importedPhone = nullptr;
    EntityContacts *ben = nullptr;
    EntityContactGroup *list = nullptr;
    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     auto *m = st.create<EntityPhoneType>();
                     m->setTitle("mobile");
                     m->setCreationDate(at(2025, 1, 1));
                     importedPhone = st.create<EntityPhone>();
                     importedPhone->setType(m);
                     auto *f = st.create<EntityContactCategory>();
                     f->setTitle("Friends");
                     f->setCreationDate(at(2025, 1, 1));
                     ben = st.create<EntityContacts>();
                     ben->setContactCategory(f);
                     list = st.create<EntityContactGroup>();
                     // A group holds its categories as a set of links, unlike the single link of a
                     // contact, so the merge has to replace an entry here rather than overwrite a
                     // field.
                     list->addCategoriesObject(f);
                 }).ok());
    ASSERT_EQ(s->all<EntityPhoneType>().size(), 1u);
    EXPECT_EQ(importedPhone->type(), mobile);
    EXPECT_EQ(localPhone->type(), mobile);
    ASSERT_EQ(s->all<EntityContactCategory>().size(), 1u);
    EXPECT_EQ(ben->contactCategory(), friends);
    EXPECT_EQ(anna->contactCategory(), friends);
    // Exactly one entry: neither the deleted category left beside the survivor nor an empty list.
    // The reverse side is checked further down through contactGroup().
    ASSERT_EQ(list->categories().size(), 1u);
    EXPECT_EQ(list->categories()[0], friends);
    EXPECT_TRUE(friends->contactGroup().contains(list));
}

// --- tasks

struct TaskMergeCase {
    // Used as the test name suffix, under the same naming limits as in the category cases.
    const char *name;
    // Both tasks get this type. It matters because it decides which dates are compared when
    // looking for a duplicate.
    TaskTypeArg type;
    // The local task and the imported one.
    QDateTime localStart, localDue, importedStart, importedDue;
    // A default QDateTime means the task has no creation date, which the merge treats as younger
    // than any dated task.
    QDateTime localCreated, importedCreated;
    // Whether each side is put into the "Work" category; both would share the same one.
    bool localCategory, importedCategory;
    // -1: both stay; 0: the local one stays; 1: the imported one stays.
    int survivor;
};

class TaskMergeTest : public DuplicateRemovalTest, public ::testing::WithParamInterface<TaskMergeCase>
{
};

// Title and type are equal on both sides. A task with a category beats one without, whatever their
// ages; otherwise the older one stays, and a missing creation date loses to a real one. With equal
// dates the imported task stays if both have a category, the local one if neither has.
TEST_P(TaskMergeTest, KeepsTheOlderTaskOrTheOneWithACategory)
{
    const TaskMergeCase &c = GetParam();
    ObjectStore *s = store();
    EntityCategory *work = category(s, "Work", 6, at(2026, 1, 1));
    EntityTask *local = task(s, "Call Anna", c.localCategory ? work : nullptr);
    local->setType(c.type);
    local->setStartDate(c.localStart);
    local->setDueDate(c.localDue);
    local->setCreationDate(c.localCreated);
    ASSERT_TRUE(s->save().ok());

    EntityTask *imported = nullptr;
    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     imported = task(&st, "Call Anna", c.importedCategory ? work : nullptr);
                     imported->setType(c.type);
                     imported->setStartDate(c.importedStart);
                     imported->setDueDate(c.importedDue);
                     imported->setCreationDate(c.importedCreated);
                 }).ok());

    // For the cases where the tasks differ: nothing may be deleted, and no calendar event may be
    // requested either.
    if (c.survivor < 0) {
        EXPECT_EQ(liveTasks(s).size(), 2u);
        EXPECT_TRUE(pushes.empty()) << "a task that was not duplicated is left alone";
        return;
    }
    ASSERT_EQ(liveTasks(s).size(), 1u);
    EntityTask *kept = c.survivor == 0 ? local : imported;
    EXPECT_EQ(liveTasks(s)[0], kept);
    // The age key for an absent creation date is never written.
    EXPECT_EQ(kept->creationDate(), c.survivor == 0 ? c.localCreated : c.importedCreated);
    // The imported task was indexed by the import; only the survivor keeps rows.
    EXPECT_EQ(rows.value(kept), 1);
    // The deleted task must leave the search index too, or a search would still lead to it.
    EXPECT_FALSE(rows.contains(c.survivor == 0 ? imported : local));

    restart();
    ASSERT_EQ(store()->all<EntityTask>().size(), 1u);
    const QDateTime stored = store()->all<EntityTask>()[0]->creationDate();
    EXPECT_TRUE(!stored.isValid() || stored.date().year() < 9999);
}

// Two fixed creation dates, the first being the older; several later tests use them to decide the
// survivor.
const QDateTime kJan = at(2026, 1, 10);
const QDateTime kFeb = at(2026, 2, 10);

// The cases show what counts as equal per type. With type 1 start and due must agree to the time:
// 9:00 against 8:00 keeps both. With type 0 the days are enough: 3 May 0:00 to 5 May 23:00 equals
// 3 May 12:00 to 5 May 8:00, while a due day of 5 against 6 May does not match. Type 0 without
// dates is never merged, since a shared title alone says too little. With type 2 the due time
// decides, so 10:00 and 11:00 stay apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskMergeTest,
    ::testing::Values(
        TaskMergeCase{"AppointmentLocalOlder", 1, at(2026, 5, 3, 9), at(2026, 5, 3, 10), at(2026, 5, 3, 9),
                      at(2026, 5, 3, 10), kJan, kFeb, false, false, 0},
        TaskMergeCase{"AppointmentImportedOlder", 1, at(2026, 5, 3, 9), at(2026, 5, 3, 10), at(2026, 5, 3, 9),
                      at(2026, 5, 3, 10), kFeb, kJan, false, false, 1},
        TaskMergeCase{"OnlyImportedHasCategory", 1, at(2026, 5, 3, 9), at(2026, 5, 3, 10), at(2026, 5, 3, 9),
                      at(2026, 5, 3, 10), kJan, kFeb, false, true, 1},
        TaskMergeCase{"OnlyLocalHasCategory", 1, at(2026, 5, 3, 9), at(2026, 5, 3, 10), at(2026, 5, 3, 9),
                      at(2026, 5, 3, 10), kFeb, kJan, true, false, 0},
        TaskMergeCase{"ImportedWithoutCreationDate", 1, at(2026, 5, 3, 9), at(2026, 5, 3, 10),
                      at(2026, 5, 3, 9), at(2026, 5, 3, 10), kFeb, QDateTime(), false, false, 0},
        TaskMergeCase{"LocalWithoutCreationDate", 1, at(2026, 5, 3, 9), at(2026, 5, 3, 10), at(2026, 5, 3, 9),
                      at(2026, 5, 3, 10), QDateTime(), kFeb, false, false, 1},
        TaskMergeCase{"SameInstantBothWithCategory",
                      2,
                      {},
                      at(2026, 5, 3, 10),
                      {},
                      at(2026, 5, 3, 10),
                      kJan,
                      kJan,
                      true,
                      true,
                      1},
        TaskMergeCase{"SameInstantNoCategory",
                      2,
                      {},
                      at(2026, 5, 3, 10),
                      {},
                      at(2026, 5, 3, 10),
                      kJan,
                      kJan,
                      false,
                      false,
                      0},
        TaskMergeCase{"AppointmentOtherStart", 1, at(2026, 5, 3, 9), at(2026, 5, 3, 10), at(2026, 5, 3, 8),
                      at(2026, 5, 3, 10), kJan, kFeb, false, false, -1},
        TaskMergeCase{"ToDoSameDaysOtherTimes", 0, at(2026, 5, 3, 0), at(2026, 5, 5, 23), at(2026, 5, 3, 12),
                      at(2026, 5, 5, 8), kJan, kFeb, false, false, 0},
        TaskMergeCase{"ToDoOtherDueDay", 0, at(2026, 5, 3), at(2026, 5, 5), at(2026, 5, 3), at(2026, 5, 6),
                      kJan, kFeb, false, false, -1},
        TaskMergeCase{"UndatedInboxToDos", 0, {}, {}, {}, {}, kJan, kFeb, false, false, -1},
        TaskMergeCase{"EmailCallOtherDue",
                      2,
                      {},
                      at(2026, 5, 3, 10),
                      {},
                      at(2026, 5, 3, 11),
                      kJan,
                      kFeb,
                      false,
                      false,
                      -1}),
    [](const auto &info) { return std::string(info.param.name); });

// Title, type and due time agree, which would be enough for a merge if neither task had an event.
// The differing calendar IDs alone must keep both.
TEST_F(DuplicateRemovalTest, TaskLinkedToAnEventMatchesOnlyTasksOfThatEvent)
{
    ObjectStore *s = store();
    EntityTask *local = task(s, "Standup");
    local->setType(TaskType::EmailCall);
    local->setDueDate(at(2026, 5, 3, 9));
    local->setCalendarID("event-1");
    ASSERT_TRUE(s->save().ok());
    EntityTask *other = nullptr;
    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     other = task(&st, "Standup");
                     other->setType(TaskType::EmailCall);
                     other->setDueDate(at(2026, 5, 3, 9));
                     other->setCalendarID("event-2");
                 }).ok());
    EXPECT_EQ(liveTasks(s).size(), 2u);
}

// Both local tasks are older and survive without a calendar ID, so an event is requested for each.
// "Gym" repeats and is pushed with span 1, "Dentist" does not and gets 0.
TEST_F(DuplicateRemovalTest, SurvivorWithoutEventGetsOneAndARepeatingSurvivorKeepsItsRule)
{
    ObjectStore *s = store();
    EntityTask *local = task(s, "Gym");
    local->setType(TaskType::Appointment);
    local->setStartDate(at(2026, 5, 3, 9));
    local->setDueDate(at(2026, 5, 3, 10));
    local->setCreationDate(kJan);
    // The imported copy carries no rule, so a merge that copied its fields over would wipe this
    // one.
    local->setRepeat("RRULE:FREQ=WEEKLY");
    local->setEndRepeat(at(2026, 12, 31));
    EntityTask *plain = task(s, "Dentist");
    plain->setType(TaskType::EmailCall);
    plain->setDueDate(at(2026, 5, 4, 9));
    plain->setCreationDate(kJan);
    ASSERT_TRUE(s->save().ok());

    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     EntityTask *a = task(&st, "Gym");
                     a->setType(TaskType::Appointment);
                     a->setStartDate(at(2026, 5, 3, 9));
                     a->setDueDate(at(2026, 5, 3, 10));
                     a->setCreationDate(kFeb);
                     EntityTask *b = task(&st, "Dentist");
                     b->setType(TaskType::EmailCall);
                     b->setDueDate(at(2026, 5, 4, 9));
                     b->setCreationDate(kFeb);
                 }).ok());

    // One request per survivor and none for the deleted copies. "Gym" was created before "Dentist"
    // on both sides, and the requests are expected in that order.
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].task, local);
    EXPECT_EQ(pushes[0].span, 1);
    // The request carries no earlier date and no earlier repetition, even though the task itself
    // repeats.
    EXPECT_FALSE(pushes[0].before.isValid());
    EXPECT_FALSE(pushes[0].wasRepeat);
    EXPECT_EQ(local->repeat(), "RRULE:FREQ=WEEKLY");
    EXPECT_EQ(local->endRepeat(), at(2026, 12, 31));
    EXPECT_EQ(pushes[1].task, plain);
    EXPECT_EQ(pushes[1].span, 0);
}

// The tasks match and are merged as usual, with the January one staying. Being done, it gets no
// event, unlike the open "Dentist" task above.
TEST_F(DuplicateRemovalTest, DoneOrEventLinkedSurvivorGetsNoNewEvent)
{
    ObjectStore *s = store();
    EntityTask *done = task(s, "Done call");
    done->setType(TaskType::EmailCall);
    done->setDueDate(at(2026, 5, 4, 9));
    done->setStatus(TaskStatus::Done);
    done->setCreationDate(kJan);
    ASSERT_TRUE(s->save().ok());
    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     EntityTask *b = task(&st, "Done call");
                     b->setType(TaskType::EmailCall);
                     b->setDueDate(at(2026, 5, 4, 9));
                     b->setCreationDate(kFeb);
                 }).ok());
    EXPECT_EQ(liveTasks(s).size(), 1u);
    EXPECT_TRUE(pushes.empty());
}

// A category that is already deleted must not start a merge: the other "Work" is the last live
// one, and with equal dates it could be removed as the supposed duplicate.
TEST_F(DuplicateRemovalTest, DeletedRecordIsLeftAlone)
{
    ObjectStore *s = store();
    EntityCategory *a = category(s, "Work", 6, at(2026, 1, 1));
    EntityCategory *b = category(s, "Work", 7, at(2026, 1, 1));
    s->deleteRecord(a);
    DuplicateRemoval::deleteDuplicateCategoryWith(a);
    EXPECT_FALSE(b->isDeleted());
    // Null has to be accepted by both functions; returning without a crash is the whole check.
    DuplicateRemoval::deleteDuplicateCategoryWith(nullptr);
    DuplicateRemoval::deleteDuplicateTaskTypeWith(nullptr);
}

// --- the import entry point and its upkeep

TEST_F(DuplicateRemovalTest, ImportIsNoLocalSaveAndItsUpkeepIndexesAndUpdatesTheBadge)
{
    // Starts from two saved and indexed tasks, so the import can change one and delete the other
    // while also adding a third.
    ObjectStore *s = store();
    EntityTask *kept = task(s, "Kept");
    EntityTask *gone = task(s, "Gone");
    ASSERT_TRUE(s->save().ok());
    ASSERT_EQ(rows.value(kept), 1) << "the did-save upkeep indexed the local save";
    // Set back to zero because the save above may have refreshed the badge already.
    badgeUpdates = 0;

    // Holds one entry per did-save notice, namely the number of records inserted by that save.
    std::vector<size_t> localSaves;
    const int token =
        s->observeDidSave([&](const DidSaveInfo &info) { localSaves.push_back(info.inserted.size()); });
    // Left unsaved on purpose: the import has to save this task first, so that it is reported as a
    // local change and not mixed with the imported ones.
    EntityTask *pending = task(s, "Pending local");
    EntityTask *imported = nullptr;
    ASSERT_TRUE(s->applyExternalChanges([&](ObjectStore &st) {
                     imported = task(&st, "Imported");
                     kept->setDetails("changed elsewhere");
                     st.deleteRecord(gone);
                 }).ok());
    // The observer writes into a local vector by reference, so it is removed once the import is
    // done.
    s->removeDidSaveObserver(token);

    // The pending local change went first, as an ordinary save; then the
    // upkeep's own save. The import itself reached no did-save observer.
    ASSERT_GE(localSaves.size(), 1u);
    EXPECT_EQ(localSaves[0], 1u);
    // Later saves may update records but insert none. A 1 here would mean the imported task had
    // been reported as a local insertion.
    for (size_t i = 1; i < localSaves.size(); ++i)
        EXPECT_EQ(localSaves[i], 0u);
    EXPECT_EQ(rows.value(pending), 1);
    EXPECT_EQ(rows.value(imported), 1);
    // The changed task must not gain a second row: adding again without removing the old row would
    // make this 2.
    EXPECT_EQ(rows.value(kept), 1);
    EXPECT_FALSE(rows.contains(gone));
    EXPECT_GE(badgeUpdates, 1);
    EXPECT_FALSE(s->hasChanges());

    restart();
    QStringList titles;
    for (EntityTask *t : store()->all<EntityTask>())
        titles << t->title();
    // Sorted because the order in which the store returns its tasks is not part of this check.
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Imported", "Kept", "Pending local"}));
}

// One import must give one notice and one badge refresh. Nothing is pending beforehand, so the
// count can be exact, where the test above accepts more than one.
TEST_F(DuplicateRemovalTest, ImportObserversHearOnceAndTheBadgeIsUpdated)
{
    ObjectStore *s = store();
    int imports = 0;
    s->observeImport([&](const DidSaveInfo &) { ++imports; });
    ASSERT_TRUE(
        s->applyExternalChanges([](ObjectStore &st) { st.create<EntityTask>()->setTitle("x"); }).ok());
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(badgeUpdates, 1);
}

} // namespace duplicate_removal_test
