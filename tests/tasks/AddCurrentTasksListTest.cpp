/*
 * Checks which tasks AddCurrentTasksList offers for a project or a contact, how it orders and
 * groups them, and what its choice does to the store. Most tests save their tasks, call setObject
 * and then getAllData or getFirstData, and read the rows through data(). Rows are headers and
 * tasks mixed, and toggle takes an index into the rows currently shown, so a search changes what
 * an index means. Marks stay inside the list until done() writes them to the records and saves.
 * The fixture's fixed clock and calendar bridge are global state, which TearDown puts back.
 */
#include "store/StoreFixture.h"
#include "support/FakeCalendarBridge.h"

#include "calendar_sync/CalendarEvent.h"

#include "platform/Clock.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "tasks/AddCurrentTasksList.h"

#include <functional>

namespace
{
// Turns rows into strings so a whole list can be compared at once. A row without a task becomes
// its header in brackets, so the header B gives "[B]", while an untitled task gives "" and can't
// be confused with a header.
QStringList shown(const QList<AddCurrentTasksList::Entry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << (e.task ? e.task->title() : QStringLiteral("[") + e.header + QStringLiteral("]"));
    return out;
}
} // namespace

class AddCurrentTasksListTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 5, 4), QTime(12, 0)));
        project = store()->create<EntityProject>();
        project->setTitle("Launch");
        other = store()->create<EntityProject>();
        other->setTitle("Other");
    }
    // The bridge pointer is cleared here because a test may have set it to a local object that is
    // gone once the test body ends. The base fixture goes last, after the global state is reset.
    void TearDown() override
    {
        Clock::reset();
        CalendarEvent::setBridge(nullptr);
        StoreHooks::reset();
        StoreFixture::TearDown();
    }
    // The task is created but not saved; tests that go on to check hasChanges() must save first,
    // or the new records themselves would count as changes.
    EntityTask *task(const char *title, int status = TaskStatusOpen)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QString::fromUtf8(title));
        t->setStatus(status);
        return t;
    }
    // Uses a fresh list for each call, so no marks or search text carry over. Headers are dropped
    // and titles sorted, so callers compare which tasks are offered and not their order.
    QStringList offered(Record *record)
    {
        AddCurrentTasksList list;
        list.setObject(record);
        list.getAllData();
        QStringList out;
        for (const auto &e : list.data())
            if (e.task)
                out << e.task->title();
        out.sort();
        return out;
    }
    EntityProject *project = nullptr, *other = nullptr;
};

// Of the five tasks, "Finished" is left out as done, the untitled one for its empty title and
// "Elsewhere" for belonging to another project. A task without a project and one already in this
// project both remain.
TEST_F(AddCurrentTasksListTest, ProjectOffersOpenTitledTasksOfNoOtherProject)
{
    auto *done = task("Finished", TaskStatusDone);
    done->setProject(project);
    task("Loose");
    task("");
    task("Elsewhere")->setProject(other);
    task("Ours")->setProject(project);
    ASSERT_TRUE(store()->save().ok());
    EXPECT_EQ(offered(project), (QStringList{"Loose", "Ours"}));

    // The done task is not listed, yet stays attached after Done.
    AddCurrentTasksList list;
    list.setObject(project);
    list.getAllData();
    // Nothing was toggled, so this mark comes from the task's existing link to the project. If
    // unlisted tasks were not marked as well, done() would have reason to detach them.
    EXPECT_TRUE(list.isChosen(done));
    ASSERT_TRUE(list.done());
    EXPECT_EQ(done->project(), project);
}

// S and D in the case names are the project's start and due dates, both widened to whole days.
// With S at 09:00 on June 10, a task starting at 00:00 that day passes and one starting at 23:00
// the day before fails. With D at 08:00, a task due at 23:59:59 that day passes and one due at the
// next midnight fails. A task due on the day of S must reach 23:59:59, so 23:59:00 is refused.
TEST_F(AddCurrentTasksListTest, ProjectDateWindowByWholeDays)
{
    const QDate day(2026, 6, 10);
    struct Case {
        const char *name;
        // An empty initializer gives an invalid QDateTime, which stands for no date.
        QDateTime projectStart, projectDue, taskStart, taskDue;
        bool offered;
    } cases[] = {
        {"no dates anywhere", {}, {}, {}, {}, true},
        {"task without dates", day.startOfDay(), {}, {}, {}, true},
        {"only S: due that day before its end",
         QDateTime(day, QTime(9, 0)),
         {},
         {},
         QDateTime(day, QTime(23, 59)),
         false},
        {"only S: due at its end",
         QDateTime(day, QTime(9, 0)),
         {},
         {},
         QDateTime(day, QTime(23, 59, 59)),
         true},
        {"only S: starts earlier that day",
         QDateTime(day, QTime(9, 0)),
         {},
         QDateTime(day, QTime(0, 0)),
         {},
         true},
        {"only S: starts the day before",
         QDateTime(day, QTime(9, 0)),
         {},
         QDateTime(day.addDays(-1), QTime(23, 0)),
         {},
         false},
        {"only D: due late that day",
         {},
         QDateTime(day, QTime(8, 0)),
         {},
         QDateTime(day, QTime(23, 59, 59)),
         true},
        {"only D: due the next day", {}, QDateTime(day, QTime(8, 0)), {}, day.addDays(1).startOfDay(), false},
        {"S and D: inside", QDateTime(day, QTime(9, 0)), QDateTime(day.addDays(2), QTime(9, 0)),
         day.startOfDay(), QDateTime(day.addDays(2), QTime(22, 0)), true},
        {"S and D: due after",
         QDateTime(day, QTime(9, 0)),
         QDateTime(day.addDays(2), QTime(9, 0)),
         {},
         day.addDays(3).startOfDay(),
         false},
    };
    for (const Case &c : cases) {
        // Invalid dates are written too, since the project is shared by the cases and would
        // otherwise keep the dates of the one before.
        project->setStartDate(c.projectStart);
        project->setDueDate(c.projectDue);
        // Removes the candidate of the previous case, which has the same title and could satisfy
        // the check below in place of the new one.
        for (EntityTask *t : store()->all<EntityTask>())
            store()->deleteRecord(t);
        EntityTask *t = task("Candidate");
        if (c.taskStart.isValid())
            t->setStartDate(c.taskStart);
        if (c.taskDue.isValid())
            t->setDueDate(c.taskDue);
        ASSERT_TRUE(store()->save().ok());
        EXPECT_EQ(offered(project).contains("Candidate"), c.offered) << c.name;
    }
}

// A contact's list has none of the project's filters: it offers a finished task from another
// project and a task delegated to somebody else. Marking the latter and calling done() replaces
// bert with anna as its delegate.
TEST_F(AddCurrentTasksListTest, ContactTakesEveryTaskAndDoneMovesTheDelegate)
{
    auto *anna = store()->create<EntityContacts>();
    auto *bert = store()->create<EntityContacts>();
    auto *theirs = task("Theirs");
    theirs->setDelegateToUser(bert);
    task("Done one", TaskStatusDone)->setProject(other);
    ASSERT_TRUE(store()->save().ok());
    EXPECT_EQ(offered(anna), (QStringList{"Done one", "Theirs"}));
    AddCurrentTasksList list;
    list.setObject(anna);
    list.getAllData();
    // Entry holds the header first and the task second, so a task row is found by comparing with
    // an empty header and the task pointer.
    list.toggle(int(list.data().indexOf(AddCurrentTasksList::Entry{QString(), theirs})));
    ASSERT_TRUE(list.done());
    EXPECT_EQ(theirs->delegateToUser(), anna);
    // The delegate was changed after the last explicit save, so a clean store shows that done()
    // saved it.
    EXPECT_FALSE(store()->hasChanges());
}

// The same two tasks are listed twice, first with no bridge and then with one that grants access;
// only the second time does the locked task drop out. "Unflagged" never sets the flag, which must
// count as modifiable.
TEST_F(AddCurrentTasksListTest, ReadOnlyTasksLeaveOnlyWithCalendarAccess)
{
    auto *locked = task("Locked");
    locked->setAllowsContentModifications(false);
    task("Unflagged");
    ASSERT_TRUE(store()->save().ok());
    EXPECT_EQ(offered(project), (QStringList{"Locked", "Unflagged"}));
    FakeCalendarBridge calendar;
    calendar.access = true;
    CalendarEvent::setBridge(&calendar);
    EXPECT_EQ(offered(project), QStringList{"Unflagged"});
}

// The header is the capitalized first letter with its accent kept, so Á and A are separate groups.
// "ábaco" still sorts before "avocado" by its second letter, which puts [Á] ahead of [A]. Titles
// that start with no letter share [#] at the end, and the untitled task is kept there, though a
// project's list would leave it out.
TEST_F(AddCurrentTasksListTest, GroupsLettersFirstThenHash)
{
    const std::vector<EntityTask *> tasks{task("7 days"), task("Banana"), task("avocado"),
                                          task(""),       task("ábaco"),  task("banner")};
    EXPECT_EQ(
        shown(AddCurrentTasksList::groupTasks(tasks)),
        (QStringList{"[Á]", "ábaco", "[A]", "avocado", "[B]", "Banana", "banner", "[#]", "", "7 days"}));
    EXPECT_TRUE(AddCurrentTasksList::groupTasks({}).isEmpty());
    EXPECT_EQ(shown(AddCurrentTasksList::groupTasks({tasks[0]})), (QStringList{"[#]", "7 days"}));
}

TEST_F(AddCurrentTasksListTest, TasksOfOneEventToggleTogetherAndSearchKeepsTheChoice)
{
    auto *a = task("Alpha");
    auto *b = task("Beta");
    auto *c = task("Gamma");
    a->setCalendarID("event-1");
    b->setCalendarID("event-1");
    ASSERT_TRUE(store()->save().ok());
    AddCurrentTasksList list;
    list.setObject(project);
    list.getAllData();
    // Looks the row up anew each time, because indexes follow the rows shown at that moment.
    const auto rowOf = [&](EntityTask *t) {
        return int(list.data().indexOf(AddCurrentTasksList::Entry{QString(), t}));
    };
    list.toggle(rowOf(a));
    EXPECT_TRUE(list.isChosen(a));
    EXPECT_TRUE(list.isChosen(b));
    EXPECT_FALSE(list.isChosen(c));
    // Toggling the other task of the event clears both marks, so either one can stand for the
    // pair.
    list.toggle(rowOf(b));
    EXPECT_FALSE(list.isChosen(a));
    EXPECT_FALSE(list.isChosen(b));
    list.toggle(0); // a header
    list.toggle(rowOf(c));
    list.search("AMM");
    EXPECT_EQ(shown(list.data()), (QStringList{"[G]", "Gamma"}));
    // Row 1 is Gamma only while the search is on; in the full list it is Alpha, and Gamma is row
    // 5.
    list.toggle(1);
    EXPECT_FALSE(list.isChosen(c));
    list.toggle(1);
    list.search("");
    EXPECT_EQ(list.data(), list.tasksArray());
    // Gamma was marked before the search, then unmarked and marked again in the filtered rows, so
    // the mark belongs to the task and not to a row.
    EXPECT_TRUE(list.isChosen(c));
}

TEST_F(AddCurrentTasksListTest, WithoutDoneNothingChanges)
{
    auto *ours = task("Ours");
    ours->setProject(project);
    task("Loose");
    ASSERT_TRUE(store()->save().ok());
    {
        AddCurrentTasksList list;
        list.setObject(project);
        list.getAllData();
        // The rows are [L], Loose, [O], Ours, so this marks Loose and the next line unmarks Ours.
        // The list is then destroyed without done().
        list.toggle(1);
        list.toggle(3);
    }
    EXPECT_EQ(ours->project(), project);
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(AddCurrentTasksListTest, ALongListShowsItsFirstRowsFirstInTheFinalOrder)
{
    // Long enough to be ordered on another thread: titles of mixed case,
    // accents, digits, equal titles, titles equal but for case, empty ones.
    const char *const words[] = {"banana", "Banana", "ábaco",  "Avocado", "7 days", "", "zeta",
                                 "apple",  "Apple",  "éclair", "#tag",    "b",      "B"};
    std::vector<EntityTask *> all;
    // The word repeats every 13 tasks and a digit follows unless i is a multiple of 3: i = 1 gives
    // "Banana1", i = 13 gives "banana6" and i = 18 gives an empty title. The pattern starts over
    // after 273 tasks, so 2,400 of them contain many equal titles.
    for (int i = 0; i < 2400; ++i)
        all.push_back(task(
            (QByteArray(words[i % 13]) + (i % 3 ? QByteArray::number(i % 7) : QByteArray())).constData()));
    ASSERT_TRUE(store()->save().ok());
    auto *contact = store()->create<EntityContacts>();

    // The order does not depend on the order the tasks come in.
    std::vector<EntityTask *> reversed(all.rbegin(), all.rend());
    const std::vector<EntityTask *> sorted = AddCurrentTasksList::sortTasks(all);
    // The vectors hold pointers, so tasks with equal titles also need a fixed order among
    // themselves for this to pass.
    EXPECT_EQ(AddCurrentTasksList::sortTasks(reversed), sorted);
    // The last count exceeds the number of tasks and must simply yield all of them.
    for (size_t count : {size_t(0), size_t(1), size_t(60), all.size() + 5})
        EXPECT_EQ(
            AddCurrentTasksList::firstInOrder(reversed, count),
            std::vector<EntityTask *>(sorted.begin(), sorted.begin() + long(std::min(count, sorted.size()))))
            << count;

    AddCurrentTasksList whole;
    whole.setObject(contact);
    whole.getAllData();
    const auto taskRows = [](const QList<AddCurrentTasksList::Entry> &data) {
        return std::count_if(data.begin(), data.end(), [](const auto &e) { return e.task; });
    };
    // Untitled tasks are included in this count, as a contact's list keeps them.
    ASSERT_EQ(taskRows(whole.data()), qsizetype(all.size()));

    AddCurrentTasksList twoSteps;
    twoSteps.setObject(contact);
    twoSteps.getFirstData(60);
    // The first rows must be an exact start of the full list, headers included, so that no row
    // moves when the rest is added. The limit of 60 counts tasks only, so there are more than 60
    // rows.
    EXPECT_EQ(twoSteps.data(), whole.data().mid(0, twoSteps.data().size()));
    EXPECT_EQ(taskRows(twoSteps.data()), 60);
    // A search waits for the whole order; the choice and the text stay.
    twoSteps.toggle(1);
    whole.toggle(1);
    twoSteps.search(QStringLiteral("AN"));
    whole.search(QStringLiteral("AN"));
    EXPECT_TRUE(twoSteps.isOrderComplete());
    EXPECT_EQ(twoSteps.data(), whole.data());
    EXPECT_EQ(twoSteps.tasks(), whole.tasks());
    twoSteps.search(QString());
    whole.search(QString());
    EXPECT_EQ(twoSteps.data(), whole.data());

    // Left alone, the rest arrives.
    AddCurrentTasksList later;
    later.setObject(contact);
    later.getFirstData(60);
    // The rows are compared straight away, so the complete order has to be in place when this call
    // returns.
    ASSERT_TRUE(later.completeOrder(true));
    EXPECT_EQ(later.data(), whole.data());
}

TEST_F(AddCurrentTasksListTest, SearchMatchesAsACaseInsensitiveContainsAndFollowsChangedTitles)
{
    // Titles whose case folds differ from a plain lower-casing, and a
    // character outside the basic plane; each search finds exactly the
    // titles QString's case-insensitive contains finds.
    const char *titles[] = {"Straße bauen", "STRASSE", "İstanbul trip", "istanbul",          "ΣΟΦΙΑ",
                            "σοφια call",   "Café",    "CAFE",          "\U00010400 letter", "a\U00010428b"};
    std::vector<EntityTask *> made;
    for (const char *title : titles)
        made.push_back(task(title));
    ASSERT_TRUE(store()->save().ok());
    AddCurrentTasksList list;
    list.setObject(other);
    list.getAllData();
    // Reads the unfiltered rows in list order, so the comparison checks the order of the matches
    // as well as their number.
    const auto expected = [&](const QString &text) {
        QStringList out;
        for (const auto &e : list.tasksArray())
            if (e.task && e.task->title().contains(text, Qt::CaseInsensitive))
                out << e.task->title();
        return out;
    };
    const auto found = [&] {
        QStringList out;
        for (const auto &e : list.data())
            if (e.task)
                out << e.task->title();
        return out;
    };
    // Covers letters with several forms, such as the final sigma, characters stored as two UTF-16
    // units, and a text that matches nothing.
    const QString texts[] = {"ß",   "SS",         "straße",      "İ",           "i", "Σοφ", "ς", "café",
                             "CAF", "\U00010428", "A\U00010400", "\U00010428B", "a", " ",   "é", "zzz"};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        list.search(text);
        EXPECT_EQ(found(), expected(text));
    }

    // A title set, a task deleted, the store reloaded: the search reads the
    // titles as they are now.
    struct Change {
        const char *name;
        std::function<void()> apply;
        const char *text;
        QStringList result;
    };
    // The changes build on each other and run in this order. After "STRASSE" is renamed, "strasse"
    // finds nothing although "Straße bauen" is still there, because ß does not match ss.
    const Change changes[] = {
        {"renamed", [&] { made[6]->setTitle(QStringLiteral("Tea house")); }, "house", {"Tea house"}},
        {"renamed away", [&] { made[1]->setTitle(QStringLiteral("Road")); }, "strasse", {}},
        {"deleted (still listed)", [&] { store()->deleteRecord(made[7]); }, "cafe", {"CAFE"}},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        // Runs a search before the change, so that anything remembered from the old titles would
        // show as a wrong result in the next one.
        list.search(QStringLiteral("x"));
        c.apply();
        list.search(QString::fromUtf8(c.text));
        EXPECT_EQ(found(), c.result);
    }
}
