/*
 * Drives the calendar-to-task sync from two ends: helpers append events to the list behind
 * `events` or create tasks directly in the store, sync() runs the pass, and the task lookups read
 * the outcome from the store. Each lookup queries the store afresh, so a test calls it again after
 * every sync() rather than keeping the old list.
 */
#pragma once

#include "BridgeFixture.h"

#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <memory>

// The bridge over an in-memory event store and a fresh task store, wired as
// the app wires them; calendar "Work" (local, writable) is chosen.
class SyncFixture : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // Stores are closed before their folder is deleted, so the later store() call opens a new
        // one instead of reusing one whose files are gone.
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        StoreHooks::chosenCalendarIdentifiers = [] { return CalendarEvent::chosenIdentifierTexts(); };
        StoreHooks::hasCalendarAccess = [] { return CalendarEvent::hasAccesToCalendar(); };
        StoreHooks::hasAppleCalendarAccess = [] { return CalendarEvent::hasAccesToAppleCalendar(); };
        StoreHooks::eventExists = [](const QString &uid) { return CalendarEvent::eventExists(uid); };
        addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        choose(QStringLiteral("Work"));
        // A fatal failure here makes GoogleTest skip the test body, so tests can use store()
        // without checking it.
        ASSERT_NE(store(), nullptr);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the store closes while the hooks still answer, and the base
        // fixture goes last.
        StoreStacks::closeAll();
        StoreHooks::reset();
        BridgeFixture::TearDown();
    }
    ObjectStore *store() { return StoreStacks::managedObjectContext(); }

    // Local time in 2026: at(3, 12, 9) is 12 March, 09:00.
    static QDateTime at(int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
    }
    // The reference points into eventList, so finish with it before the next addEvent: appending
    // may move the elements. A uid already present is not refused, which addWeekly relies on.
    Event &addEvent(const QString &uid, const QString &title, const QDateTime &start, const QDateTime &end,
                    const QString &calendar = QStringLiteral("work"))
    {
        Event e;
        e.uid = uid;
        e.title = title;
        e.start = start;
        e.end = end;
        e.calendarIdentifier = calendar;
        e.storedCalendarIdentifier = calendar;
        e.fileName = uid + QStringLiteral(".ics");
        events->eventList << e;
        return events->eventList.last();
    }
    // Occurrences of a weekly series, as the store expands them.
    void addWeekly(const QString &uid, const QString &title, const QDateTime &first, int count,
                   const QString &calendar = QStringLiteral("work"),
                   std::optional<RecurrenceEnd> end = std::nullopt)
    {
        // One immutable rule is shared by the whole series. `end` is only recorded in it; `count`
        // alone decides how many occurrences are added.
        auto rule = std::make_shared<const SystemRecurrenceRule>(
            SystemRecurrenceRule::Frequency::Weekly, 1, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, end);
        for (int i = 0; i < count; ++i) {
            Event &e =
                addEvent(uid, title, first.addDays(7 * i), first.addDays(7 * i).addSecs(3600), calendar);
            e.recurrenceRule = rule;
            e.repeats = true;
            // All occurrences share one uid, so their own start tells them apart: from at(3, 12,
            // 9), a count of 3 gives 12, 19 and 26 March.
            e.recurrenceId = EventRecurrenceId{first.addDays(7 * i)};
        }
    }
    void sync(EntityTask *only = nullptr) { CalendarEvent::syncCalendarToAppWithTask(only); }
    std::vector<EntityTask *> tasks()
    {
        std::vector<EntityTask *> out;
        for (EntityTask *t : store()->all<EntityTask>())
            out.push_back(t);
        return out;
    }
    std::vector<EntityTask *> tasksTitled(const QString &title)
    {
        std::vector<EntityTask *> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (t->title() == title)
                out.push_back(t);
        return out;
    }
    // Null means none or several, so a non-null result also proves that the sync made no
    // duplicate.
    EntityTask *task(const QString &title)
    {
        const auto found = tasksTitled(title);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // Sets no calendar link and does not save; a test needing either must do it itself.
    EntityTask *storedTask(const QString &title, const QDateTime &start, const QDateTime &due)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setStatus(TaskStatus::Open);
        t->setType(TaskType::Appointment);
        t->setStartDate(start);
        t->setDueDate(due);
        t->setCreationDate(Clock::now());
        t->setLastModificationDate(Clock::now());
        return t;
    }
};
