/*
 * Checks how tasks in the store are matched with calendar events and kept in step with them. The
 * tests fill the store through the fixture's helpers, ask DBWorker a question and compare the
 * records it returns, so both the choice and its order count. What the calendar would answer comes
 * from the StoreHooks functions, which a test sets before the call that depends on them. Creation
 * order matters because the store's order breaks ties. Record pointers are not carried across
 * restart(): tests that reopen the store keep identifiers and look the records up again.
 */
#include "StoreFixture.h"
#include "support/TaskValueArg.h"

#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityLocation.h"
#include "store/EntityTask.h"
#include "store/LinkedTaskScan.h"

#include <QCoreApplication>
#include <map>
#include <optional>
#include <string>

namespace calendar_links_test
{

namespace
{
// All times fall on 14 April 2026, so tasks and events here differ by time of day alone.
QDateTime at(int h, int m, int s = 0)
{
    return QDateTime(QDate(2026, 4, 14), QTime(h, m, s));
}
} // namespace

class CalendarLinksTest : public StoreFixture
{
protected:
    // Leaves the new task unsaved, and the order of calls is the store order that settles ties. A
    // null start or due date means the task has none. With the default for modified it has no
    // modification date, which keeps a single event from choosing it.
    EntityTask *task(const char *title, TaskTypeArg type, const QDateTime &start, const QDateTime &due,
                     const QDateTime &modified = QDateTime())
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QString::fromUtf8(title));
        t->setType(type);
        t->setStartDate(start);
        t->setDueDate(due);
        t->setLastModificationDate(modified);
        return t;
    }
    // The fields are filled by position: the link is second in CalendarEventInfo although it is
    // the last argument here. The default empty link makes an event without an identifier.
    CalendarEventInfo event(const char *title, const QDateTime &start, const QDateTime &end,
                            bool repeating = false, const char *link = "")
    {
        return {QString::fromUtf8(title), QString::fromUtf8(link), start, end, repeating};
    }
};

TEST_F(CalendarLinksTest, TaskOfASingleEventWithinAMinuteLatestModifiedWins)
{
    // Due at 10:00:45, this task is 45 seconds from the event's end and matches. The next one is
    // due at 10:01:30, 90 seconds off, so its later modification at 8:30 does not help it.
    auto *near = task("Meeting", 1, at(9, 0), at(10, 0, 45), at(8, 0));
    task("Meeting", 1, at(9, 0), at(10, 1, 30), at(8, 30));
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Meeting", at(9, 0), at(10, 0))), near);
    // The missing start does not prevent the match, as the due date is compared with the event's
    // end. Modified at 8:10, this task beats the first one's 8:00, while the one from 8:30 is
    // still too far away.
    auto *newer = task("Meeting", 1, QDateTime(), at(10, 0), at(8, 10));
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Meeting", at(9, 0), at(10, 0))), newer);
    task("Meeting", 1, at(9, 0), at(10, 0)); // never modified: never chosen
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Meeting", at(9, 0), at(10, 0))), newer);
}

TEST_F(CalendarLinksTest, RepeatingEventTakesTheEarliestDue)
{
    // Both tasks lie within a minute of 9:15. A single event would take the second, modified at
    // 8:00 rather than 7:00; a repeating one goes by the due date, and 9:15:00 comes before
    // 9:15:30.
    auto *early = task("Standup", 1, at(9, 0), at(9, 15), at(7, 0));
    task("Standup", 1, at(9, 0), at(9, 15, 30), at(8, 0));
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Standup", at(9, 0), at(9, 15), true)), early);
}

TEST_F(CalendarLinksTest, ToDoMatchesByTheEndOfItsDueDay)
{
    // The due time of 9:00 plays no part for a type 0 task: its day's last second, 23:59:59, is
    // what the event's end is measured against.
    auto *todo = task("Pay rent", 0, QDateTime(), at(9, 0), at(8, 0));
    const QDateTime dayEnd = at(23, 59, 59);
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Pay rent", QDateTime(), dayEnd)),
              nullptr); // no start: no event
    // The end is 00:00:59 on the next day, exactly 60 seconds after 23:59:59, so a full minute
    // still counts as a match.
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Pay rent", at(0, 0), dayEnd.addSecs(60))), todo);
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Pay rent", at(0, 0), at(10, 0))), nullptr);
}

TEST_F(CalendarLinksTest, EventWithoutIdentifierNeverBindsByLink)
{
    // The times agree and neither side has an identifier. If two absent identifiers counted as
    // equal, this task would be returned for an event with a different title.
    auto *unlinked = task("Other title", 1, at(9, 0), at(10, 0), at(8, 0));
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Meeting", at(9, 0), at(10, 0))), nullptr);
    unlinked->setCalendarID(QStringLiteral("ev-1"));
    EXPECT_EQ(DBWorker::getTaskByEvent(event("Renamed", at(9, 0), at(10, 0), false, "ev-1")), unlinked);
}

// The candidates of an event are the open tasks with its title or its link,
// whichever way each is found, also after edits, deletes and a reload.
TEST_F(CalendarLinksTest, TaskOfAnEventFromTitleAndLinkCandidates)
{
    // A null link leaves the calendar identifier unset, while an empty string sets it to an empty
    // text. The table below needs both: E has no identifier and F has an empty one.
    const auto linked = [&](const char *title, const QDateTime &due, const QDateTime &modified,
                            const char *link) {
        auto *t = task(title, 1, at(9, 0), due, modified);
        if (link)
            t->setCalendarID(QString::fromUtf8(link));
        return t;
    };
    // A braced list is evaluated from left to right, so the tasks enter the store in the order A
    // to I, which the tie between A and B relies on. The due dates of G and H lie on both sides of
    // the event's end at 10:00, 20 seconds after and 10 before.
    std::map<std::string, EntityTask *> named{
        {"A", linked("Review", at(10, 0), at(8, 0), "ev-A")},
        {"B", linked("Review", at(10, 0), at(8, 0), nullptr)}, // as A but later in the store
        {"C", linked("Renamed", at(10, 0, 30), at(9, 0), "ev-C")},
        {"D", linked("Review", at(10, 0), at(12, 0), "ev-D")},
        {"E", linked("", at(10, 0), at(8, 0), nullptr)},
        {"F", linked("Untitled", at(10, 0), at(9, 0), "")},
        {"G", linked("Series", at(10, 0, 20), at(7, 0), nullptr)},
        {"H", linked("Series", at(9, 59, 50), at(6, 0), nullptr)},
        {"I", linked("Review", at(10, 0), at(11, 0), nullptr)},
    };
    // D was modified at 12:00 and would win every search for Review if its status were ignored.
    named["D"]->setStatus(TaskStatus::Done);
    // Modified at 9:00, F would beat E at 8:00 for the event with an empty title if a null title
    // were treated as an empty one.
    named["F"]->setTitle(QString()); // no title at all, and an empty link
    named["I"]->setTitle(QStringLiteral("Moved"));
    // This record fits by title and by link and has the latest modification of all, 13:00. It
    // would win several cases if a deletion left it findable either way.
    store()->deleteRecord(linked("Review", at(10, 0), at(13, 0), "ev-A"));

    struct Case {
        const char *title;
        const char *link;
        bool repeating;
        const char *expected; // nullptr: none
    };
    const Case cases[] = {
        {"Review", "", false, "A"},       // equal modification dates: the first in the store
        {"Review", "ev-A", true, "A"},    // found by title and by link: once
        {"Review", "ev-C", false, "C"},   // by link, modified last
        {"Review", "ev-D", false, "A"},   // a done task never stands for an event
        {"Other", "ev-C", false, "C"},    // by link alone
        {"Other", "", false, nullptr},    // no identifier: no link clause, not even the empty link
        {"Untitled", "", false, nullptr}, // F lost its title
        {"", "", false, "E"},             // an empty title matches only an empty title
        {"Series", "", true, "H"},        // repeating: the earliest due
        {"Series", "", false, "G"},       // single: the latest modified
        {"Moved", "ev-X", false, "I"},    // the new title counts, an unknown link adds none
    };
    // Reads the map by reference, so the same cases can run again once its pointers have been
    // replaced by those of the reopened store.
    const auto check = [&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.title) + " / " + c.link);
            EntityTask *got =
                DBWorker::getTaskByEvent(event(c.title, at(9, 0), at(10, 0), c.repeating, c.link));
            EXPECT_EQ(got, c.expected ? named[c.expected] : nullptr);
        }
    };
    check();

    // The same answers from a reloaded store.
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // The identifiers are collected while the old store is still open, since its records cannot be
    // asked after restart().
    std::map<std::string, QString> ids;
    for (const auto &[name, t] : named)
        ids[name] = t->identifier();
    restart();
    for (const auto &[name, id] : ids)
        named[name] = DBWorker::getObjectFromId<EntityTask>(id);
    check();
}

TEST_F(CalendarLinksTest, SeriesGrouping)
{
    // The series is created and passed out of time order, 12:00, 8:00, 10:00, so a right answer
    // must come from sorting by date.
    auto *s3 = task("s", 1, at(12, 0), at(13, 0));
    auto *single1 = task("one", 1, at(9, 0), at(10, 0));
    auto *s1 = task("s", 1, at(8, 0), at(9, 0));
    auto *undated = task("none", 0, QDateTime(), QDateTime());
    auto *s2 = task("s", 1, at(10, 0), at(11, 0));
    auto *single2 = task("two", 2, QDateTime(), at(11, 0));
    for (auto *t : {s1, s2, s3})
        t->setCalendarID(QStringLiteral("series"));
    const auto groups = DBWorker::getTasksGroupedCalendarIDfromTasks({s3, single1, s1, undated, s2, single2});
    // The three groups are the series and one for each dated task without an identifier. The task
    // with neither dates nor identifier gets no group.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (std::vector<EntityTask *>{s1, s2, s3}));
    // The order of the two single groups is left open, so both sides are sorted by address before
    // they are compared.
    std::vector<EntityTask *> singles{groups[1][0], groups[2][0]};
    std::sort(singles.begin(), singles.end());
    std::vector<EntityTask *> expected{single1, single2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(singles, expected);
}

TEST_F(CalendarLinksTest, LocationsByCoordinatesOrTitle)
{
    auto *home = store()->create<EntityLocation>();
    home->setTitle(QStringLiteral("Home"));
    home->setLatitude(52.5);
    home->setLongitude(13.4);
    // Each coordinate is 0.0004 away from home's, near enough to count as the same place, whereas
    // the last query below is 0.01 away in latitude and finds nothing.
    auto *near = store()->create<EntityLocation>();
    near->setTitle(QStringLiteral("Elsewhere"));
    near->setLatitude(52.5004);
    near->setLongitude(13.3996);
    // Zero for both coordinates means that none are given, and the title decides.
    EXPECT_EQ(DBWorker::getLocationsByLatitude(0.0, 0.0, QStringLiteral("Home")),
              std::vector<EntityLocation *>{home});
    EXPECT_EQ(DBWorker::getLocationsByLatitude(52.5, 13.4, QStringLiteral("ignored")),
              (std::vector<EntityLocation *>{home, near}));
    // A title that would match does not rescue coordinates that match nothing.
    EXPECT_TRUE(DBWorker::getLocationsByLatitude(52.51, 13.4, QStringLiteral("Home")).empty());
}

TEST_F(CalendarLinksTest, LookUpsByTitleLinkAndCalendar)
{
    // Created before the 9:00 task, so returning the first record in the store would give the
    // wrong answer.
    auto *later = task("Call", 2, at(11, 0), at(11, 0));
    auto *first = task("Call", 2, at(9, 0), at(9, 0));
    // The earliest Call of all, skipped because it is done.
    task("Call", 2, at(8, 0), at(8, 0))->setStatus(TaskStatus::Done);
    EXPECT_EQ(DBWorker::getFirstTaskByTitle(QStringLiteral("Call")), first);
    first->setTypeCalendarID(QStringLiteral("Unchosen"));
    EXPECT_EQ(DBWorker::getFirstTaskByTitle(QStringLiteral("Call")), later); // hidden ones skipped
    later->setCalendarID(QStringLiteral("ev"));
    first->setCalendarID(QStringLiteral("ev"));
    EXPECT_EQ(DBWorker::getAllTasksWithCalendarID(QStringLiteral("ev")), std::vector<EntityTask *>{later});
    // A hidden calendar does not matter to this query, unlike the one before it, and the result
    // runs by time: 9:00, then 11:00.
    EXPECT_EQ(DBWorker::getAllTasksWithOnlyCalendarIDs(), (std::vector<EntityTask *>{first, later}));
    // Of the two linked tasks, first has the calendar Unchosen and later has none; the expected
    // answer is first.
    EXPECT_EQ(DBWorker::getAllTasksWithTypeCalendarIDIsNil(), std::vector<EntityTask *>{first});
    first->setCalendarTitle(QStringLiteral("Work"));
    EXPECT_EQ(DBWorker::getAllTasksWithCalendarTitle(QStringLiteral("Work")),
              std::vector<EntityTask *>{first});
    // A null title gives an empty result and does not collect the tasks that have no calendar
    // title.
    EXPECT_TRUE(DBWorker::getAllTasksWithCalendarTitle(QString()).empty());

    later->setAllowsContentModifications(false);
    EXPECT_EQ(DBWorker::getAllModifyTasksFromTasks({first, later}).size(), 2u); // no access: all
    StoreHooks::hasCalendarAccess = [] { return true; };
    first->setAllowsContentModifications(true);
    EXPECT_EQ(DBWorker::getAllModifyTasksFromTasks({first, later}), std::vector<EntityTask *>{first});
}

// The linked tasks read a slice at a time (the calendar sync's steps) are
// those read at once: by start, those without one first, then in the
// store's order; neither an unlinked task, nor one of a calendar not shown,
// nor a deleted one.
TEST_F(CalendarLinksTest, LinkedTasksReadInSlicesAreThoseReadAtOnce)
{
    std::vector<EntityTask *> byStart[3]; // none, 9:00, 8:00
    // Four times LookEvery tasks, so that a scan stopped at each look needs four runs. The
    // remainders mix the kinds: i = 7 is linked but hidden, i = 11 is deleted, and i = 77 is
    // hidden, since that test comes first. Identifiers repeat every 40 tasks, and tasks sharing
    // one are listed separately.
    for (int i = 0; i < int(LinkedTaskScan::LookEvery) * 4; ++i) {
        const int kind = i % 3;
        auto *t = task("Linked", 1, kind == 0 ? QDateTime() : at(kind == 1 ? 9 : 8, 0), at(12, 0));
        if (i % 5 == 0)
            continue; // no link
        t->setCalendarID(QStringLiteral("event-%1").arg(i % 40));
        if (i % 7 == 0)
            t->setTypeCalendarID(QStringLiteral("Unchosen"));
        else if (i % 11 == 0)
            store()->deleteRecord(t);
        else
            byStart[kind].push_back(t);
    }
    // The indexes follow i % 3 and not the time, so the 8:00 tasks in byStart[2] go in before the
    // 9:00 ones in byStart[1].
    std::vector<EntityTask *> expected = byStart[0];
    expected.insert(expected.end(), byStart[2].begin(), byStart[2].end());
    expected.insert(expected.end(), byStart[1].begin(), byStart[1].end());
    // A null identifier asks for the tasks of every event, not for those without one.
    EXPECT_EQ(DBWorker::getAllTasksWithCalendarID(QString()), expected);

    LinkedTaskScan scan(*store());
    // Starts at 1 because the run that returns true ends the loop uncounted: three unfinished runs
    // and the last make 4. The deadline has already passed at each call, so a run does one slice
    // and must still make progress.
    int runs = 1;
    while (!scan.run(QDeadlineTimer(0)))
        ++runs;
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(scan.take(), expected);
}

TEST_F(CalendarLinksTest, RemovingTasksOfGoneEventsNeedsAnAnsweringCalendar)
{
    auto *kept = task("kept", 1, at(9, 0), at(10, 0));
    auto *gone = task("gone", 1, at(9, 0), at(10, 0));
    auto *unlinked = task("unlinked", 1, at(9, 0), at(10, 0));
    auto *otherCalendar = task("other", 1, at(9, 0), at(10, 0));
    for (auto *t : {kept, gone, unlinked})
        t->setTypeCalendarID(QStringLiteral("Work"));
    otherCalendar->setTypeCalendarID(QStringLiteral("Home"));
    kept->setCalendarID(QStringLiteral("ev-kept"));
    gone->setCalendarID(QStringLiteral("ev-gone"));
    // Everything is saved here so that the final check for changes tells whether the removal saved
    // its own deletions.
    ASSERT_TRUE(store()->save().ok());

    DBWorker::removeAllTasksByCalendarIdentifier(QStringLiteral("Work")); // no calendar to ask
    EXPECT_FALSE(gone->isDeleted());

    StoreHooks::hasCalendarAccess = [] { return true; };
    // Tells the calendar that ev-kept is its one existing event.
    StoreHooks::eventExists = [](const QString &id) { return id == QLatin1String("ev-kept"); };
    DBWorker::removeAllTasksByCalendarIdentifier(QStringLiteral("Work"));
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_TRUE(gone->isDeleted());
    // A task of the calendar without any identifier is removed as well, not just those whose event
    // is gone.
    EXPECT_TRUE(unlinked->isDeleted());
    EXPECT_FALSE(otherCalendar->isDeleted());
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(CalendarLinksTest, VersionConversionRunsOnlyUnderItsVersionAndOnce)
{
    auto *general = store()->create<EntityCategory>();
    general->setIndex(5);
    general->setDefaultCategory(true);
    auto *linked = task("linked", 1, at(9, 0), at(10, 0));
    linked->setCalendarID(QStringLiteral("ev"));
    linked->setCategory(general);
    StoreHooks::hasAppleCalendarAccess = [] { return true; };
    // The three different colour parts make a mix-up visible: the check on green below expects
    // 0.2.
    StoreHooks::ownCalendar = [] {
        return std::optional<CalendarInfo>(
            CalendarInfo{"Quillmate Pro", "Quillmate Pro", 0.1, 0.2, 0.3, 1.0, true});
    };

    DBWorker::handleBeforeAllCalendarsSync(); // another version: nothing, tried again later
    EXPECT_EQ(linked->category(), general);
    // The marker must stay unset after a call that did nothing, or the conversion would be taken
    // as done when its version arrives.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("handleBeforeAllCalendarsSync")));

    // The version belongs to the whole application, so it is put back right after the call for the
    // sake of the tests that follow.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
    DBWorker::handleBeforeAllCalendarsSync();
    QCoreApplication::setApplicationVersion(version);
    EXPECT_EQ(linked->category(), nullptr);
    EXPECT_FALSE(general->defaultCategory());
    EXPECT_EQ(linked->typeCalendarID(), QStringLiteral("Quillmate Pro"));
    EXPECT_DOUBLE_EQ(linked->colorCalendarG(), 0.2);
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("handleBeforeAllCalendarsSync")),
              QStringLiteral("YES"));

    // Once any task has a calendar, the own calendar is not forced on others.
    auto *second = task("second", 1, at(9, 0), at(10, 0));
    // The first task already has a calendar by now, so this one, although linked, must keep a null
    // calendar.
    second->setCalendarID(QStringLiteral("ev2"));
    DBWorker::setOurCalendarForAllTasksWithID();
    EXPECT_TRUE(second->typeCalendarID().isNull());
}

// Read-only means an explicit "no": a task made without calendar access has
// no flag and stays changeable, with access given later too.
TEST_F(CalendarLinksTest, OnlyAnExplicitFalseFlagMakesATaskReadOnly)
{
    // The two results follow different rules. Read-only depends on the flag alone, while without
    // calendar access every task passes as modifiable. They part in the fifth case: a false flag
    // without access is read-only and is still returned.
    const struct {
        const char *name;
        std::optional<bool> flag;
        bool access;
        bool readOnly, modifiable;
    } cases[] = {
        {"flag true, access", true, true, false, true},
        {"flag false, access", false, true, true, false},
        {"no flag, access", std::nullopt, true, false, true},
        {"flag true, no access", true, false, false, true},
        {"flag false, no access", false, false, true, true},
        {"no flag, no access", std::nullopt, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EntityTask *t = task(c.name, 0, QDateTime(), QDateTime());
        if (c.flag)
            t->setAllowsContentModifications(*c.flag);
        ASSERT_TRUE((store()->save()).ok());
        // Copied and captured by value because the hook is still called after the reload and must
        // not refer to the loop's data.
        const bool access = c.access;
        StoreHooks::hasCalendarAccess = [access] { return access; };
        EXPECT_EQ(t->isReadOnly(), c.readOnly);
        EXPECT_EQ(DBWorker::getAllModifyTasksFromTasks({t}).size(), c.modifiable ? 1u : 0u);
        // The same after a reload from the file.
        const QString id = t->identifier();
        restart();
        auto *reloaded = store()->recordForIdentifier<EntityTask>(id);
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(reloaded->isReadOnly(), c.readOnly);
        EXPECT_EQ(DBWorker::getAllModifyTasksFromTasks({reloaded}).size(), c.modifiable ? 1u : 0u);
    }
}

} // namespace calendar_links_test
