/*
 * Tests the sample store from several sides: how far its dates move, how the bundled copy is
 * restored over older files, how photos are copied, what the sample holds, and how its clock times
 * read locally. The fixture switches to the Sample stack, so records made by hand and records
 * brought in by a restore both land in the store that SampleStore works on. Tests of moving dates
 * fix the clock first, because the shift is counted from the current day. Tests of the bundled
 * content call restoreDatabase() first, since the counts and kinds they check come from that copy.
 */
#include "ShellFixture.h"
#include "support/TaskValueArg.h"
#include "support/TestEnvironment.h"

#include "notes_search/SearchIndex.h"
#include "shell/sample/SampleStore.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/IcloudManager.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace
{

// Builds a local time, so stored dates are passed through toLocalTime() before they are compared
// with it.
QDateTime at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// The test zone is Europe/Berlin: summer time starts on 29 March 2026 and
// ends on 25 October 2026.
struct ShiftCase {
    const char *name;
    QDateTime reference;
    QDateTime now;
    // Calendar days from reference to now, less one, and never below zero: 1 March to 11 March is
    // ten days, so the shift is 9 and the reference lands on yesterday.
    int shift;
    QDateTime referenceAfter; // the reference start once moved
};

// The late evening case separates calendar days from elapsed time: from 1 March 23:45 to 3 March
// 00:15 only 24.5 hours pass, but the date changes twice, so the shift is 2 - 1 = 1. Yesterday,
// today and the future all give 0.
const ShiftCase ShiftCases[] = {
    {"ten days back moves nine", at(2026, 3, 1, 9, 30), at(2026, 3, 11, 10, 0), 9, at(2026, 3, 10, 9, 30)},
    {"across the spring change keeps 09:30", at(2026, 3, 20, 9, 30), at(2026, 3, 30, 8, 0), 9,
     at(2026, 3, 29, 9, 30)},
    {"across the autumn change keeps 09:30", at(2026, 10, 20, 9, 30), at(2026, 10, 30, 23, 59), 9,
     at(2026, 10, 29, 9, 30)},
    {"late in the evening counts calendar days", at(2026, 3, 1, 23, 45), at(2026, 3, 3, 0, 15), 1,
     at(2026, 3, 2, 23, 45)},
    {"yesterday does not move", at(2026, 3, 10, 9, 30), at(2026, 3, 11, 10, 0), 0, at(2026, 3, 10, 9, 30)},
    {"today does not move", at(2026, 3, 11, 7, 0), at(2026, 3, 11, 10, 0), 0, at(2026, 3, 11, 7, 0)},
    {"the future does not move", at(2026, 4, 1, 9, 0), at(2026, 3, 11, 10, 0), 0, at(2026, 4, 1, 9, 0)},
};

class SampleStoreTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the stack is switched, so that store() gives the
        // sample store in the test bodies.
        ShellFixture::SetUp();
        StoreStacks::switchTo(StoreStacks::Sample);
        StoreHooks::storeOpenFailed = [this](const StoreError &err) { openFailures << err.message; };
    }

    // An invalid start or due leaves that date unset on the record, so {} stands for "no date".
    // Status 0 is an open task, and the tests pass 3 for a done one. Nothing is saved here, so the
    // store has pending changes afterwards.
    EntityTask *task(const QString &title, const QDateTime &start, const QDateTime &due,
                     TaskStatusArg status = 0)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setStatus(status);
        if (start.isValid())
            t->setStartDate(start);
        if (due.isValid())
            t->setDueDate(due);
        return t;
    }

    // Filled by the storeOpenFailed hook. Restore tests expect it to stay empty, which shows that
    // no attempt to open a bad file was made along the way.
    QStringList openFailures;
};

} // namespace

TEST(SampleDateShift, MovesByWholeCalendarDaysKeepingTheTimeOfDay)
{
    for (const ShiftCase &c : ShiftCases) {
        SCOPED_TRACE(c.name);
        const int shift = SampleStore::dateShift(c.reference, c.now);
        EXPECT_EQ(shift, c.shift);
        // Adding 9 times 24 hours would fail here: 20 March 09:30 would become 29 March 10:30
        // across the spring change, and 20 October 09:30 would become 29 October 08:30 across the
        // autumn one.
        EXPECT_EQ(SampleStore::shifted(c.reference, shift), c.referenceAfter);
        EXPECT_EQ(SampleStore::shifted(c.reference, shift).time(), c.reference.time());
    }
}

TEST_F(SampleStoreTest, EveryTaskAndProjectDateMovesWithTheEarliestOpenStart)
{
    // From 20 March to 30 March is ten days, so every date that moves does so by nine: 25 March
    // becomes 3 April, and 1 March becomes 10 March.
    Clock::setFixed(at(2026, 3, 30, 10, 0));
    // The reference starts ten days back, before summer time began.
    EntityTask *reference = task(QStringLiteral("Reference"), at(2026, 3, 20, 9, 30), at(2026, 3, 21, 17, 0));
    EntityTask *later = task(QStringLiteral("Later"), at(2026, 3, 25, 14, 0), at(2026, 3, 26, 15, 0));
    // Without a start it cannot be the reference, but its due date still moves with the others,
    // from 22 to 31 March.
    EntityTask *dueOnly = task(QStringLiteral("Due only"), {}, at(2026, 3, 22, 11, 0));
    // Done tasks do not choose the reference, but move with the rest.
    EntityTask *done = task(QStringLiteral("Done"), at(2026, 3, 1, 8, 0), at(2026, 3, 2, 8, 0), 3);
    done->setAlert(at(2026, 3, 1, 7, 0));
    // Has a start but no due date, to show that a missing date stays missing while the other one
    // moves.
    auto *project = store()->create<EntityProject>();
    project->setTitle(QStringLiteral("Dated"));
    project->setStartDate(at(2026, 3, 15, 9, 0));
    auto *undated = store()->create<EntityProject>();
    undated->setTitle(QStringLiteral("Undated"));
    // Saved before the move, so the check for pending changes at the end concerns only what the
    // move itself did.
    ASSERT_TRUE(store()->save().ok());

    SampleStore::makeCorectSmpleDates();

    EXPECT_EQ(reference->startDate().toLocalTime(), at(2026, 3, 29, 9, 30)); // yesterday, same time
    EXPECT_EQ(reference->dueDate().toLocalTime(), at(2026, 3, 30, 17, 0));
    EXPECT_EQ(later->startDate().toLocalTime(), at(2026, 4, 3, 14, 0));
    EXPECT_FALSE(dueOnly->startDate().isValid());
    EXPECT_EQ(dueOnly->dueDate().toLocalTime(), at(2026, 3, 31, 11, 0));
    EXPECT_EQ(done->startDate().toLocalTime(), at(2026, 3, 10, 8, 0));
    EXPECT_EQ(done->alert().toLocalTime(), at(2026, 3, 1, 7, 0)); // alerts keep their value
    EXPECT_EQ(project->startDate().toLocalTime(), at(2026, 3, 24, 9, 0));
    EXPECT_FALSE(project->dueDate().isValid());
    EXPECT_FALSE(undated->startDate().isValid());
    // The move saves its own changes; without that save the new dates would still be pending here.
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(SampleStoreTest, NothingMovesWithoutAnOpenTaskWithAStartDate)
{
    Clock::setFixed(at(2026, 3, 30, 10, 0));
    // Neither task can be the reference: this one has no start, and the next has a start but is
    // done.
    EntityTask *dueOnly = task(QStringLiteral("Due only"), {}, at(2026, 3, 1, 11, 0));
    EntityTask *done = task(QStringLiteral("Done"), at(2026, 3, 1, 8, 0), {}, 3);
    // Pending, so we can tell that nothing was saved.
    SampleStore::makeCorectSmpleDates();
    EXPECT_EQ(dueOnly->dueDate().toLocalTime(), at(2026, 3, 1, 11, 0));
    EXPECT_EQ(done->startDate().toLocalTime(), at(2026, 3, 1, 8, 0));
    EXPECT_TRUE(store()->hasChanges());
}

TEST_F(SampleStoreTest, ARecentReferenceMovesNothingButSaves)
{
    Clock::setFixed(at(2026, 3, 30, 10, 0));
    // 29 to 30 March is one calendar day, less one is zero, so the reference is found but the
    // shift is 0.
    EntityTask *t = task(QStringLiteral("Yesterday"), at(2026, 3, 29, 9, 0), {});
    SampleStore::makeCorectSmpleDates();
    EXPECT_EQ(t->startDate().toLocalTime(), at(2026, 3, 29, 9, 0));
    // The new task was pending before the call. A shift of 0 still ends in a save, unlike the case
    // where no reference exists.
    EXPECT_FALSE(store()->hasChanges());
}

// Put in place before it is open, under Debian's usual umask, the sample
// store is the user's alone like every file the app writes.
TEST_F(SampleStoreTest, TheSampleStoreIsWrittenForTheUserAlone)
{
    // The store is closed and its files, including SQLite's log and shared memory files, are
    // removed, so the permissions checked below come from the restore and not from a file that was
    // there already.
    StoreStacks::closeAll();
    for (const char *ending : {"", "-wal", "-shm"})
        QFile::remove(StoreStacks::sampleStorePath() + QLatin1String(ending));
    // The umask belongs to the whole process. 022 would let a plainly created file be read by
    // group and others, which is what the restore has to prevent.
    const mode_t before = ::umask(022);
    // Kept in a variable and asserted only after the umask is put back, because a failing ASSERT
    // returns at once and would leave 022 in force for later tests.
    const bool restored = SampleStore::restoreDatabase();
    ::umask(before);
    ASSERT_TRUE(restored);
    // Compared for equality, so any group, other or execute bit fails. Qt reports the Owner and
    // the User flags together when the current user owns the file.
    EXPECT_EQ(QFile::permissions(StoreStacks::sampleStorePath()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
}

TEST_F(SampleStoreTest, RestoreBringsBackTheBundledStoreAndDropsEverythingSince)
{
    ASSERT_TRUE(SampleStore::restoreDatabase());
    ObjectStore *s = store();
    ASSERT_TRUE(s && s->isOpen());
    // The baseline for the second restore. The lower bound guards against an empty store matching
    // another empty one.
    const size_t bundledTasks = s->records(StoreEntity::Task).size();
    ASSERT_GT(bundledTasks, 20u);
    const QString uuid = s->uuid();

    // One record is added and one edited, so the second restore has to undo both kinds of change.
    // Both pointers are held across it on purpose.
    EntityTask *added = task(QStringLiteral("Added since"), {}, {});
    EntityTask *kept = s->all<EntityTask>().toVector().front();
    const QString keptTitle = kept->title();
    kept->setTitle(QStringLiteral("Edited since"));
    ASSERT_TRUE(s->save().ok());
    // The save is still in the write-ahead log at this point, so the restore must deal with the
    // log as well as the main file.
    ASSERT_TRUE(QFileInfo::exists(StoreStacks::sampleStorePath() + QStringLiteral("-wal")));

    ASSERT_TRUE(SampleStore::restoreDatabase());
    // The pointer is the same as before, so code that holds the store keeps working after a
    // restore.
    EXPECT_EQ(store(), s); // the same store, reloaded
    EXPECT_EQ(s->records(StoreEntity::Task).size(), bundledTasks);
    EXPECT_EQ(s->uuid(), uuid);
    // Records held from before are retired, never freed.
    EXPECT_TRUE(added->isDeleted());
    EXPECT_TRUE(kept->isDeleted());
    QStringList titles;
    for (EntityTask *t : s->all<EntityTask>())
        titles << t->title();
    // Both directions are checked: the original title is back, and neither the edit nor the added
    // task is left.
    EXPECT_TRUE(titles.contains(keptTitle));
    EXPECT_FALSE(titles.contains(QStringLiteral("Edited since")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Added since")));
    // The copy of a read-only resource is writable: a save goes through.
    EXPECT_TRUE(QFile::permissions(StoreStacks::sampleStorePath()) & QFileDevice::WriteOwner);
    task(QStringLiteral("After the restore"), {}, {});
    EXPECT_TRUE(s->save().ok());
    EXPECT_TRUE(openFailures.isEmpty());
}

TEST_F(SampleStoreTest, RestoreReplacesADamagedFileLeftFromAnEarlierRunWithoutOpeningIt)
{
    QDir().mkpath(FileManager::appFolderURL());
    // The main file, the log and the shared memory file all hold junk, so leaving any of them in
    // place could spoil the fresh copy.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile f(StoreStacks::sampleStorePath() + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a store at all, just some bytes that happen to be here");
    }
    ASSERT_TRUE(SampleStore::restoreDatabase());
    // Opening the junk would have reported a failure through the hook; an empty list shows that
    // the files were replaced first.
    EXPECT_TRUE(openFailures.isEmpty());
    ASSERT_NE(store(), nullptr);
    EXPECT_GT(store()->records(StoreEntity::Task).size(), 20u);
}

TEST_F(SampleStoreTest, AWriteAheadLogLeftByACrashIsNotReplayedOntoTheFreshCopy)
{
    ASSERT_TRUE(SampleStore::restoreDatabase());
    // Every task is edited, so a replay of the log would show whichever pages it touched.
    for (EntityTask *t : store()->all<EntityTask>())
        t->setTitle(QStringLiteral("Crashed edit"));
    ASSERT_TRUE(store()->save().ok());
    // What a crash leaves behind: the file and its log as they are now.
    QTemporaryDir aside;
    const QString path = StoreStacks::sampleStorePath();
    for (const QString &suffix : {QString(), QStringLiteral("-wal")})
        ASSERT_TRUE(QFile::copy(path + suffix, aside.filePath(QStringLiteral("f")) + suffix));
    // An empty log would have nothing to replay, and the test would pass without proving anything.
    ASSERT_GT(QFileInfo(aside.filePath(QStringLiteral("f-wal"))).size(), 0);
    // Closes only after the copies are taken: SQLite normally writes the log back into the main
    // file and deletes it when the last connection closes.
    StoreStacks::closeAll();
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        // QFile::copy() refuses to overwrite, so what the close left behind must go first.
        QFile::remove(path + suffix);
        ASSERT_TRUE(QFile::copy(aside.filePath(QStringLiteral("f")) + suffix, path + suffix));
    }

    ASSERT_TRUE(SampleStore::restoreDatabase());
    ASSERT_NE(store(), nullptr);
    int edited = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (EntityTask *t : store()->all<EntityTask>())
        edited += t->title() == QLatin1String("Crashed edit");
    EXPECT_EQ(edited, 0);
    EXPECT_GT(store()->records(StoreEntity::Task).size(), 20u);
}

TEST_F(SampleStoreTest, PhotosAreCopiedOnceAndAnExistingFileKeepsItsContent)
{
    const QStringList names = SampleStore::bundledPhotoNames();
    // Also guarantees that first() below has an element to return.
    ASSERT_GE(names.size(), 10);
    const QString folder = IcloudManager::imageUrl();
    QDir().mkpath(folder);
    {
        // The inner scope closes the file, so its content is on disk before the copying starts.
        QFile mine(folder + QLatin1Char('/') + names.first());
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("the user's own picture");
    }
    EXPECT_TRUE(SampleStore::imageExist(names.first()));
    // The lookup respects case: a name that exists is not found in its upper-case spelling.
    EXPECT_FALSE(SampleStore::imageExist(names.first().toUpper()));

    SampleStore::copySampleImages();
    for (const QString &name : names)
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
    // The missing photos were added above, while the file that was already there still holds its
    // own bytes.
    QFile mine(folder + QLatin1Char('/') + names.first());
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("the user's own picture"));
}

TEST_F(SampleStoreTest, TheSampleHoldsEveryKindTheScreensShow)
{
    ASSERT_TRUE(SampleStore::restoreDatabase());
    QSet<int> types, taskStatuses, projectStatuses;
    int repeating = 0, someday = 0, inbox = 0;
    for (EntityTask *t : store()->all<EntityTask>()) {
        types << storedNumber(t->type());
        taskStatuses << storedNumber(t->status());
        repeating += !t->repeat().isEmpty();
        someday += t->dueSomeDay();
        // An inbox task is a to-do with neither a start nor the someday mark; a due date alone
        // does not take it out.
        inbox += t->type() == TaskType::ToDo && !t->startDate().isValid() && !t->dueSomeDay();
    }
    for (EntityProject *p : store()->all<EntityProject>())
        projectStatuses << storedNumber(p->status());
    EXPECT_EQ(types, (QSet<int>{0, 1, 2}));
    EXPECT_EQ(projectStatuses, (QSet<int>{0, 1, 2, 3}));
    // Only the done status is required of tasks, whereas types and project statuses must match
    // their sets exactly.
    EXPECT_TRUE(taskStatuses.contains(3));
    EXPECT_EQ(repeating, 1);
    EXPECT_GT(someday, 0);
    EXPECT_GT(inbox, 0);
    QSet<bool> groupForms;
    // An unset filter flag counts as true, so the set below needs at least one group with an
    // explicit false.
    for (EntityContactGroup *g : store()->all<EntityContactGroup>())
        groupForms << g->useGeneralFilter().value_or(true);
    EXPECT_EQ(groupForms, (QSet<bool>{false, true}));
    EXPECT_GT(store()->records(StoreEntity::Company).size(), 0u);
    EXPECT_GT(store()->records(StoreEntity::Note).size(), 0u);
    EXPECT_GT(store()->records(StoreEntity::Location).size(), 0u);
    // The seeds are there, and every indexed record has the search rows the
    // index writes for it now.
    EXPECT_EQ(store()->records(StoreEntity::Category).size(), 5u);
    // A to-many set's members come in the set's order, which a reload may
    // change: the rows are compared as a collection.
    const auto rowsOf = [](const Record *r) {
        QStringList out;
        for (Record *row : r->store()->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                            r->identifier()))
            out << static_cast<EntitySearchIndex *>(row)->string();
        out.sort();
        return out.join(QStringLiteral(" | ")).toStdString();
    };
    // Counted before the loop, which deletes and writes index rows as it goes.
    const size_t rows = store()->records(StoreEntity::SearchIndex).size();
    size_t indexed = 0;
    // The inner loop walks a copy of the record list, because the store is changed while it runs.
    for (int kind : {StoreEntity::Task, StoreEntity::Project, StoreEntity::Contacts, StoreEntity::Company,
                     StoreEntity::Note})
        for (Record *r : std::vector<Record *>(store()->records(kind))) {
            const std::string stored = rowsOf(r);
            EXPECT_FALSE(stored.empty()) << r->identifier().toStdString();
            // The old rows are removed first; otherwise the new ones would be added beside them
            // and the comparison would see duplicates.
            SearchIndex::deleteIndexWithObjects(r);
            SearchIndex::addIndexWithObject(r);
            EXPECT_EQ(rowsOf(r), stored) << r->identifier().toStdString();
            indexed +=
                r->store()
                    ->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, r->identifier())
                    .size();
        }
    // The loop found each record's rows by its identifier. A row that points at no record of these
    // five kinds would be in the total but not in this sum.
    EXPECT_EQ(rows, indexed) << "no row of another record";
}

TEST_F(SampleStoreTest, EveryPhotoNamedByTheSampleIsBundled)
{
    ASSERT_TRUE(SampleStore::restoreDatabase());
    const QStringList names = SampleStore::bundledPhotoNames();
    int named = 0;
    for (Record *r : store()->records(StoreEntity::Contacts)) {
        const QString photo = static_cast<EntityContacts *>(r)->photoName();
        if (!photo.isEmpty()) {
            ++named;
            EXPECT_TRUE(names.contains(photo)) << photo.toStdString();
        }
    }
    // Without this bound the test would also pass if no contact named a photo at all.
    EXPECT_GE(named, 10);
}

// The bundled sample keeps UTC clock times; in the user's zone they read the
// same (09:30 stays 09:30 in Berlin, summer or winter, and in New York).
TEST_F(SampleStoreTest, SampleClockTimesReadTheSameInTheLocalZone)
{
    const auto utc = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
    };
    EntityTask *winter = task(QStringLiteral("Winter"), utc(2026, 1, 15, 9, 30), utc(2026, 1, 15, 10, 0));
    winter->setAlert(utc(2026, 1, 15, 9, 15));
    // Near midnight on purpose: 23:30 UTC read plainly in Berlin would be 01:30 on 16 July, so
    // keeping the clock time must keep the day too.
    EntityTask *summer = task(QStringLiteral("Summer"), utc(2026, 7, 15, 23, 30), {});
    auto *project = store()->create<EntityProject>();
    project->setStartDate(utc(2026, 2, 1, 8, 0));

    // Keeps the clock reading and changes the instant: 09:30 UTC on 15 January becomes 09:30 in
    // Berlin, which is 08:30 UTC.
    SampleStore::localiseSampleTimes();

    EXPECT_EQ(winter->startDate().toLocalTime(), at(2026, 1, 15, 9, 30));
    EXPECT_EQ(winter->dueDate().toLocalTime(), at(2026, 1, 15, 10, 0));
    EXPECT_EQ(winter->alert().toLocalTime(), at(2026, 1, 15, 9, 15));
    EXPECT_EQ(summer->startDate().toLocalTime(), at(2026, 7, 15, 23, 30)) << "the day does not change";
    EXPECT_EQ(project->startDate().toLocalTime(), at(2026, 2, 1, 8, 0));

    TestEnvironment::setTimeZone("America/New_York");
    // Qt adds a "Z" to the ISO text of a UTC time, so the bare text shows that the result is a
    // local time. The check is an EXPECT, so the zone is put back even if it fails.
    EXPECT_EQ(SampleStore::localised(utc(2026, 1, 15, 9, 30)).toString(Qt::ISODate),
              QStringLiteral("2026-01-15T09:30:00"));
    TestEnvironment::setTimeZone("Europe/Berlin");
}
