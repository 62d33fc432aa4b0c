/*
 * Exercises the store's undo log: changes made to records are grouped by turn of the event loop,
 * and undo and redo replay a whole group. The fixture saves a small project and then empties the
 * log, so each test starts with nothing to undo. Tests change records, end a turn with
 * processEvents where they need separate groups, replay, and then look at the live records, at the
 * log, or at the file after a restart. Later tests cover followers of a replay, changes outside
 * the store, and how long dropped steps live.
 */
#include "StoreFixture.h"

#include "platform/objectstore/StoreUndoLog.h"

#include "store/EntityCategory.h"
#include "store/EntityProject.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"

#include <QCoreApplication>
#include <QTest>

namespace
{

// Keeps the set's own order, so comparing the result checks a task's place as well as its
// presence.
std::vector<QString> titles(const RecordSet<EntityTask> &tasks)
{
    std::vector<QString> out;
    for (EntityTask *t : tasks)
        out.push_back(t->title());
    return out;
}

} // namespace

// A project with three tasks (a, b, c), b in a category and tagged, all
// saved: the store's undo starts empty on it.
class UndoTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // SetUp is also called from inside a test's loop; without this the indexes 0 to 2 would
        // still name tasks of the earlier call.
        tasks.clear();
        project = store()->create<EntityProject>();
        project->setTitle(QStringLiteral("Launch"));
        category = store()->create<EntityCategory>();
        category->setTitle(QStringLiteral("Work"));
        tag = store()->create<EntityTags>();
        tag->setTitle(QStringLiteral("urgent"));
        for (const char *title : {"a", "b", "c"}) {
            auto *t = store()->create<EntityTask>();
            t->setTitle(QString::fromLatin1(title));
            t->setStatus(TaskStatus::Open);
            t->setProject(project);
            tasks.push_back(t);
        }
        tasks[1]->setCategory(category);
        tasks[1]->addTagsObject(tag);
        ASSERT_TRUE((store()->save()).ok());
        // Comes after the creations and the save: otherwise the first undo in a test would take
        // back the fixture's own records.
        log().removeAllActions();
    }
    // Looked up at each call and not kept, because restart() reopens the store and the log belongs
    // to the store.
    StoreUndoLog &log() { return *StoreUndoLog::of(store()); }
    // What the file holds, after a restart.
    EntityTask *reloaded(qint64 pk)
    {
        restart();
        return static_cast<EntityTask *>(store()->recordWithPrimaryKey(StoreEntity::Task, pk));
    }

    EntityProject *project = nullptr;
    EntityCategory *category = nullptr;
    EntityTags *tag = nullptr;
    std::vector<EntityTask *> tasks;
};

TEST_F(UndoTest, TickingDoneIsUndoneSavedAndRedone)
{
    EntityTask *b = tasks[1];
    b->setStatus(TaskStatus::Done);
    ASSERT_TRUE((store()->save()).ok());
    ASSERT_TRUE(log().canUndo());
    EXPECT_FALSE(log().canRedo());

    ASSERT_TRUE(log().undo());
    EXPECT_EQ(b->status(), TaskStatus::Open);
    EXPECT_TRUE(store()->hasChanges()) << "the undo is a change to save";
    EXPECT_FALSE(log().canUndo());
    EXPECT_TRUE(log().canRedo());
    // A save between undo and redo must not use up the step: the redo below still has to work.
    ASSERT_TRUE((store()->save()).ok());

    ASSERT_TRUE(log().redo());
    EXPECT_EQ(b->status(), TaskStatus::Done);
    ASSERT_TRUE((store()->save()).ok());
    EXPECT_EQ(reloaded(b->primaryKey())->status(), TaskStatus::Done);
}

TEST_F(UndoTest, DeletedTaskComesBackWithItsLinksBeforeAndAfterTheDeleteWasSaved)
{
    for (bool savedDelete : {false, true}) {
        SCOPED_TRACE(savedDelete ? "delete saved" : "delete pending");
        // Each pass needs its own unsaved-history project, since the pass before deleted a task,
        // replayed and restarted. The TearDown at the end of the loop body pairs with this call.
        SetUp();
        EntityTask *b = tasks[1];
        const QString id = b->identifier();
        // The deletion also takes b out of its project, category and tag, so a single undo has to
        // restore the record and those links together.
        store()->deleteRecord(b);
        if (savedDelete)
            ASSERT_TRUE((store()->save()).ok());
        ASSERT_TRUE(log().undo());

        EXPECT_FALSE(b->isDeleted());
        // Pointer equality: undo revives the object that callers already hold instead of building
        // a second one.
        EXPECT_EQ(store()->recordForIdentifier(id), b) << "the same record under its own key";
        EXPECT_EQ(b->project(), project);
        EXPECT_EQ(titles(project->task()), (std::vector<QString>{"a", "b", "c"})) << "in its place";
        EXPECT_EQ(b->category(), category);
        EXPECT_TRUE(tag->task().contains(b));
        EXPECT_EQ(store()->find(StoreEntity::Task, EntityTask::Attr::title, QStringLiteral("b")),
                  std::vector<Record *>{b})
            << "back in the title index";
        ASSERT_TRUE((store()->save()).ok());

        // Read before reloaded() restarts the store that b belongs to.
        const qint64 pk = b->primaryKey();
        EntityTask *again = reloaded(pk);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->title(), "b");
        ASSERT_NE(again->project(), nullptr);
        EXPECT_EQ(again->project()->title(), "Launch");
        ASSERT_NE(again->category(), nullptr);
        EXPECT_EQ(again->tags().size(), 1u);
        TearDown();
    }
}

TEST_F(UndoTest, UndoingAnInsertTakesTheRecordOutAndRedoBringsItBack)
{
    // Creation, title and project are set within one turn, so the one undo below takes all three
    // back.
    auto *d = store()->create<EntityTask>();
    d->setTitle(QStringLiteral("d"));
    d->setProject(project);
    ASSERT_TRUE((store()->save()).ok());
    const qint64 pk = d->primaryKey();

    ASSERT_TRUE(log().undo());
    EXPECT_TRUE(d->isDeleted());
    EXPECT_EQ(titles(project->task()), (std::vector<QString>{"a", "b", "c"}));
    // Saves the undone insert, so the redo below has to put back a row that the store no longer
    // finds by its key.
    ASSERT_TRUE((store()->save()).ok());
    EXPECT_EQ(store()->recordWithPrimaryKey(StoreEntity::Task, pk), nullptr);

    ASSERT_TRUE(log().redo());
    EXPECT_FALSE(d->isDeleted());
    EXPECT_EQ(d->title(), "d");
    EXPECT_EQ(d->project(), project);
    ASSERT_TRUE((store()->save()).ok());
    // Looked up by the key from before the undo: redo must restore the record under that same key.
    EntityTask *again = reloaded(pk);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->title(), "d");
}

TEST_F(UndoTest, ChangesOfOneTurnAreOneGroupAndANewChangeEndsRedo)
{
    tasks[0]->setTitle(QStringLiteral("a2"));
    tasks[2]->setTitle(QStringLiteral("c2"));
    QCoreApplication::processEvents(); // the turn ends
    // No turn ends after this change, yet undo must treat it as a complete group: the first undo
    // reverts b2 alone, the second reverts a2 and c2 together.
    tasks[1]->setTitle(QStringLiteral("b2"));

    ASSERT_TRUE(log().undo());
    EXPECT_EQ(titles(project->task()), (std::vector<QString>{"a2", "b", "c2"}));
    ASSERT_TRUE(log().undo());
    EXPECT_EQ(titles(project->task()), (std::vector<QString>{"a", "b", "c"}));
    EXPECT_FALSE(log().undo());

    // Replays the a2 and c2 group and leaves the b2 group to redo, so the change on the next line
    // has something to end.
    ASSERT_TRUE(log().redo());
    tasks[0]->setTitle(QStringLiteral("a3"));
    EXPECT_FALSE(log().canRedo()) << "a new change ends what could be redone";
}

TEST_F(UndoTest, NothingIsRecordedWhileDisabledAndReopeningClearsTheSteps)
{
    log().disableRegistration();
    tasks[0]->setTitle(QStringLiteral("upkeep"));
    log().enableRegistration();
    EXPECT_FALSE(log().canUndo());

    // Proves that registration is back on, so the empty log before it was due to the disabled
    // stretch.
    tasks[0]->setTitle(QStringLiteral("user"));
    EXPECT_TRUE(log().canUndo());
    restart();
    EXPECT_FALSE(log().canUndo());
}

// The followers of Undo and Redo are told what the replay changed, with
// what each field held before it; what they change themselves is no step
// (Redo stays possible, nothing more to undo), and one whose owner is gone
// is told nothing more.
TEST_F(UndoTest, FollowersAreToldWhatAReplayChangedAndTheirChangesAreNoSteps)
{
    EntityTask *a = tasks[0], *b = tasks[1], *c = tasks[2];
    // The rename and the deletion fall in one turn and form one group, which is why a single
    // replay touches both a and c.
    a->setTitle(QStringLiteral("a2"));
    store()->deleteRecord(c);
    ASSERT_TRUE((store()->save()).ok());

    std::vector<StoreUndoLog::Replay> told;
    auto owner = std::make_unique<QObject>();
    StoreUndoLog::addFollower("test", owner.get(), [&](const StoreUndoLog::Replay &replay) {
        // Keeps a copy, so the replay can still be questioned after the callback has returned.
        told.push_back(replay);
        // Changes a record from within the replay. Were this recorded, it would become a new step
        // to undo and would end the redo tested below.
        b->setTitle(replay.undone ? QStringLiteral("after undo") : QStringLiteral("after redo"));
    });

    ASSERT_TRUE(log().undo());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].undone);
    EXPECT_TRUE(told[0].touches(a));
    EXPECT_TRUE(told[0].touches(c));
    EXPECT_FALSE(told[0].touches(b));
    EXPECT_FALSE(c->isDeleted());
    // was() gives the value held just before the replay: undo turned a2 back into a, so it answers
    // a2; the redo later answers a.
    EXPECT_EQ(told[0].was(a, EntityTask::Attr::title), Record::Value(QStringLiteral("a2")));
    EXPECT_FALSE(told[0].was(a, EntityTask::Attr::status)) << "not set by the replay";
    EXPECT_EQ(b->title(), "after undo");
    EXPECT_FALSE(log().canUndo()) << "the follower's change is no step";
    EXPECT_TRUE(log().canRedo());

    ASSERT_TRUE(log().redo());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FALSE(told[1].undone);
    EXPECT_EQ(told[1].was(a, EntityTask::Attr::title), Record::Value(QStringLiteral("a")));
    EXPECT_TRUE(c->isDeleted());
    EXPECT_EQ(b->title(), "after redo");

    // Added again under its name it takes its own place; gone with its owner.
    StoreUndoLog::addFollower("test", owner.get(),
                              [&](const StoreUndoLog::Replay &replay) { told.push_back(replay); });
    ASSERT_TRUE(log().undo());
    // Two replays were told before; had the second registration been added beside the first, this
    // count would be 4.
    EXPECT_EQ(told.size(), 3u);
    owner.reset();
    ASSERT_TRUE(log().redo());
    EXPECT_EQ(told.size(), 3u);
}

// A change outside the store (a file written) joins the step being
// recorded, whether before or after the store's own changes; a follower is
// given the group's in the replay's order (the last first for an undo).
// Nothing is kept while nothing is recorded: paused, or the replay's own.
TEST_F(UndoTest, ChangesOutsideTheStoreJoinTheirStep)
{
    // Carries a number, so that the order in which a follower receives the outside changes can be
    // read off.
    struct Mark : StoreUndoLog::Outside {
        explicit Mark(int n) : n(n) {}
        int n;
    };
    std::vector<std::vector<int>> told;
    auto owner = std::make_unique<QObject>();
    StoreUndoLog::addFollower("test", owner.get(), [&](const StoreUndoLog::Replay &replay) {
        std::vector<int> marks;
        for (const auto &o : replay.outside)
            marks.push_back(static_cast<const Mark *>(o.get())->n);
        told.push_back(marks);
        // Made during a replay, so it must not be kept: otherwise 99 would show up as a step to
        // undo or among the marks of the redo.
        log().recordOutside(std::make_shared<Mark>(99));
    });

    log().recordOutside(std::make_shared<Mark>(1));
    tasks[0]->setTitle(QStringLiteral("renamed"));
    log().recordOutside(std::make_shared<Mark>(2));
    {
        // Recording resumes when this object leaves its scope, so mark 3 is the only one lost to
        // the pause.
        const StoreUndoLog::Pause paused(store());
        log().recordOutside(std::make_shared<Mark>(3));
    }
    ASSERT_TRUE(store()->save().ok());

    ASSERT_TRUE(log().undo());
    ASSERT_EQ(told.size(), 1u);
    // Marks 1 and 2 were recorded around the rename in one step; undo hands them over backwards,
    // and the redo below gives 1, 2 again.
    EXPECT_EQ(told[0], (std::vector<int>{2, 1}));
    EXPECT_EQ(tasks[0]->title(), QStringLiteral("a"));
    EXPECT_FALSE(log().canUndo()) << "one step, and the follower's own is none";
    ASSERT_TRUE(log().redo());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], (std::vector<int>{1, 2}));
    EXPECT_FALSE(log().canRedo());
}

// A change that ends what could be redone (or drops the oldest group) does
// not free those steps inside itself: they go once the loop goes on, and
// they do go.
TEST_F(UndoTest, StepsDroppedByAChangeAreFreedOnceTheLoopGoesOn)
{
    // Counts its own destruction. The tests pass the shared pointer straight to the log and keep
    // no copy, so the count rises when the log lets go of the step.
    struct Freed : StoreUndoLog::Outside {
        explicit Freed(int *count) : count(count) {}
        ~Freed() override { ++*count; }
        int *count;
    };
    struct Case {
        const char *name;
        bool byRedo; // else by the oldest group going
    };
    for (const Case &c : {Case{"a new change ends Redo", true}, Case{"the oldest group goes", false}}) {
        SCOPED_TRACE(c.name);
        log().removeAllActions();
        // Ends the turn, so nothing left from the earlier pass shares a group with the steps
        // recorded below.
        QCoreApplication::processEvents();
        int freed = 0;
        log().recordOutside(std::make_shared<Freed>(&freed));
        tasks[0]->setTitle(QStringLiteral("first"));
        QCoreApplication::processEvents(); // the turn ends
        if (c.byRedo) {
            // Moves the group holding the Freed object to the redo side, where the next change
            // drops it.
            ASSERT_TRUE(log().undo());
            tasks[1]->setTitle(QStringLiteral("after Undo"));
            EXPECT_FALSE(log().canRedo());
        } else {
            // Starts at 1 because the group named first already counts. If maxGroups were 3,
            // changes 1 and 2 would fill the log and the change after the loop would push out the
            // first group.
            for (size_t i = 1; i < StoreUndoLog::maxGroups; ++i) {
                tasks[1]->setTitle(QStringLiteral("change %1").arg(i));
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(freed, 0);
            tasks[1]->setTitle(QStringLiteral("one group too many"));
        }
        // The step is already out of reach here, but its destructor must wait for the
        // processEvents call that follows.
        EXPECT_EQ(freed, 0) << "freed inside the change";
        QCoreApplication::processEvents();
        EXPECT_EQ(freed, 1);
        ASSERT_TRUE(log().undo()) << "the steps kept are whole";
    }
}

// What the kept steps could bring back: the values a step sets (before and
// after) and the records a step inserts or takes out; nothing once the
// steps are gone.
TEST_F(UndoTest, KeptStepsTellWhatTheyCouldBringBack)
{
    // Asks the log whether a kept step mentions a task title, either as a value set before or
    // after, or through a whole record inserted or taken out.
    auto mentions = [this](const QString &title) {
        return log().keepsAny([&title](const Record *r, int attr, const Record::Value &v) {
            // Attribute numbers have meaning within one entity, and the cast below is valid for
            // tasks alone.
            if (r->entityIndex() != EntityTask::EntityIndex)
                return false;
            // A negative attr marks a whole record, not a single field, so the title is read from
            // the record itself and v is left unused.
            if (attr < 0)
                return static_cast<const EntityTask *>(r)->title() == title;
            return attr == EntityTask::Attr::title && v == Record::Value(title);
        });
    };
    tasks[0]->setTitle(QStringLiteral("renamed"));
    // Puts the rename and the deletion in separate groups, so the undo below reverts the deletion
    // alone.
    QCoreApplication::processEvents();
    store()->deleteRecord(tasks[2]);
    EXPECT_TRUE(mentions(QStringLiteral("a"))) << "the title before";
    EXPECT_TRUE(mentions(QStringLiteral("renamed"))) << "the title after";
    EXPECT_TRUE(mentions(QStringLiteral("c"))) << "a record taken out";
    // The title b was in no step, although its task sits in the same project as the changed ones.
    EXPECT_FALSE(mentions(QStringLiteral("b")));

    ASSERT_TRUE(log().undo());
    EXPECT_TRUE(mentions(QStringLiteral("c"))) << "kept to redo";
    log().removeAllActions();
    EXPECT_FALSE(mentions(QStringLiteral("a")));
    EXPECT_FALSE(mentions(QStringLiteral("c")));
}
