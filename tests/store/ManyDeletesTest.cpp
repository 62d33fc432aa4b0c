// Deletes inside ObjectStore::ManyDeletes leave the text indexes to be
// cleaned together. Whatever happens meanwhile (a look-up, a record put back
// by Undo, a value set), the indexes must name the live records exactly
// once, and the delete must stay a delete like any other: links cleared,
// undone and redone whole, kept pending by a refused save.
#include "StoreFixture.h"

#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"

#include <QCoreApplication>
#include <algorithm>
#include <set>
#include <sqlite3.h>

namespace many_deletes
{

const QString kCalendar = QStringLiteral("cal-home");

// Sorted titles of what a look-up of the calendar gives; a record named
// twice shows twice.
std::vector<QString> titlesIn(const std::vector<EntityTask *> &found)
{
    std::vector<QString> out;
    for (const EntityTask *t : found)
        out.push_back(t->isDeleted() ? QStringLiteral("deleted ") + t->title() : t->title());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<QString> titlesRange(int from, int to)
{
    std::vector<QString> out;
    for (int i = from; i < to; ++i)
        out.push_back(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')));
    std::sort(out.begin(), out.end());
    return out;
}

// Forty tasks of one calendar, each with its own event's UID, in a project
// and tagged, saved; the first thirty are the ones deleted together.
class ManyDeletesTest : public StoreFixture
{
protected:
    static constexpr int Count = 40;
    static constexpr int Deleted = 30;

    void SetUp() override
    {
        StoreFixture::SetUp();
        tasks.clear();
        project = store()->create<EntityProject>();
        project->setTitle(QStringLiteral("Launch"));
        tag = store()->create<EntityTags>();
        tag->setTitle(QStringLiteral("urgent"));
        for (int i = 0; i < Count; ++i) {
            auto *t = store()->create<EntityTask>();
            t->setTitle(titlesRange(i, i + 1).front());
            t->setTypeCalendarID(kCalendar);
            t->setCalendarID(QStringLiteral("uid-%1").arg(i));
            t->setProject(project);
            t->addTagsObject(tag);
            tasks.push_back(t);
        }
        ASSERT_TRUE(store()->save().ok());
        log().removeAllActions();
    }
    StoreUndoLog &log() { return *StoreUndoLog::of(store()); }
    std::vector<QString> ofCalendar() { return titlesIn(DBWorker::getAllTasksWithCalendarID(kCalendar)); }
    std::vector<QString> ofTypeCalendar()
    {
        std::vector<EntityTask *> out;
        for (Record *r : store()->find(StoreEntity::Task, EntityTask::Attr::typeCalendarID, kCalendar))
            out.push_back(static_cast<EntityTask *>(r));
        return titlesIn(out);
    }
    size_t withUid(int i)
    {
        return store()
            ->find(StoreEntity::Task, EntityTask::Attr::calendarID, QStringLiteral("uid-%1").arg(i))
            .size();
    }
    void deleteTogether(int from, int to)
    {
        const ObjectStore::ManyDeletes deletes(store());
        for (int i = from; i < to; ++i)
            store()->deleteRecord(tasks[size_t(i)]);
    }
    // Every task as the fixture made it, once in each index.
    void expectAllThere()
    {
        EXPECT_EQ(ofTypeCalendar(), titlesRange(0, Count));
        for (int i = 0; i < Count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(tasks[size_t(i)]->isDeleted());
            EXPECT_EQ(withUid(i), 1u);
            EXPECT_EQ(tasks[size_t(i)]->project(), project);
            EXPECT_EQ(tasks[size_t(i)]->tags().size(), 1u);
        }
        EXPECT_EQ(project->task().size(), size_t(Count));
    }
    void expectFirstGone()
    {
        EXPECT_EQ(ofTypeCalendar(), titlesRange(Deleted, Count));
        for (int i = 0; i < Count; ++i)
            EXPECT_EQ(withUid(i), i < Deleted ? 0u : 1u) << i;
        for (int i = 0; i < Deleted; ++i) {
            EXPECT_TRUE(tasks[size_t(i)]->isDeleted());
            EXPECT_EQ(tasks[size_t(i)]->project(), nullptr);
            EXPECT_TRUE(tasks[size_t(i)]->tags().empty());
        }
        EXPECT_EQ(project->task().size(), size_t(Count - Deleted));
        EXPECT_EQ(tag->task().size(), size_t(Count - Deleted));
        EXPECT_EQ(store()->records(StoreEntity::Task).size(), size_t(Count - Deleted));
    }

    EntityProject *project = nullptr;
    EntityTags *tag = nullptr;
    std::vector<EntityTask *> tasks;
};

TEST_F(ManyDeletesTest, LinksAndIndexesLeaveTheDeletedAndALookUpMeanwhileSeesNone)
{
    {
        const ObjectStore::ManyDeletes deletes(store());
        for (int i = 0; i < Deleted; ++i) {
            store()->deleteRecord(tasks[size_t(i)]);
            if (i == Deleted / 2) {
                // Looked up in the middle, as a delete's own steps may.
                EXPECT_EQ(ofTypeCalendar(), titlesRange(i + 1, Count));
                EXPECT_EQ(withUid(i), 0u);
            }
        }
    }
    expectFirstGone();
    ASSERT_TRUE(store()->save().ok());
    restart();
    EXPECT_EQ(titlesIn(DBWorker::getAllTasksWithCalendarID(kCalendar)), std::vector<QString>{})
        << "calendarID is each task's own UID";
    std::vector<EntityTask *> left;
    for (Record *r : store()->find(StoreEntity::Task, EntityTask::Attr::typeCalendarID, kCalendar))
        left.push_back(static_cast<EntityTask *>(r));
    EXPECT_EQ(titlesIn(left), titlesRange(Deleted, Count));
}

// A record put back, or given another value, while the entries of the
// deleted are still to go: each must be named once, where its value is.
TEST_F(ManyDeletesTest, ARecordPutBackOrChangedInsideTheDeletesIsIndexedOnce)
{
    struct Case {
        const char *name;
        bool undoInside; // Undo of an earlier delete while the deletes are open
        bool setInside;  // a kept task's UID changed while they are open
    };
    const Case cases[] = {{"put back", true, false}, {"changed", false, true}, {"both", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        store()->deleteRecord(tasks[0]);
        ASSERT_TRUE(store()->save().ok());
        QCoreApplication::processEvents(); // the delete's undo group ends
        {
            const ObjectStore::ManyDeletes deletes(store());
            for (int i = 1; i < Deleted; ++i)
                store()->deleteRecord(tasks[size_t(i)]);
            if (c.setInside)
                tasks[Count - 1]->setCalendarID(QStringLiteral("uid-moved"));
            if (c.undoInside) {
                // The last group is these deletes: undone, then the earlier.
                ASSERT_TRUE(log().undo());
                ASSERT_TRUE(log().undo());
            }
        }
        if (c.undoInside) {
            EXPECT_EQ(ofTypeCalendar(), titlesRange(0, Count));
            for (int i = 0; i < Count - 1; ++i)
                EXPECT_EQ(withUid(i), 1u) << i;
        } else {
            EXPECT_EQ(ofTypeCalendar(), titlesRange(Deleted, Count));
        }
        // The change is in the undone group too.
        const bool moved = c.setInside && !c.undoInside;
        EXPECT_EQ(withUid(Count - 1), moved ? 0u : 1u);
        EXPECT_EQ(store()
                      ->find(StoreEntity::Task, EntityTask::Attr::calendarID, QStringLiteral("uid-moved"))
                      .size(),
                  moved ? 1u : 0u);
        TearDown();
    }
}

TEST_F(ManyDeletesTest, UndoPutsEverythingBackAndRedoDeletesItAgainThroughARestart)
{
    deleteTogether(0, Deleted);
    ASSERT_TRUE(store()->save().ok());
    ASSERT_TRUE(log().canUndo());

    ASSERT_TRUE(log().undo());
    expectAllThere();
    ASSERT_TRUE(store()->save().ok());

    ASSERT_TRUE(log().redo());
    expectFirstGone();
    ASSERT_TRUE(store()->save().ok());

    ASSERT_TRUE(log().undo());
    ASSERT_TRUE(store()->save().ok());
    restart();
    std::vector<EntityTask *> back;
    for (Record *r : store()->find(StoreEntity::Task, EntityTask::Attr::typeCalendarID, kCalendar))
        back.push_back(static_cast<EntityTask *>(r));
    EXPECT_EQ(titlesIn(back), titlesRange(0, Count));
    for (const EntityTask *t : back) {
        EXPECT_NE(t->project(), nullptr) << t->title().toStdString();
        EXPECT_EQ(t->tags().size(), 1u) << t->title().toStdString();
    }
}

TEST_F(ManyDeletesTest, ARefusedSaveLeavesTheFileAndTheDeletesPendingTheNextSaveWritesThem)
{
    sqlite3 *db = ObjectStoreTestAccess::handle(*store());
    const QByteArray refuse = "CREATE TRIGGER refuse BEFORE DELETE ON \"" + tasks[0]->entity().name.toUtf8() +
                              "\" BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_EQ(sqlite3_exec(db, refuse.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    const QByteArray before = fileBytes(store()->path());
    const QByteArray logBefore = fileBytes(store()->path() + QStringLiteral("-wal"));

    deleteTogether(0, Deleted);
    const StoreError err = store()->save();
    ASSERT_TRUE(err.failed());
    EXPECT_TRUE(store()->hasChanges());
    EXPECT_EQ(fileBytes(store()->path()), before);
    EXPECT_EQ(fileBytes(store()->path() + QStringLiteral("-wal")), logBefore);
    expectFirstGone();

    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(store()->save().ok());
    restart();
    EXPECT_EQ(store()->records(StoreEntity::Task).size(), size_t(Count - Deleted));
    EXPECT_EQ(store()->find(StoreEntity::Task, EntityTask::Attr::typeCalendarID, kCalendar).size(),
              size_t(Count - Deleted));
}

} // namespace many_deletes
