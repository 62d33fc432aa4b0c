#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarWritePending.h"

#include <QFileInfo>

namespace
{
// The calendar folders as a user who may not write them for a while sees
// them (the tests run as root, whom file permissions do not stop).
class FoldersWritableAtWill : public VdirFileSystem
{
public:
    bool unwritable = false;

    bool isWritableDirectory(const QString &directory) override
    {
        return !unwritable && VdirFileSystem::isWritableDirectory(directory);
    }
    bool writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        if (refused(path, error))
            return false;
        return VdirFileSystem::writeAtomically(path, bytes, newStat, error);
    }
    bool removeFile(const QString &path, QString *error) override
    {
        if (refused(path, error))
            return false;
        return VdirFileSystem::removeFile(path, error);
    }

private:
    bool refused(const QString &path, QString *error) const
    {
        if (unwritable)
            *error = QFileInfo(path).absolutePath() + QStringLiteral(": Permission denied");
        return unwritable;
    }
};

class PendingWriteTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        CalendarEvent::setEventStoreFactory(
            [this] { return std::make_shared<VdirEventStore>(root, &files); });
        CalendarWritePending::writeFailed = [this](const QString &title, const QString &detail) {
            told << title;
            details << detail;
        };
    }
    void TearDown() override
    {
        CalendarWritePending::writeFailed = nullptr;
        VdirSyncFixture::TearDown();
    }
    QByteArray eventFile()
    {
        QFile f(root + QStringLiteral("/work/a.ics"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    FoldersWritableAtWill files;
    QStringList told, details;
};
} // namespace

// An edit saved while the calendar's folder cannot be written waits, marked,
// through any number of activations while the folder stays so: the calendar
// stays chosen, the task keeps the edit and is shown. Once the folder can be
// written, the next activation writes the edit to its event file; the task
// never goes back to the event's old text.
TEST_F(PendingWriteTest, AnEditWaitsThroughActivationsUntilTheFolderCanBeWritten)
{
    const struct {
        const char *name;
        bool seenBeforeTheEdit; // an activation's scan found the folder unwritable first
    } cases[] = {
        {"the folder found unwritable by an activation", true},
        {"the folder found unwritable by the write itself", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        files.unwritable = false;
        told.clear();
        for (EntityTask *t : tasksTitled(QStringLiteral("Edited")))
            store()->deleteRecord(t);
        writeEvent(QStringLiteral("a"), QStringLiteral("Old"), "20260312T090000", "20260312T100000");
        sync();
        ASSERT_EQ(tasksTitled(QStringLiteral("Old")).size(), 1u);
        EntityTask *task = tasksTitled(QStringLiteral("Old")).front();

        files.unwritable = true;
        if (c.seenBeforeTheEdit) {
            sync();
            // Still the calendar it was: chosen, its task shown.
            ASSERT_EQ(identifiers(CalendarEvent::getAllAccessCalendars()),
                      QStringList{QStringLiteral("work")});
            EXPECT_EQ(DBWorker::hideNotAccessTasksFromArray({task}).size(), 1u);
        }
        task->setTitle(QStringLiteral("Edited"));
        CalendarEvent::writeTaskToCalendar(task, RepeatSpan::FutureEvents, task->startDate(), false);
        ASSERT_TRUE(CalendarWritePending::isPending(task));
        ASSERT_EQ(told.size(), 1);
        // The title names the event and its calendar, never a path.
        EXPECT_EQ(
            told[0],
            QStringLiteral("“Edited” could not be written to the calendar “%1”.").arg(task->calendarTitle()))
            << told[0].toStdString();
        EXPECT_FALSE(task->calendarTitle().isEmpty());
        EXPECT_FALSE(told[0].contains(root)) << told[0].toStdString();
        // The cause, naming the folder (by its path when the write itself
        // found it), as the details.
        EXPECT_TRUE(details[0].contains(QStringLiteral("Permission denied")) ||
                    details[0].contains(QStringLiteral("cannot be written")))
            << details[0].toStdString();

        // Activations while the folder stays unwritable: nothing is lost or told again.
        for (int activation = 0; activation < 2; ++activation) {
            sync();
            ASSERT_FALSE(task->isDeleted());
            EXPECT_EQ(task->title(), QStringLiteral("Edited"));
            EXPECT_TRUE(CalendarWritePending::isPending(task));
            EXPECT_EQ(identifiers(CalendarEvent::getAllAccessCalendars()),
                      QStringList{QStringLiteral("work")});
            EXPECT_EQ(DBWorker::hideNotAccessTasksFromArray({task}).size(), 1u);
        }
        EXPECT_TRUE(eventFile().contains("SUMMARY:Old"));
        EXPECT_EQ(told.size(), 1);

        // Writable again: the next activation writes the edit.
        files.unwritable = false;
        sync();
        EXPECT_FALSE(CalendarWritePending::isPending(task));
        EXPECT_TRUE(eventFile().contains("SUMMARY:Edited")) << eventFile().toStdString();
        sync();
        ASSERT_FALSE(task->isDeleted());
        EXPECT_EQ(task->title(), QStringLiteral("Edited"));
        EXPECT_EQ(tasksTitled(QStringLiteral("Old")).size(), 0u);
        EXPECT_EQ(tasksTitled(QStringLiteral("Edited")).size(), 1u);
    }
}

// Without any chosen calendar a retry writes nothing and keeps every mark.
TEST_F(PendingWriteTest, ARetryWithoutAChosenCalendarKeepsTheMarks)
{
    writeEvent(QStringLiteral("a"), QStringLiteral("Old"), "20260312T090000", "20260312T100000");
    sync();
    ASSERT_EQ(tasksTitled(QStringLiteral("Old")).size(), 1u);
    EntityTask *task = tasksTitled(QStringLiteral("Old")).front();
    files.unwritable = true;
    task->setTitle(QStringLiteral("Edited"));
    CalendarEvent::writeTaskToCalendar(task, RepeatSpan::FutureEvents, task->startDate(), false);
    ASSERT_TRUE(CalendarWritePending::isPending(task));
    files.unwritable = false;
    choose(QString());
    EXPECT_EQ(CalendarWritePending::retry(), 1);
    EXPECT_TRUE(CalendarWritePending::isPending(task));
    choose(QStringLiteral("Work"));
    EXPECT_EQ(CalendarWritePending::retry(), 0);
    EXPECT_TRUE(eventFile().contains("SUMMARY:Edited"));
}

// The writes waiting are tried a few at a time (the sync's steps), each
// once, from where the last step stopped: a write that fails again keeps
// its mark as first asked, the others are written.
TEST_F(PendingWriteTest, ARetryInStepsTriesEachMarkOnce)
{
    for (int i = 0; i < 4; ++i)
        writeEvent(QStringLiteral("e%1").arg(i), QStringLiteral("Old %1").arg(i), "20260312T090000",
                   "20260312T100000");
    sync();
    files.unwritable = true;
    std::vector<EntityTask *> tasks;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(tasksTitled(QStringLiteral("Old %1").arg(i)).size(), 1u);
        EntityTask *task = tasksTitled(QStringLiteral("Old %1").arg(i)).front();
        task->setTitle(QStringLiteral("Edited %1").arg(i));
        CalendarEvent::writeTaskToCalendar(task, RepeatSpan::FutureEvents, task->startDate(), false);
        ASSERT_TRUE(CalendarWritePending::isPending(task));
        tasks.push_back(task);
    }
    files.unwritable = false;
    QString from;
    int steps = 0;
    const QDeadlineTimer spent(0);
    while (!CalendarWritePending::retry(from, spent)) {
        ++steps;
        ASSERT_LT(steps, 10);
    }
    // One mark a step: three steps stopped short, the fourth finished.
    EXPECT_EQ(steps, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(CalendarWritePending::isPending(tasks[size_t(i)])) << i;
        QFile file(root + QStringLiteral("/work/e%1.ics").arg(i));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("SUMMARY:Edited " + QByteArray::number(i))) << i;
    }
    EXPECT_EQ(CalendarWritePending::retry(), 0);
}

// A folder that cannot be written is the calendar it is when writable,
// named by its title; a choice stored under its read-only name still holds.
TEST_F(PendingWriteTest, AFolderThatCannotBeWrittenStaysTheCalendarItWas)
{
    files.unwritable = true;
    CalendarEvent::refreshSourcesIfNecessary();
    const QList<SystemCalendar> all = CalendarEvent::getAllCalendars();
    ASSERT_EQ(all.size(), 1);
    EXPECT_FALSE(all[0].allowsContentModifications);
    EXPECT_TRUE(all[0].unwritableForNow);
    EXPECT_EQ(CalendarEvent::identifierOfCalendar(all[0]), QStringLiteral("Work"));
    EXPECT_EQ(CalendarEvent::chosenIdentifierTexts(), QStringList{QStringLiteral("Work")});
    choose(QStringLiteral("Work[<±>]work"));
    EXPECT_EQ(identifiers(CalendarEvent::getAllAccessCalendars()), QStringList{QStringLiteral("work")});
    // Declared read-only, it is named as such and a title does not choose it.
    write(QStringLiteral(".system-calendar.json"), R"({"readOnly": ["work"]})");
    choose(QStringLiteral("Work"));
    CalendarEvent::refreshSourcesIfNecessary();
    ASSERT_EQ(CalendarEvent::getAllCalendars().size(), 1);
    EXPECT_FALSE(CalendarEvent::getAllCalendars()[0].unwritableForNow);
    EXPECT_TRUE(CalendarEvent::getAllAccessCalendars().isEmpty());
}

// A task with no calendar (the default calendar not chosen) has no event to
// write: whatever is saved of it, it is never marked and never told as a
// failed write, nothing is written to the calendar, and a mark an earlier
// run left for it goes at the next activation, also after a relaunch.
TEST_F(PendingWriteTest, ATaskWithNoCalendarIsNeverPending)
{
    const struct {
        const char *name;
        bool repeats;
        bool relaunch; // the stale mark meets a new run
    } cases[] = {
        {"a single task", false, false},
        {"a single task, after a relaunch", false, true},
        {"a weekly task", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        auto *task = store()->create<EntityTask>();
        task->setTitle(QStringLiteral("Off the calendar"));
        task->setType(TaskType::ToDo);
        task->setStatus(TaskStatus::Open);
        task->setStartDate(QDateTime(QDate(2026, 3, 12), QTime(0, 0)));
        task->setDueDate(QDateTime(QDate(2026, 3, 12), QTime(23, 59)));
        if (c.repeats)
            task->setRepeat(QStringLiteral("RRULE:FREQ=WEEKLY"));
        // Saved new, renamed, moved a day, marked done.
        CalendarEvent::writeTaskToCalendar(task, RepeatSpan::FutureEvents, QDateTime(), false);
        task->setTitle(QStringLiteral("Renamed"));
        CalendarEvent::writeTaskToCalendar(task, RepeatSpan::FutureEvents, task->startDate(), c.repeats);
        const QDateTime was = task->startDate();
        task->setStartDate(task->startDate().addDays(1));
        task->setDueDate(task->dueDate().addDays(1));
        CalendarEvent::writeTaskToCalendar(task, RepeatSpan::FutureEvents, was, c.repeats);
        EXPECT_FALSE(CalendarWritePending::isPending(task));
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(task->calendarID().isEmpty());
        EXPECT_TRUE(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}).isEmpty());
        if (c.repeats)
            EXPECT_EQ(task->repeat(), QStringLiteral("RRULE:FREQ=WEEKLY"));

        // A mark left for it: by an edit made while it had a calendar, or
        // by an earlier version in the user defaults (taken into the store
        // at the next launch).
        const QString id = task->identifier();
        if (c.relaunch) {
            UserDefaults::standard().setValue(
                QString::fromLatin1(CalendarWritePending::DefaultsKey),
                QVariantMap{{id, QVariantMap{{QStringLiteral("span"), 1},
                                             {QStringLiteral("formerDate"), QDateTime()},
                                             {QStringLiteral("wasRepeat"), false}}}});
            ASSERT_TRUE(DBWorker::saveContext().ok());
            StoreStacks::closeAll();
            CalendarEvent::reset();
            ASSERT_NE(store(), nullptr);
            task = store()->recordForIdentifier<EntityTask>(id);
            ASSERT_NE(task, nullptr);
        } else {
            task->setTypeCalendarID(QStringLiteral("work"));
            CalendarWritePending::mark(task, RepeatSpan::FutureEvents, QDateTime(), false,
                                       QStringLiteral("No space left on device"));
            task->setTypeCalendarID(QString());
            told.clear();
        }
        ASSERT_TRUE(CalendarWritePending::isPending(task));
        sync();
        EXPECT_FALSE(CalendarWritePending::isPending(task));
        EXPECT_FALSE(
            UserDefaults::standard().contains(QString::fromLatin1(CalendarWritePending::DefaultsKey)));
        EXPECT_TRUE(told.isEmpty());
        EXPECT_FALSE(task->isDeleted());
        store()->deleteRecord(task);
    }
}

// While a task's edit waits to be written, the inbound sync makes no task
// for its event and changes nothing of it: no "Standup" beside "Standup
// edited" through any activation or a relaunch, whether the folder was
// found unwritable before the edit (its tasks read-only meanwhile) or by
// the edit's write; an occurrence moved a day makes no second one either.
// Once the folder can be written, the edit reaches the file, and the tasks
// are the events', one each.
TEST_F(PendingWriteTest, AnEditWaitingToBeWrittenGetsNoDouble)
{
    const struct {
        const char *name;
        bool seenBeforeTheEdit;
        bool occurrence; // a weekly series' occurrence moved a day, this one only
    } cases[] = {
        {"renamed, the folder found unwritable by an activation", true, false},
        {"renamed, the folder found unwritable by the write", false, false},
        {"an occurrence moved, the folder found unwritable by an activation", true, true},
        {"an occurrence moved, the folder found unwritable by the write", false, true},
    };
    auto count = [&](const QString &title) { return tasksTitled(title).size(); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        files.unwritable = false;
        told.clear();
        for (EntityTask *t : store()->all<EntityTask>())
            store()->deleteRecord(t);
        QDir(root + QStringLiteral("/work")).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/work"));
        write(QStringLiteral("work/displayname"), "Work");
        CalendarEvent::reset();
        // In the past: every occurrence of the series becomes a task.
        writeEvent(QStringLiteral("a"), QStringLiteral("Standup"),
                   c.occurrence ? "20260223T090000" : "20260302T090000",
                   c.occurrence ? "20260223T093000" : "20260302T093000",
                   c.occurrence ? "RRULE:FREQ=WEEKLY;COUNT=3\r\n" : "");
        writeEvent(QStringLiteral("b"), QStringLiteral("Review"), "20260303T140000", "20260303T150000");
        sync();
        const size_t standups = c.occurrence ? 3 : 1;
        ASSERT_EQ(count(QStringLiteral("Standup")), standups);
        ASSERT_EQ(count(QStringLiteral("Review")), 1u);

        files.unwritable = true;
        if (c.seenBeforeTheEdit)
            sync();
        EntityTask *task = nullptr;
        for (EntityTask *t : tasksTitled(QStringLiteral("Standup")))
            if (t->startDate().date() == QDate(2026, 3, 2))
                task = t;
        ASSERT_NE(task, nullptr);
        const QString id = task->identifier();
        const QDateTime formerDate = task->startDate();
        QString edited = QStringLiteral("Standup");
        if (c.occurrence) {
            task->setStartDate(task->startDate().addDays(1));
            task->setDueDate(task->dueDate().addDays(1));
            CalendarEvent::writeTaskToCalendar(task, RepeatSpan::ThisEvent, formerDate, true);
        } else {
            edited = QStringLiteral("Standup edited");
            task->setTitle(edited);
            CalendarEvent::writeTaskToCalendar(task, RepeatSpan::FutureEvents, formerDate, false);
        }
        ASSERT_TRUE(CalendarWritePending::isPending(task));
        EXPECT_EQ(told.size(), 1);

        auto expectNoDouble = [&](const char *when) {
            SCOPED_TRACE(when);
            task = store()->recordForIdentifier<EntityTask>(id);
            ASSERT_NE(task, nullptr);
            ASSERT_FALSE(task->isDeleted());
            EXPECT_EQ(task->title(), edited);
            EXPECT_EQ(task->startDate(), c.occurrence ? formerDate.addDays(1) : formerDate);
            EXPECT_EQ(count(QStringLiteral("Standup")) + count(QStringLiteral("Standup edited")), standups);
            EXPECT_EQ(count(QStringLiteral("Review")), 1u);
        };
        for (int activation = 0; activation < 2; ++activation) {
            sync();
            expectNoDouble("an activation while unwritable");
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
        StoreStacks::closeAll();
        CalendarEvent::reset();
        ASSERT_NE(store(), nullptr);
        sync();
        expectNoDouble("a relaunch while unwritable");
        EXPECT_EQ(told.size(), 2) << "once per run of the program";

        files.unwritable = false;
        sync();
        EXPECT_FALSE(CalendarWritePending::isPending(task));
        if (c.occurrence)
            EXPECT_TRUE(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}).size() ==
                        3u)
                << "the occurrence written as an event of its own";
        else
            EXPECT_TRUE(eventFile().contains("SUMMARY:Standup edited")) << eventFile().toStdString();
        sync();
        expectNoDouble("written");
    }
}
