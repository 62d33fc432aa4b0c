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
        CalendarWritePending::writeFailed = [this](const QString &message) { told << message; };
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
    QStringList told;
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
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("The calendar could not be updated: ")))
            << told[0].toStdString();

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
