/*
 * Checks how calendar events become stored tasks, how later passes update, match or delete those
 * tasks, and how renamed or removed calendars are reconciled. The tests share one pattern: events
 * and calendars go into the fixture's lists, settings into the defaults, sync() runs a pass, and
 * the resulting tasks are read back from the store, mostly by title. Where a repeated pass must
 * write nothing, the context is saved first, so that hasChanges() reports only the last pass. For
 * a calendar changed outside, handleChangedCalendars() has to run once before the change, to
 * record the old state.
 */
#include "SyncFixture.h"

#include "platform/objectstore/StoreUndoLog.h"
#include "store/CloudDefaults.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/TaskValues.h"

#include <set>

// Now is Wednesday 11 March 2026, 10:00 (Berlin); the window runs from
// 8 February to 12 June with the standard settings.

TEST_F(SyncFixture, FieldsCopiedFromEvents)
{
    // The title also serves as the event's identifier and as the key for finding the task again,
    // so each row needs a title of its own.
    struct Case {
        const char *title;
        QDateTime start, end;
        bool allDay;
        TaskType type;
        QDateTime taskStart, taskDue;
    } cases[] = {
        {"Meeting", at(3, 12, 9), at(3, 12, 10), false, TaskType::Appointment, at(3, 12, 9), at(3, 12, 10)},
        // Over midnight: a ToDo from the start of its first day.
        {"Late", at(3, 12, 22), at(3, 13, 1), false, TaskType::ToDo, at(3, 12), at(3, 13, 1)},
        // All-day ending at midnight: one second earlier.
        {"Holiday", at(3, 14), at(3, 15), true, TaskType::ToDo, at(3, 14), at(3, 14, 23, 59, 59)},
        {"Trip", at(3, 16), at(3, 19), true, TaskType::ToDo, at(3, 16), at(3, 18, 23, 59, 59)},
        // Zero length: an Email/Call at its start, without start date.
        {"Call Bob", at(3, 17, 15), at(3, 17, 15), false, TaskType::EmailCall, QDateTime(), at(3, 17, 15)},
    };
    for (const Case &c : cases) {
        // The event's title is padded with spaces and a tab while the lookup below uses the bare
        // one, so a task is found only if the pass trims the title.
        Event &e = addEvent(QString::fromLatin1(c.title),
                            QStringLiteral("  ") + c.title + QStringLiteral("\t"), c.start, c.end);
        e.allDay = c.allDay;
        // The offset is in seconds: 900 is a quarter of an hour. Meeting must alert at 8:45, and
        // Late at 21:45 on the 12th, although its task starts at midnight that day.
        e.alarms << EventAlarm::relative(-900);
    }
    sync();
    for (const Case &c : cases) {
        EntityTask *t = task(QString::fromLatin1(c.title));
        ASSERT_TRUE(t) << c.title;
        EXPECT_EQ(t->type(), c.type) << c.title;
        // Call Bob expects an invalid date here. Two invalid QDateTime values compare equal, so
        // this row passes only if no start was set.
        EXPECT_EQ(t->startDate(), c.taskStart) << c.title;
        EXPECT_EQ(t->dueDate(), c.taskDue) << c.title;
        // A relative alarm counts from the event's start, for a night too.
        EXPECT_EQ(t->alert(), c.start.addSecs(-900)) << c.title;
        // Each event has a single alarm, so nothing may be left in the second alert.
        EXPECT_FALSE(t->secondAlert().isValid());
        EXPECT_EQ(t->calendarID(), QString::fromLatin1(c.title));
        // Despite its name this field holds the calendar's title: the identifier is "work" in
        // lower case. Renaming a calendar therefore has to touch its tasks too.
        EXPECT_EQ(t->typeCalendarID(), QStringLiteral("Work"));
        EXPECT_EQ(t->calendarTitle(), QStringLiteral("Work"));
        EXPECT_DOUBLE_EQ(t->colorCalendarA(), 1.0);
        // The flag can be unset as well as false; comparing with true rejects both.
        EXPECT_EQ(t->allowsContentModificationsFlag(), true);
        EXPECT_EQ(t->priority(), TaskPriority::None);
    }
}

// A pass must compare before it writes. The events cover values that are easily rewritten by
// mistake: two alarms, a place with coordinates, and a series with several tasks.
TEST_F(SyncFixture, ASecondSyncChangesNothing)
{
    // The relative alarm falls at 8:50 and the absolute one at 8:00, so the two are not listed in
    // order of time. A pass that assigned them to the two alerts differently each time would show
    // up as a change.
    addEvent(QStringLiteral("a"), QStringLiteral("Alpha"), at(3, 12, 9), at(3, 12, 10)).alarms
        << EventAlarm::relative(-600) << EventAlarm::absolute(at(3, 12, 8));
    Event &placed = addEvent(QStringLiteral("b"), QStringLiteral("Beta"), at(3, 13, 9), at(3, 13, 10));
    placed.location = QStringLiteral("Office");
    // With seven decimals, a coordinate that was rounded on storing and then compared with the
    // full value would count as changed in the second pass.
    placed.latitude = 52.5200089;
    placed.longitude = 13.4049541;
    addWeekly(QStringLiteral("w"), QStringLiteral("Weekly"), at(3, 2, 9), 12);
    sync();
    // Without this save the first pass's own insertions would still be pending and hasChanges()
    // would be true whatever the second pass did.
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    const size_t count = tasks().size();
    sync();
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(tasks().size(), count);
}

// Tasks written by a pass must stay out of the user's undo history, even when the pass runs
// between the user's edit and the undo.
TEST_F(SyncFixture, UndoTakesBackTheUsersEditNotTheSyncs)
{
    addEvent(QStringLiteral("a"), QStringLiteral("Alpha"), at(3, 12, 9), at(3, 12, 10));
    addEvent(QStringLiteral("gone"), QStringLiteral("Gone"), at(3, 13, 9), at(3, 13, 10));
    sync();
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    StoreUndoLog *log = StoreUndoLog::of(store());
    ASSERT_NE(log, nullptr);
    // Starts from an empty history, so that the final canUndo() speaks only of what happens from
    // here on.
    log->removeAllActions();

    storedTask(QStringLiteral("Mine"), at(3, 14, 9), at(3, 14, 10));
    // Ends the user's step before the pass runs; otherwise changes made by the pass could fall
    // into the same group and be undone with it.
    log->closeGroup();
    // Outside: one event retitled, one removed, one added.
    events->eventList[0].title = QStringLiteral("Alpha moved");
    // Events stand in the order they were added: index 0 is Alpha, index 1 is Gone.
    events->eventList.removeAt(1);
    addEvent(QStringLiteral("b"), QStringLiteral("Beta"), at(3, 15, 9), at(3, 15, 10));
    sync();

    ASSERT_TRUE(log->undo());
    EXPECT_EQ(task(QStringLiteral("Mine")), nullptr);
    EXPECT_NE(task(QStringLiteral("Alpha moved")), nullptr);
    EXPECT_NE(task(QStringLiteral("Beta")), nullptr);
    EXPECT_TRUE(tasksTitled(QStringLiteral("Gone")).empty());
    // The one undo consumed the user's step. Anything left would be a step registered by the pass.
    EXPECT_FALSE(log->canUndo());
}

TEST_F(SyncFixture, ASeriesBringsItsPastAndAtMostNFutureOccurrences)
{
    // Weekly from 12 February: 4 occurrences up to today, then 3 (N = 3).
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
    // Of the 20 occurrences, 18 lie inside the window, the last of them on 11 June. It is thus the
    // limit N, not the window's end, that stops the series after 12, 19 and 26 March.
    addWeekly(QStringLiteral("w"), QStringLiteral("Weekly"), at(2, 12, 9), 20);
    sync();
    std::set<QDateTime> starts;
    for (EntityTask *t : tasksTitled(QStringLiteral("Weekly"))) {
        starts.insert(t->startDate());
        // Every occurrence carries the rule as text, with the interval written out even when it is
        // 1.
        EXPECT_EQ(t->repeat(), QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=1"));
    }
    std::set<QDateTime> expected;
    for (int i = 0; i < 7; ++i)
        expected.insert(at(2, 12, 9).addDays(7 * i));
    EXPECT_EQ(starts, expected);
}

// The occurrences a later pass adds (more future ones asked for, or a week
// gone by) join the category, company and delegate of the series' first open
// task, as those of the first pass did: also when that task was matched to
// its own occurrence in the same pass.
TEST_F(SyncFixture, LaterOccurrencesJoinTheFirstOpenTasksCategoryCompanyAndDelegate)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 0));
    addWeekly(QStringLiteral("w"), QStringLiteral("Weekly"), at(3, 4, 9), 10);
    sync();
    auto *work = store()->create<EntityCategory>();
    work->setTitle(QStringLiteral("Work"));
    auto *acme = store()->create<EntityCompany>();
    acme->setTitle(QStringLiteral("Acme"));
    auto *bob = store()->create<EntityContacts>();
    bob->setFirstName(QStringLiteral("Bob"));
    const std::vector<EntityTask *> first = tasksTitled(QStringLiteral("Weekly"));
    ASSERT_EQ(first.size(), 3u); // 4 and 11 March, and one future
    // All three tasks get the links, so the test does not depend on which of them counts as the
    // first open one.
    for (EntityTask *t : first) {
        t->setCategory(work);
        t->setCompany(acme);
        t->setDelegateToUser(bob);
    }
    ASSERT_TRUE((DBWorker::saveContext()).ok());

    // The setting 1 raises N from 1 to 3. To 4, 11 and 18 March the next pass adds 25 March and 1
    // April, which makes five.
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
    sync();
    const std::vector<EntityTask *> after = tasksTitled(QStringLiteral("Weekly"));
    ASSERT_EQ(after.size(), 5u);
    for (EntityTask *t : after) {
        SCOPED_TRACE(t->startDate().toString(Qt::ISODate).toStdString());
        // Pointers are compared: the new tasks must link to these very objects, not to others with
        // the same title.
        EXPECT_EQ(t->category(), work);
        EXPECT_EQ(t->company(), acme);
        EXPECT_EQ(t->delegateToUser(), bob);
    }
}

// Both series have the same identifier, title and times, so only the calendar tells them apart.
// Grouped by identifier alone they would share one limit, and one calendar would lose its task.
TEST_F(SyncFixture, OneSeriesInTwoCalendarsGroupsApart)
{
    addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
    // The choice is a single string of calendar titles joined by the character U+03A9.
    choose(QStringLiteral("Work") + QChar(0x03A9) + QStringLiteral("Home"));
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 0));
    addWeekly(QStringLiteral("w"), QStringLiteral("Shared"), at(3, 12, 9), 5, QStringLiteral("work"));
    addWeekly(QStringLiteral("w"), QStringLiteral("Shared"), at(3, 12, 9), 5, QStringLiteral("home"));
    const auto groups = CalendarEvent::getEventsGroupedCalendarIDfromAllEvents(
        CalendarEvent::eventsForCalendars(CalendarEvent::getAllAccessCalendars()));
    // Asserted rather than expected, because the next lines index both groups.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].size(), 1); // N = 1 future each
    EXPECT_EQ(groups[1].size(), 1);
    sync();
    // A multiset keeps duplicates, so two tasks in the same calendar would not pass as one.
    std::multiset<QString> calendars;
    for (EntityTask *t : tasksTitled(QStringLiteral("Shared")))
        calendars.insert(t->typeCalendarID());
    EXPECT_EQ(calendars, (std::multiset<QString>{"Home", "Work"}));
}

TEST_F(SyncFixture, OneInvitationInTwoCalendarsKeepsATaskInEach)
{
    addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
    choose(QStringLiteral("Work") + QChar(0x03A9) + QStringLiteral("Home"));
    addEvent(QStringLiteral("inv"), QStringLiteral("Party"), at(3, 20, 18), at(3, 20, 20),
             QStringLiteral("work"));
    addEvent(QStringLiteral("inv"), QStringLiteral("Party"), at(3, 20, 18), at(3, 20, 20),
             QStringLiteral("home"));
    // The first run creates the tasks; the second has to match each to its own event, although
    // identifier, title and times are the same in both calendars.
    for (int run = 0; run < 2; ++run) {
        sync();
        ASSERT_TRUE((DBWorker::saveContext()).ok());
        std::multiset<QString> calendars;
        for (EntityTask *t : tasksTitled(QStringLiteral("Party")))
            calendars.insert(t->typeCalendarID());
        EXPECT_EQ(calendars, (std::multiset<QString>{"Home", "Work"})) << run;
    }
    // The calendars above would also come out right if the two tasks swapped events on each pass.
    // A swap rewrites their links, so the absence of changes rules it out.
    sync();
    EXPECT_FALSE(store()->hasChanges());
}

// Here title, times and calendar agree and only the identifier differs. Matching by title and date
// alone could give a task of s1 to s2.
TEST_F(SyncFixture, TwoSeriesOfOneTitleKeepTheirOwnTasks)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 0));
    addWeekly(QStringLiteral("s1"), QStringLiteral("Standup"), at(3, 4, 9), 3);
    addWeekly(QStringLiteral("s2"), QStringLiteral("Standup"), at(3, 4, 9), 3);
    for (int run = 0; run < 2; ++run) {
        sync();
        ASSERT_TRUE((DBWorker::saveContext()).ok());
        std::multiset<QString> links;
        for (EntityTask *t : tasksTitled(QStringLiteral("Standup")))
            links.insert(t->calendarID());
        // 4 March and 11 March are past or today, 18 March the one future.
        EXPECT_EQ(links, (std::multiset<QString>{"s1", "s1", "s1", "s2", "s2", "s2"})) << run;
    }
    // As the counts per link would survive an exchange of tasks between the series, this pass
    // checks that no link was rewritten.
    sync();
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(SyncFixture, ARuleWithoutEndClearsTheEndOfRepeat)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 0));
    addWeekly(QStringLiteral("w"), QStringLiteral("Weekly"), at(3, 12, 9), 1, QStringLiteral("work"),
              RecurrenceEnd::withEndDate(at(4, 30, 9)));
    sync();
    ASSERT_TRUE(task(QStringLiteral("Weekly")));
    EXPECT_EQ(task(QStringLiteral("Weekly"))->endRepeat(), at(4, 30, 9));
    // No pass runs between clearing and adding, so the next one sees the same event with a changed
    // rule, not a removed event and a new one. It must write the missing end as an empty date
    // instead of skipping it.
    events->eventList.clear();
    addWeekly(QStringLiteral("w"), QStringLiteral("Weekly"), at(3, 12, 9), 1);
    sync();
    EXPECT_FALSE(task(QStringLiteral("Weekly"))->endRepeat().isValid());
}

TEST_F(SyncFixture, PlacesNearbyAreSharedNeverMerged)
{
    auto *near = store()->create<EntityLocation>();
    near->setTitle(QStringLiteral("Cafe"));
    near->setLatitude(52.5);
    near->setLongitude(13.4);
    auto *other = store()->create<EntityLocation>();
    other->setTitle(QStringLiteral("Cafe"));
    other->setLatitude(52.50027); // 30 m north
    other->setLongitude(13.4);
    // Gives the second place a user. Were the two places merged, this task's location would change
    // or be lost.
    EntityTask *keeper = storedTask(QStringLiteral("Lunch"), at(3, 1, 12), at(3, 1, 13));
    keeper->setLocation(other);
    Event &e = addEvent(QStringLiteral("c"), QStringLiteral("Coffee"), at(3, 12, 9), at(3, 12, 10));
    e.location = QStringLiteral("Cafe");
    // A ten-thousandth of a degree of latitude is about 11 m, so the event lies 11 m from the
    // first Cafe and about 19 m from the second. It must take the first and create no third.
    e.latitude = 52.5001;
    e.longitude = 13.4;
    sync();
    ASSERT_TRUE(task(QStringLiteral("Coffee")));
    EXPECT_EQ(task(QStringLiteral("Coffee"))->location(), near);
    EXPECT_FALSE(other->isDeleted());
    EXPECT_EQ(keeper->location(), other);
}

// Deletion depends on three things: whether the event is still there, whether the task lies in the
// window, and whether it may be changed. Gone is the plain case, a writable task inside the window
// whose event has vanished, and it goes.
TEST_F(SyncFixture, DeletionPhase)
{
    addCalendar(QStringLiteral("ro"), QStringLiteral("Shared"), false);
    // An element of the choice can be a bare title, as for Work, or a title and an identifier
    // joined by [<±>], as for the read-only calendar.
    choose(QStringLiteral("Work") + QChar(0x03A9) + QStringLiteral("Shared[<±>]ro"));
    addEvent(QStringLiteral("keep"), QStringLiteral("Kept"), at(3, 12, 9), at(3, 12, 10));
    addEvent(QStringLiteral("gone"), QStringLiteral("Gone"), at(3, 13, 9), at(3, 13, 10));
    addEvent(QStringLiteral("far"), QStringLiteral("Far"), at(3, 13, 9), at(3, 13, 10));
    addEvent(QStringLiteral("unset-far"), QStringLiteral("Unset far"), at(3, 13, 9), at(3, 13, 10));
    addEvent(QStringLiteral("ro-far"), QStringLiteral("Read-only far"), at(3, 14, 9), at(3, 14, 10),
             QStringLiteral("ro"));
    addEvent(QStringLiteral("ro"), QStringLiteral("Read-only"), at(3, 15, 9), at(3, 15, 10),
             QStringLiteral("ro"));
    sync();
    ASSERT_EQ(tasks().size(), 6u);
    // Tasks moved beyond the window, events gone or retitled.
    task(QStringLiteral("Far"))->setStartDate(at(12, 1, 9));
    task(QStringLiteral("Far"))->setDueDate(at(12, 1, 10));
    // Without the flag (made without calendar access) a task is writable.
    task(QStringLiteral("Unset far"))->setAllowsContentModificationsFlag(std::nullopt);
    task(QStringLiteral("Unset far"))->setStartDate(at(12, 1, 9));
    task(QStringLiteral("Unset far"))->setDueDate(at(12, 1, 10));
    task(QStringLiteral("Read-only far"))->setStartDate(at(12, 1, 9));
    task(QStringLiteral("Read-only far"))->setDueDate(at(12, 1, 10));
    // Made without calendar access, linked to an event that is gone: kept
    // while it allows changes, and without the flag it does.
    EntityTask *offline = storedTask(QStringLiteral("Made offline"), at(3, 16, 9), at(3, 16, 10));
    // No event has this identifier, so the task looks like one whose event was deleted, and it
    // lies inside the window. Only its origin keeps it from the fate of Gone.
    offline->setCalendarID(QStringLiteral("offline-gone"));
    offline->setTypeCalendarID(QStringLiteral("Work"));
    offline->setWasCreatedOffCalendar(true);
    // Keeps two events in their order of adding, which makes last() below the read-only one.
    events->eventList.removeIf(
        [](const Event &e) { return e.uid != QLatin1String("keep") && e.uid != QLatin1String("ro"); });
    events->eventList.last().title = QStringLiteral("Read-only renamed");
    sync();
    QStringList left;
    for (EntityTask *t : tasks())
        if (!t->isDeleted())
            left << t->title();
    left.sort();
    // A writable task outside the window stays; the read-only one goes; a
    // retitled read-only event gets a new task and the old one goes.
    EXPECT_EQ(left, (QStringList{"Far", "Kept", "Made offline", "Read-only renamed", "Unset far"}));
}

// A linked task without the flag takes its event's new title like any
// writable one, and is not taken for someone else's.
TEST_F(SyncFixture, ATaskWithoutTheFlagFollowsItsRetitledEvent)
{
    addEvent(QStringLiteral("a"), QStringLiteral("Plan"), at(3, 12, 9), at(3, 12, 10));
    sync();
    EntityTask *t = task(QStringLiteral("Plan"));
    ASSERT_TRUE(t);
    t->setAllowsContentModificationsFlag(std::nullopt);
    events->eventList.last().title = QStringLiteral("Plan B");
    sync();
    EXPECT_FALSE(t->isDeleted());
    EXPECT_EQ(t->title(), QStringLiteral("Plan B"));
    // Together with the unchanged pointer this shows that the task was renamed in place, not
    // joined by a second one.
    EXPECT_EQ(tasks().size(), 1u);
}

// A task passed to sync() limits deletion to itself: A has lost its event as well but stays.
// Additions are not limited, so C still gets its task.
TEST_F(SyncFixture, WithATaskGivenOnlyThatOneMayGo)
{
    addEvent(QStringLiteral("a"), QStringLiteral("A"), at(3, 12, 9), at(3, 12, 10));
    addEvent(QStringLiteral("b"), QStringLiteral("B"), at(3, 13, 9), at(3, 13, 10));
    sync();
    events->eventList.clear();
    addEvent(QStringLiteral("c"), QStringLiteral("C"), at(3, 14, 9), at(3, 14, 10));
    sync(task(QStringLiteral("B")));
    EXPECT_TRUE(task(QStringLiteral("A")));
    EXPECT_FALSE(task(QStringLiteral("B")));
    EXPECT_TRUE(task(QStringLiteral("C")));
}

// An empty list from a calendar that could not be read must not count as the removal of its
// events, or a passing read error would delete the tasks.
TEST_F(SyncFixture, AnUnreadableCalendarIsNotAnEmptyOne)
{
    addEvent(QStringLiteral("a"), QStringLiteral("A"), at(3, 12, 9), at(3, 12, 10));
    sync();
    events->eventList.clear();
    events->calendarList[0].readErrors = true;
    sync();
    EXPECT_TRUE(task(QStringLiteral("A")));
    // The event list is still empty; only the error flag changes. That the task now goes shows
    // that the flag alone had protected it.
    events->calendarList[0].readErrors = false;
    sync();
    EXPECT_FALSE(task(QStringLiteral("A")));
}

// A pass with no event in its window looks for no task; the next pass,
// with an event, still finds the task due at its end instead of making one.
TEST_F(SyncFixture, AnEmptyWindowLeavesTheTasksForTheNextPass)
{
    EntityTask *mine = storedTask(QStringLiteral("Review"), at(3, 12, 9), at(3, 12, 10));
    sync();
    ASSERT_EQ(tasks().size(), 1u);
    addEvent(QStringLiteral("r"), QStringLiteral("Review"), at(3, 12, 9), at(3, 12, 10));
    sync();
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(tasks().front(), mine);
    // The stored task had no link before, so it was matched by its content. Writing the identifier
    // into it lets later passes find it by link.
    EXPECT_EQ(mine->calendarID(), QStringLiteral("r"));
}

TEST_F(SyncFixture, NothingWithoutAccessOrInTheSample)
{
    addEvent(QStringLiteral("a"), QStringLiteral("A"), at(3, 12, 9), at(3, 12, 10));
    // Access is stored as text, not as a boolean. The event lies in the window, so only this
    // setting prevents a task.
    UserDefaults::standard().setValue(QStringLiteral("isAccessToCalendar"), QStringLiteral("NO"));
    sync();
    EXPECT_TRUE(tasks().empty());
}

// ---------------------------------------------------------------- reconciliation

TEST_F(SyncFixture, DuplicateTitlesGetDistinctOnesOnce)
{
    // Drops the fixture's own calendar, so that the list holds just the calendars below, in a
    // known order.
    events->calendarList.clear();
    events->sourceList
        << CalendarSource{QStringLiteral("ic"), QStringLiteral("iCloud"), CalendarSource::Kind::CalDAV}
        << CalendarSource{QStringLiteral("acct"), QStringLiteral("Acct"), CalendarSource::Kind::CalDAV}
        << CalendarSource{QStringLiteral("ex"), QStringLiteral("Exchange"), CalendarSource::Kind::Exchange};
    addCalendar(QStringLiteral("w1"), QStringLiteral("Work"));
    addCalendar(QStringLiteral("w2"), QStringLiteral("Work"));
    addCalendar(QStringLiteral("w3"), QStringLiteral("Work"));
    addCalendar(QStringLiteral("h1"), QStringLiteral("Home"), true, QStringLiteral("ic"));
    addCalendar(QStringLiteral("h2"), QStringLiteral("Home"), true, QStringLiteral("ic"));
    addCalendar(QStringLiteral("a1"), QStringLiteral("Team"), true, QStringLiteral("acct"));
    addCalendar(QStringLiteral("a2"), QStringLiteral("Team"), true, QStringLiteral("acct"));
    addCalendar(QStringLiteral("b1"), QStringLiteral("Birthdays"), true, QStringLiteral("ex"));
    addCalendar(QStringLiteral("b2"), QStringLiteral("Birthdays"), true, QStringLiteral("ex"));
    addCalendar(QStringLiteral("r1"), QStringLiteral("Feed"), false);
    addCalendar(QStringLiteral("r2"), QStringLiteral("Feed"), false);
    // The choice knows titles only, so one Work stands for three calendars. Once they are renamed
    // it has to name every new title, or w1, w2 and h1 would silently drop out.
    choose(QStringLiteral("Work") + QChar(0x03A9) + QStringLiteral("Home"));

    CalendarEvent::handleChangedCalendars();
    QStringList titles;
    for (const SystemCalendar &c : events->calendarList)
        titles << c.title;
    // The last calendar of a title keeps it and the earlier ones change. The number runs on across
    // titles, so after Work1 and Work2 comes Home3. Team takes its account's name instead of a
    // number. The Exchange and the read-only calendars keep their duplicates.
    EXPECT_EQ(titles, (QStringList{"Work1", "Work2", "Work", "Home3", "Home", "Team (Acct)", "Team",
                                   "Birthdays", "Birthdays", "Feed", "Feed"}));
    // Both calendars named by the old choice stay chosen.
    EXPECT_EQ(identifiers(CalendarEvent::getAllAccessCalendars()),
              (QStringList{"w1", "w2", "w3", "h1", "h2"}));

    // Birthdays and Feed are still duplicated, yet a second run must leave the titles alone;
    // otherwise numbers would pile up with each change notice.
    CalendarEvent::handleChangedCalendars();
    QStringList again;
    for (const SystemCalendar &c : events->calendarList)
        again << c.title;
    EXPECT_EQ(again, titles);
}

TEST_F(SyncFixture, ACalendarRenamedOutsideTakesItsTasksAndTheChoiceAlong)
{
    addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
    addCalendar(QStringLiteral("office"), QStringLiteral("Home Office"));
    choose(QStringLiteral("Work") + QChar(0x03A9) + QStringLiteral("Home"));
    UserDefaults::standard().setValue(QStringLiteral("defaultCalendar"), QStringLiteral("Work"));
    addEvent(QStringLiteral("a"), QStringLiteral("A"), at(3, 12, 9), at(3, 12, 10));
    CalendarEvent::handleChangedCalendars(); // records the titles
    sync();
    ASSERT_TRUE(task(QStringLiteral("A")));

    // The identifier stays "work", which is how the new title can be recognised as a renaming and
    // not as one calendar removed and another added.
    events->calendarList[0].title = QStringLiteral("Work1");
    CalendarEvent::handleChangedCalendars();
    EntityTask *a = task(QStringLiteral("A"));
    EXPECT_EQ(a->calendarTitle(), QStringLiteral("Work1"));
    EXPECT_EQ(a->typeCalendarID(), QStringLiteral("Work1"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("defaultCalendar")),
              QStringLiteral("Work1"));
    // Whole elements: "Home Office" does not join, the renamed calendar stays.
    EXPECT_EQ(identifiers(CalendarEvent::getAllAccessCalendars()), (QStringList{"work", "home"}));
    // The next pass must still connect the event, now in Work1, with its task.
    sync();
    EXPECT_TRUE(task(QStringLiteral("A")));
}

TEST_F(SyncFixture, ARemovedCalendarTakesItsTasks)
{
    addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
    choose(QStringLiteral("Work") + QChar(0x03A9) + QStringLiteral("Home"));
    addEvent(QStringLiteral("h"), QStringLiteral("H"), at(3, 12, 9), at(3, 12, 10), QStringLiteral("home"));
    // Records both calendars while they exist; the later call can only notice a missing one by
    // comparing with this state.
    CalendarEvent::handleChangedCalendars();
    sync();
    ASSERT_TRUE(task(QStringLiteral("H")));
    events->eventList.clear();
    events->calendarList.removeLast();
    // No pass follows, so the deletion of the task is the work of this call itself.
    CalendarEvent::handleChangedCalendars();
    EXPECT_FALSE(task(QStringLiteral("H")));
    // The separator goes together with the title, leaving no empty element in the choice.
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("savedChooseCalendars")),
              QStringLiteral("Work"));
}
