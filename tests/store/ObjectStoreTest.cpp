#include "StoreFixture.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "platform/objectstore/StoreWillSave.h"

#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"
#include "store/StoreSchema.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace
{
// Makes a record of every kind at the other end of each relationship and
// checks both ends, through save and reopen, then through delete.
struct Pair {
    // entity is an index into the schema's entities and rel an index into that entity's
    // relationships, so a Pair names one direction of a link. The opposite direction comes up as a
    // Pair of its own, unless a relationship is its own inverse.
    int entity;
    int rel;
};

// Walks the schema alone and opens no store: gtest asks for the parameters while it registers the
// tests, before any fixture has been set up.
std::vector<Pair> allRelationships()
{
    std::vector<Pair> out;
    const auto schema = StoreSchema::schema();
    for (int e = 0; e < schema->entityCount(); ++e)
        for (int r = 0; r < int(schema->entity(e).relationships.size()); ++r)
            out.push_back({e, r});
    return out;
}

// Looks from one end only. To check a whole link, callers ask twice, the second time with the
// records swapped and the inverse's index in place of rel.
bool linked(const Record *from, int rel, const Record *to)
{
    // The description comes from the record's own entity, so rel must be an index into the
    // relationships of from, not those of to.
    const auto &d = from->entity().relationships[size_t(rel)];
    if (!d.toMany)
        return from->toOne(rel) == to;
    const auto &v = from->toMany(rel);
    return std::find(v.begin(), v.end(), to) != v.end();
}

// Sets one end only and leaves the other to the store. Writing both here would hide a store that
// fails to maintain the inverse.
void link(Record *from, int rel, Record *to)
{
    if (from->entity().relationships[size_t(rel)].toMany)
        from->addToMany(rel, to);
    else
        from->setToOne(rel, to);
}
} // namespace

// StoreFixture already brings gtest's Test base, so only the parameter interface is added;
// TestWithParam would bring a second Test base.
class RelationshipTest : public StoreFixture, public ::testing::WithParamInterface<Pair>
{
};

// Runs once per relationship. The link is made from a's side alone and then read from both sides
// at three points: in memory, after a reopen, and after a has been deleted.
TEST_P(RelationshipTest, BothEndsHoldThroughSaveReopenAndDelete)
{
    const Pair p = GetParam();
    const auto &d = StoreSchema::schema()->entity(p.entity).relationships[size_t(p.rel)];
    // Adds "Entity.relationship" to failure messages, since the parameter itself is only two
    // numbers.
    SCOPED_TRACE((StoreSchema::schema()->entity(p.entity).name + QLatin1Char('.') + d.name).toStdString());

    // For a relationship whose target is its own entity, a and b are still two separate records,
    // so the link never joins a record to itself.
    Record *a = store()->insert(p.entity);
    Record *b = store()->insert(d.target);
    link(a, p.rel, b);
    EXPECT_TRUE(linked(a, p.rel, b));
    EXPECT_TRUE(linked(b, d.inverse, a));
    ASSERT_TRUE(store()->save().ok());
    // Both keys are taken while these records still belong to the open store; after the restart
    // they are the only way back to the same rows.
    const qint64 pa = a->primaryKey(), pb = b->primaryKey();

    restart();
    a = store()->recordWithPrimaryKey(p.entity, pa);
    b = store()->recordWithPrimaryKey(d.target, pb);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(linked(a, p.rel, b));
    EXPECT_TRUE(linked(b, d.inverse, a));

    // Deleting one end nullifies both ends and leaves the other record.
    store()->deleteRecord(a);
    // The deleted record remains readable up to the next restart, so the link can be checked from
    // its side as well as from b's.
    EXPECT_TRUE(a->isDeleted());
    EXPECT_FALSE(b->isDeleted());
    EXPECT_FALSE(linked(b, d.inverse, a));
    EXPECT_FALSE(linked(a, p.rel, b));
    ASSERT_TRUE(store()->save().ok());
    restart();
    // The second reopen checks what reached the file: a's row is gone, b's row is still there, and
    // no reference to a was left behind that would load as a link.
    EXPECT_EQ(store()->recordWithPrimaryKey(p.entity, pa), nullptr);
    b = store()->recordWithPrimaryKey(d.target, pb);
    ASSERT_TRUE(b);
    // The inverse may be of either kind, and an ended link reads differently for each: an empty
    // set for a to-many, a null pointer for a to-one.
    const auto &inv = b->entity().relationships[size_t(d.inverse)];
    if (inv.toMany)
        EXPECT_TRUE(b->toMany(d.inverse).empty());
    else
        EXPECT_EQ(b->toOne(d.inverse), nullptr);
}

// The cases come from the schema, so a relationship added there is tested without an edit here.
INSTANTIATE_TEST_SUITE_P(AllPairs, RelationshipTest, ::testing::ValuesIn(allRelationships()));

// Changes one link from both of its ends. Setting the to-one a second time must take the task out
// of the first category's set, and removing or adding through the set must in turn change the
// task's to-one.
TEST_F(StoreFixture, MovingAToOneLeavesTheOldSetAndJoinsTheNew)
{
    auto *home = store()->create<EntityCategory>();
    auto *work = store()->create<EntityCategory>();
    auto *task = store()->create<EntityTask>();
    task->setCategory(home);
    task->setCategory(work);
    EXPECT_TRUE(home->task().empty());
    ASSERT_EQ(work->task().size(), 1u);
    work->removeTaskObject(task);
    EXPECT_EQ(task->category(), nullptr);
    home->addTaskObject(task);
    EXPECT_EQ(task->category(), home);
}

// Past a few dozen records a to-many set is indexed: it still keeps the
// order of linking, never holds a record twice, lets go of a record that
// moves and takes it back in its place on Undo, on both kinds of inverse
// (the tasks of a category, the tasks of a tag).
TEST_F(StoreFixture, ALargeSetKeepsItsOrderAndHoldsEachRecordOnce)
{
    // Builds sets of 100, past the size at which they are indexed, so the checks below run against
    // the indexed form. home holds its tasks through the inverse of a to-one, tag through the
    // inverse of a to-many.
    auto *home = store()->create<EntityCategory>();
    auto *work = store()->create<EntityCategory>();
    auto *tag = store()->create<EntityTags>();
    std::vector<EntityTask *> tasks;
    for (int i = 0; i < 100; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setCategory(home);
        t->addTagsObject(tag);
        // tasks keeps the order of linking and is the expected content of both sets from here on.
        tasks.push_back(t);
    }
    const auto order = [](const RecordSet<EntityTask> &set) { return set.toVector(); };
    // Linked again, from either end: no second entry.
    for (EntityTask *t : tasks) {
        // Four repeated links for each task, two per relationship and one from either end. A
        // duplicate would make the set longer than the 100 entries of tasks.
        t->setCategory(home);
        home->addTaskObject(t);
        t->addTagsObject(tag);
        tag->addTaskObject(t);
    }
    EXPECT_EQ(order(home->task()), tasks);
    EXPECT_EQ(order(tag->task()), tasks);

    // Drops the actions recorded while the sets were built and closes the group, so the two
    // changes that follow form a group of their own and a single undo() takes both back.
    StoreUndoLog &log = *StoreUndoLog::of(store());
    log.removeAllActions();
    log.closeGroup();
    tasks[40]->setCategory(work);
    tag->removeTaskObject(tasks[40]);
    // The expected order with task 40 gone: 99 entries, with the former number 41 now at position
    // 40 and the rest still in sequence.
    std::vector<EntityTask *> without = tasks;
    without.erase(without.begin() + 40);
    EXPECT_EQ(order(home->task()), without);
    EXPECT_EQ(order(tag->task()), without);
    // Asks by membership as well as by order, because an index beside the list could still hold a
    // record that the list has let go.
    EXPECT_FALSE(home->task().contains(tasks[40]));
    ASSERT_TRUE(log.undo());
    EXPECT_EQ(order(home->task()), tasks) << "back in its place";
    EXPECT_EQ(order(tag->task()), tasks);
    // The undo has two sides to restore: the task returns to home and must also leave the set it
    // had been moved to.
    EXPECT_TRUE(work->task().empty());
    // Moved for good, then back: at the end now, once.
    tasks[40]->setCategory(work);
    tasks[40]->setCategory(home);
    // Undo restores a position, whereas an ordinary new link appends. The expected order is
    // therefore the 99 others followed by task 40, 100 entries again.
    without.push_back(tasks[40]);
    EXPECT_EQ(order(home->task()), without);
    ASSERT_TRUE(store()->save().ok());
}

// After deleteRecord the object is still readable but frozen: the setter has no effect and the
// title stays at the value it had before the delete. all() leaves the record out at once, without
// waiting for a save.
TEST_F(StoreFixture, DeletedRecordKeepsItsValuesAndIgnoresSetters)
{
    auto *task = store()->create<EntityTask>();
    task->setTitle(QStringLiteral("Report"));
    ASSERT_TRUE(store()->save().ok());
    store()->deleteRecord(task);
    task->setTitle(QStringLiteral("Other"));
    EXPECT_TRUE(task->isDeleted());
    EXPECT_EQ(task->title(), QStringLiteral("Report"));
    EXPECT_TRUE(store()->all<EntityTask>().empty());
}

// Writes one value of several kinds (text, date, enum, flag, floating point) and reads them from a
// reopened store, along with attributes that were never set and must still read as absent.
TEST_F(StoreFixture, ValuesSurviveReopenWithAbsenceKept)
{
    auto *task = store()->create<EntityTask>();
    task->setTitle(QStringLiteral("Récapitulatif “Q3”"));
    task->setDetails(QStringLiteral(""));
    // In zones on Central European time the clocks go from 02:00 to 03:00 on this date, so 02:30
    // falls in the skipped hour there. A conversion that did not round-trip would show up as a
    // different due date.
    const QDateTime due(QDate(2026, 3, 29), QTime(2, 30)); // a DST change day
    task->setDueDate(due);
    task->setPriority(TaskPriority::Low);
    task->setDueSomeDay(true);
    task->setColorCalendarR(0.25);
    // The key is read before the save, so the test relies on a record having its final key from
    // creation on and not receiving a new one when it is written.
    const qint64 pk = task->primaryKey();
    ASSERT_TRUE(store()->save().ok());
    restart();
    auto *t = static_cast<EntityTask *>(store()->recordWithPrimaryKey(EntityTask::EntityIndex, pk));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->title(), QStringLiteral("Récapitulatif “Q3”"));
    // details was set and repeat never was: the first has to come back as a present text, the
    // second as null. A store that merged the two states would fail one of these checks.
    EXPECT_FALSE(t->details().isNull());
    EXPECT_TRUE(t->repeat().isNull());
    EXPECT_EQ(t->dueDate(), due);
    EXPECT_FALSE(t->startDate().isValid());
    EXPECT_EQ(t->priority(), TaskPriority::Low);
    EXPECT_TRUE(t->dueSomeDay());
    EXPECT_DOUBLE_EQ(t->colorCalendarR(), 0.25);
}

TEST_F(StoreFixture, SavesOfChangedValuesKeepEveryOtherValueOfTheRow)
{
    // A save writes only what changed: each step below changes a few values
    // (texts, numbers, absence, a link, a link removed) of rows saved before,
    // and every value of every row must read back after a restart.
    auto *home = store()->create<EntityCategory>();
    // Expected at the end: a has title A, no details, medium priority, position 2 and category
    // work; b has title B2, details "second", position 1 and no category. Each of these values was
    // last written by a different save from some other value of its row.
    auto *work = store()->create<EntityCategory>();
    auto *a = store()->create<EntityTask>();
    auto *b = store()->create<EntityTask>();
    a->setTitle(QStringLiteral("A"));
    a->setDetails(QStringLiteral("first"));
    a->setPriority(TaskPriority::Medium);
    a->setPosition(1);
    a->setCategory(home);
    b->setTitle(QStringLiteral("B"));
    b->setPosition(2);
    ASSERT_TRUE((store()->save()).ok());

    // The two rows exchange positions, 1 and 2 becoming 2 and 1, while their texts and links are
    // left alone and have to survive the partial write.
    a->setPosition(2);
    b->setPosition(1);
    ASSERT_TRUE((store()->save()).ok());
    a->setCategory(work);
    b->setDetails(QStringLiteral("second"));
    b->setCategory(home);
    ASSERT_TRUE((store()->save()).ok());
    // Takes away a value that is already in the file, so the save has to write the absence;
    // leaving the column out would bring "first" back after the restart.
    a->setNull(EntityTask::Attr::details);
    b->setTitle(QStringLiteral("B2"));
    // Ends a link that an earlier save wrote, which likewise has to be stored as a change and not
    // skipped as an empty value.
    b->setCategory(nullptr);
    ASSERT_TRUE((store()->save()).ok());
    // A change made and undone before the save writes nothing wrong either.
    a->setPriority(TaskPriority::None);
    // Puts the saved value back before the save, so the row ends up as it was whether or not the
    // store still counts it as changed.
    a->setPriority(TaskPriority::Medium);
    ASSERT_TRUE((store()->save()).ok());

    const qint64 pa = a->primaryKey(), pb = b->primaryKey(), pw = work->primaryKey();
    restart();
    auto *ra = static_cast<EntityTask *>(store()->recordWithPrimaryKey(EntityTask::EntityIndex, pa));
    auto *rb = static_cast<EntityTask *>(store()->recordWithPrimaryKey(EntityTask::EntityIndex, pb));
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->title(), QStringLiteral("A"));
    EXPECT_TRUE(ra->details().isNull());
    EXPECT_EQ(ra->priority(), TaskPriority::Medium);
    EXPECT_EQ(ra->position(), 2);
    ASSERT_TRUE(ra->category());
    // Compared by primary key, because work is a record of the store from before the restart and
    // its pointer says nothing about the new one.
    EXPECT_EQ(ra->category()->primaryKey(), pw);
    EXPECT_EQ(rb->title(), QStringLiteral("B2"));
    EXPECT_EQ(rb->details(), QStringLiteral("second"));
    EXPECT_EQ(rb->position(), 1);
    EXPECT_EQ(rb->category(), nullptr);
}

// An identifier has the form scheme, store uuid, entity name, then "p" and a number. The test
// follows two of them through a restart and a delete, then feeds in strings that each break the
// form in some way.
TEST_F(StoreFixture, IdentifiersAreStableNeverReusedAndResolveOnlyLiveRecordsOfTheirStore)
{
    auto *a = store()->create<EntityTask>();
    auto *b = store()->create<EntityTask>();
    ASSERT_TRUE(store()->save().ok());
    const QString idA = a->identifier();
    const QString idB = b->identifier();
    EXPECT_TRUE(
        idA.startsWith(QStringLiteral("quillmate://") + store()->uuid() + QStringLiteral("/EntityTask/p")));

    restart();
    EXPECT_EQ(store()->recordForIdentifier(idA)->identifier(), idA);
    // A deleted record stops resolving straight away, before the save; the check after the next
    // restart covers the same for the stored state.
    store()->deleteRecord(store()->recordForIdentifier(idB));
    EXPECT_EQ(store()->recordForIdentifier(idB), nullptr);
    ASSERT_TRUE(store()->save().ok());

    restart();
    EXPECT_EQ(store()->recordForIdentifier(idB), nullptr);
    // b was the last task created before its row was deleted. A store that took the highest
    // remaining key plus one could hand b's key to c, and an old identifier would then lead to a
    // different task.
    auto *c = store()->create<EntityTask>();
    ASSERT_TRUE(store()->save().ok());
    EXPECT_NE(c->identifier(), idB);
    EXPECT_NE(c->identifier(), idA);

    // A typed look-up of another kind answers nothing.
    EXPECT_EQ(store()->recordForIdentifier<EntityNote>(idA), nullptr);
    EXPECT_NE(store()->recordForIdentifier<EntityTask>(idA), nullptr);

    // The key of c, a live task, goes into several of the strings below, so those have a valid
    // number and can only be refused for their other flaw: the missing "p", the unknown entity,
    // the minus sign or the extra path part.
    const QString pk = QString::number(c->primaryKey());
    // The 23-digit number does not fit in 64 bits, whose signed maximum has 19 digits. It must be
    // rejected as a failed conversion and not wrapped or cut to a key that might exist.
    for (const QString &garbage :
         {QString(), QStringLiteral("garbage"), QStringLiteral("quillmate://"),
          QStringLiteral("quillmate://%1/EntityTask/p").arg(store()->uuid()),
          QStringLiteral("quillmate://%1/EntityTask/%2").arg(store()->uuid(), pk),
          QStringLiteral("quillmate://%1/EntityNope/p%2").arg(store()->uuid(), pk),
          QStringLiteral("quillmate://%1/EntityTask/p-%2").arg(store()->uuid(), pk),
          QStringLiteral("quillmate://%1/EntityTask/p99999999999999999999999").arg(store()->uuid()),
          QStringLiteral("quillmate://00000000-0000-0000-0000-000000000000/EntityTask/p%1").arg(pk),
          QStringLiteral("quillmate://%1/EntityTask/p%2/x").arg(store()->uuid(), pk)})
        EXPECT_EQ(store()->recordForIdentifier(garbage), nullptr) << garbage.toStdString();

    // The other store never resolves this one's identifiers.
    StoreStacks::switchTo(StoreStacks::Sample);
    EXPECT_EQ(store()->recordForIdentifier(idA), nullptr);
}

// Makes one insert of a larger save fail and checks three things: the file is as before, the
// changes are still pending, and the same changes go through once the obstacle is removed.
TEST_F(StoreFixture, FailedSaveLeavesFileUnchangedKeepsChangesAndNextSaveWritesThem)
{
    ObjectStore *s = store();
    auto *kept = s->create<EntityNote>();
    kept->setTitle(QStringLiteral("kept"));
    ASSERT_TRUE(s->save().ok());
    // Runs on the store's own connection. The trigger refuses only a note titled 'boom', so the
    // save gets under way and fails partway, which is what puts the rollback to the test.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s),
                           "CREATE TRIGGER boom BEFORE INSERT ON \"EntityNote\" WHEN NEW.title = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Moves the committed pages, the new trigger among them, into the main file and empties the
    // write-ahead log. The byte snapshots that follow then start from a settled state.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const QByteArray before = fileBytes(s->path());
    // Both files are compared, since in write-ahead mode a partial save could leave its traces in
    // the log while the main file stays the same.
    const QByteArray walBefore = fileBytes(s->path() + QStringLiteral("-wal"));

    auto *task = s->create<EntityTask>(); // written first, then undone
    task->setTitle(QStringLiteral("first"));
    kept->setDetail(QStringLiteral("edited"));
    auto *bad = s->create<EntityNote>();
    bad->setTitle(QStringLiteral("boom"));
    int didSaves = 0;
    s->observeDidSave([&](const DidSaveInfo &) { ++didSaves; });

    const StoreError err = s->save();
    ASSERT_TRUE(err.failed());
    // The text given to RAISE must come through in the error, so the reason for a refusal reaches
    // the caller.
    EXPECT_TRUE(err.message.contains(QStringLiteral("refused")));
    EXPECT_EQ(didSaves, 0);
    EXPECT_TRUE(s->hasChanges());
    // A failed save must not mark records as stored. The task has to count as new still, or the
    // next save would try to update a row that was rolled back.
    EXPECT_TRUE(task->isInserted());
    EXPECT_EQ(fileBytes(s->path()), before);
    EXPECT_EQ(fileBytes(s->path() + QStringLiteral("-wal")), walBefore);

    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s), "DROP TRIGGER boom", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(s->save().ok());
    // One notification for two attempts: the observer hears of the successful save only.
    EXPECT_EQ(didSaves, 1);
    EXPECT_FALSE(s->hasChanges());
    const QString idTask = task->identifier(), idKept = kept->identifier(), idBad = bad->identifier();
    restart();
    ASSERT_TRUE(store()->recordForIdentifier<EntityTask>(idTask));
    EXPECT_EQ(store()->recordForIdentifier<EntityNote>(idKept)->detail(), QStringLiteral("edited"));
    EXPECT_EQ(store()->recordForIdentifier<EntityNote>(idBad)->title(), QStringLiteral("boom"));
}

// Texts kept with the records, set as text or as UTF-8 (megabytes of it:
// a calendar plan of thousands of files), are read back either way after a
// reopen; one emptied is gone; a failed save keeps them pending.
TEST_F(StoreFixture, KeptTextsAreReadBackAsSetAndAFailedSaveKeepsThemPending)
{
    ObjectStore *s = store();
    const QString accented = QStringLiteral("Récapitulatif “Q3” 日本 \"quoted\"\n");
    // Grows to at least 3 MiB. Each pass writes the current size into the text, so the entries
    // differ and a lost or displaced piece cannot go unnoticed; the accents and the emoji add two-
    // and four-byte UTF-8 sequences.
    QByteArray large;
    while (large.size() < 3 * 1024 * 1024)
        large += QStringLiteral("BEGIN:VEVENT\r\nSUMMARY:Réunion %1 🗓\r\n").arg(large.size()).toUtf8();
    s->setKeptText(QStringLiteral("accented"), accented);
    s->setKeptUtf8(QStringLiteral("large"), large);
    s->setKeptText(QStringLiteral("emptied"), QStringLiteral("soon gone"));
    ASSERT_TRUE(s->save().ok());
    // Setting an empty value on a text that is already saved is how it gets removed. The removal
    // becomes part of the save that fails below and must survive that failure too.
    s->setKeptUtf8(QStringLiteral("emptied"), QByteArray());
    // Kept texts are rows of qm_meta under "kept:" plus their name, and this trigger depends on
    // that spelling: with a different prefix it would never fire and the save would succeed.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s),
                           "CREATE TRIGGER boom BEFORE INSERT ON qm_meta WHEN NEW.key = 'kept:refused' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    s->setKeptText(QStringLiteral("refused"), QStringLiteral("pending"));
    ASSERT_TRUE(s->save().failed());
    // Reads between the failed save and the retry answer from the pending state: the new text is
    // there, and the emptied one reads empty although its removal has not been committed.
    EXPECT_EQ(s->keptText(QStringLiteral("refused")), QStringLiteral("pending"));
    EXPECT_TRUE(s->keptText(QStringLiteral("emptied")).isEmpty());
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s), "DROP TRIGGER boom", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(s->save().ok());
    restart();
    s = store();
    EXPECT_EQ(s->keptText(QStringLiteral("accented")), accented);
    // Crosses the two forms: what was set as text is read as UTF-8, and further down what was set
    // as UTF-8 is read as text. Either must give the same content as converting by hand.
    EXPECT_EQ(s->keptUtf8(QStringLiteral("accented")), accented.toUtf8());
    EXPECT_EQ(s->keptUtf8(QStringLiteral("large")), large);
    EXPECT_EQ(s->keptText(QStringLiteral("large")), QString::fromUtf8(large));
    EXPECT_TRUE(s->keptUtf8(QStringLiteral("emptied")).isEmpty());
    EXPECT_EQ(s->keptText(QStringLiteral("refused")), QStringLiteral("pending"));
}

// Checks what a did-save notification reports, in what order, and that an observer may itself save
// while it is being notified.
TEST_F(StoreFixture, DidSaveCarriesChangedKeysAndMayChainASave)
{
    ObjectStore *s = store();
    auto *cat = s->create<EntityCategory>();
    auto *task = s->create<EntityTask>();
    auto *gone = s->create<EntityTask>();
    ASSERT_TRUE(s->save().ok());

    std::vector<DidSaveInfo> seen;
    s->observeDidSave([&](const DidSaveInfo &info) {
        // The info is recorded before the nested save, so seen[0] is the outer save and seen[1]
        // the one made from here. The size check lets only the first call save; without it, each
        // nested save would notify again and start another.
        seen.push_back(info);
        EXPECT_FALSE(info.store->hasChanges());
        if (seen.size() == 1) {
            info.store->create<EntityNote>();
            EXPECT_TRUE(info.store->save().ok()); // the store is clean: a handler may save
        }
    });
    task->setPosition(3);
    // This one setter changes two records: the task's to-one and, through the inverse, the
    // category's set. That is why two updated entries are expected although only the task was
    // touched.
    task->setCategory(cat);
    s->deleteRecord(gone);
    auto *fresh = s->create<EntityTask>();
    fresh->setTitle(QStringLiteral("new"));
    ASSERT_TRUE(s->save().ok());

    ASSERT_EQ(seen.size(), 2u);
    // A reference into the vector, taken once both notifications are in. It stays valid only while
    // seen does not grow, which holds here as the last save has nothing to report.
    const DidSaveInfo &first = seen[0];
    ASSERT_EQ(first.inserted.size(), 1u);
    EXPECT_EQ(first.inserted[0].record, fresh);
    EXPECT_TRUE(first.inserted[0].changed(QStringLiteral("title")));
    ASSERT_EQ(first.deleted.size(), 1u);
    EXPECT_EQ(first.deleted[0].record, gone);
    EXPECT_TRUE(gone->isDeleted());
    ASSERT_EQ(first.updated.size(), 2u); // the task and its new category
    EXPECT_EQ(first.updated[0].record, task);
    // The lists are compared with their order, and the key of a relationship appears beside those
    // of plain attributes.
    EXPECT_EQ(first.updated[0].changedKeys(),
              (QStringList{QStringLiteral("position"), QStringLiteral("category")}));
    EXPECT_EQ(first.updated[1].changedKeys(), QStringList{QStringLiteral("task")});
    EXPECT_EQ(seen[1].inserted.size(), 1u);

    // Nothing to save: no did-save.
    ASSERT_TRUE(s->save().ok());
    EXPECT_EQ(seen.size(), 2u);
    task->setPosition(3); // the same value is no change
    EXPECT_FALSE(s->hasChanges());
}

TEST_F(StoreFixture, WillSaveSeesThePendingChangesAndWhatItAddsGoesInTheSameCommit)
{
    ObjectStore *s = store();
    auto *task = s->create<EntityTask>();
    auto *gone = s->create<EntityTask>();
    ASSERT_TRUE(s->save().ok());

    int commits = 0;
    // Counts the transactions that commit on this connection. The callback has to return 0, since
    // any other value makes SQLite turn the commit into a rollback.
    sqlite3_commit_hook(
        ObjectStoreTestAccess::handle(*s), [](void *n) { return ++*static_cast<int *>(n), 0; }, &commits);
    std::vector<DidSaveInfo> before, after;
    std::vector<EntityNote *> made;
    // The handler runs ahead of the write and adds one note per run, so made has one entry for
    // each attempt to save, failed attempts included. Its own save() must be refused because one
    // is already in progress.
    StoreWillSave::observe(s, [&](const DidSaveInfo &info) {
        before.push_back(info);
        EXPECT_TRUE(info.store->save().failed()) << "no save from within";
        auto *note = info.store->create<EntityNote>();
        note->setTitle(QStringLiteral("derived"));
        made.push_back(note);
    });
    s->observeDidSave([&](const DidSaveInfo &info) { after.push_back(info); });

    task->setTitle(QStringLiteral("edited"));
    s->deleteRecord(gone);
    auto *fresh = s->create<EntityTask>();
    ASSERT_TRUE(s->save().ok());

    // The user's changes and the note added by the handler share one transaction; a second commit
    // would mean that the file could be left with one and not the other.
    EXPECT_EQ(commits, 1);
    ASSERT_EQ(before.size(), 1u);
    // The list handed to the handler was drawn up before the note existed, so it has one insert
    // where the did-save list below has two: fresh, then the note.
    ASSERT_EQ(before[0].inserted.size(), 1u);
    EXPECT_EQ(before[0].inserted[0].record, fresh);
    ASSERT_EQ(before[0].updated.size(), 1u);
    EXPECT_EQ(before[0].updated[0].changedKeys(), QStringList{QStringLiteral("title")});
    ASSERT_EQ(before[0].deleted.size(), 1u);
    EXPECT_EQ(before[0].deleted[0].record, gone);
    // The did-save names what the handler added, and the store is clean.
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(after[0].inserted.size(), 2u);
    EXPECT_EQ(after[0].inserted[1].record, made[0]);
    EXPECT_FALSE(s->hasChanges());

    // A failed save runs the handlers again at the next try; what they
    // made on the failed one stays pending and is written too.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s),
                           "CREATE TRIGGER boom BEFORE UPDATE ON \"EntityTask\" "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    task->setTitle(QStringLiteral("again"));
    EXPECT_TRUE(s->save().failed());
    EXPECT_EQ(before.size(), 2u);
    EXPECT_EQ(commits, 2); // the trigger's own
    // Dropping the trigger is the third commit and the successful save after it the fourth, which
    // gives the 4 expected below. The failed save added none.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s), "DROP TRIGGER boom", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(s->save().ok());
    EXPECT_EQ(before.size(), 3u);
    EXPECT_EQ(commits, 4);
    // made[1] is the note from the failed attempt. It has to be written together with made[2], the
    // one from the retry.
    EXPECT_FALSE(made[1]->isDeleted());
    const QString id = made[1]->identifier();
    // The hook holds the address of the local counter, so it is taken off as soon as the counting
    // is over and before the store goes away.
    sqlite3_commit_hook(ObjectStoreTestAccess::handle(*s), nullptr, nullptr);
    restart();
    EXPECT_TRUE(store()->recordForIdentifier<EntityNote>(id));
}

TEST_F(StoreFixture, InsertedThenDeletedBeforeSaveWritesNothing)
{
    // A record that was never written needs neither an insert nor a delete, so the two calls
    // cancel out and the store counts as unchanged, while the object itself still reports that it
    // is deleted.
    ObjectStore *s = store();
    auto *t = s->create<EntityTask>();
    s->deleteRecord(t);
    EXPECT_FALSE(s->hasChanges());
    EXPECT_TRUE(t->isDeleted());
}

TEST_F(StoreFixture, IndexedLookUpsFollowSetters)
{
    ObjectStore *s = store();
    // Two categories share a title on purpose: find must return both in order of creation, then
    // lose a when it is renamed and b when it is deleted, and find a under its new title. No save
    // happens in between, so the answers have to follow the changes in memory.
    auto *a = s->create<EntityCategory>();
    auto *b = s->create<EntityCategory>();
    a->setTitle(QStringLiteral("Home"));
    b->setTitle(QStringLiteral("Home"));
    const int title = EntityCategory::Attr::title;
    EXPECT_EQ(s->find(EntityCategory::EntityIndex, title, QStringLiteral("Home")),
              (std::vector<Record *>{a, b}));
    a->setTitle(QStringLiteral("Work"));
    EXPECT_EQ(s->find(EntityCategory::EntityIndex, title, QStringLiteral("Home")),
              (std::vector<Record *>{b}));
    s->deleteRecord(b);
    EXPECT_TRUE(s->find(EntityCategory::EntityIndex, title, QStringLiteral("Home")).empty());
    EXPECT_EQ(s->find(EntityCategory::EntityIndex, title, QStringLiteral("Work")),
              (std::vector<Record *>{a}));
}

// The tasks' title index is made at its first look-up, not when the store is
// read: whenever that happens, after whichever changes, every look-up answers
// what a walk over the records answers.
TEST_F(StoreFixture, TitleLookUpsDoNotDependOnWhenTheIndexIsMade)
{
    const int title = EntityTask::Attr::title;
    // Two equal titles, one empty text and one task without a title. The nullopt entry is never
    // given a title at all, which the look-ups must keep apart from an empty one.
    const std::vector<std::optional<QString>> saved{QStringLiteral("a"), QStringLiteral("a"),
                                                    QStringLiteral("b"), QString(QLatin1String("")),
                                                    std::nullopt,        QStringLiteral("c")};
    using Step = std::function<void(ObjectStore *, std::vector<EntityTask *> &)>;
    // Steps address tasks by their place in load order, and the later ones build on the earlier,
    // so the order matters. They state no expected result; that comes from walking the records
    // after each step.
    const std::vector<std::pair<const char *, Step>> steps{
        {"rename to an existing title", [](ObjectStore *, auto &t) { t[0]->setTitle(QStringLiteral("b")); }},
        {"title taken away", [](ObjectStore *, auto &t) { t[1]->setTitle(QString()); }},
        {"delete", [](ObjectStore *s, auto &t) { s->deleteRecord(t[2]); }},
        {"delete undone", [](ObjectStore *s, auto &) { ASSERT_TRUE(StoreUndoLog::of(s)->undo()); }},
        {"new task",
         [](ObjectStore *s, auto &t) {
             // The new task goes to the end of the vector as well, so the places used by later
             // steps do not shift.
             t.push_back(s->create<EntityTask>());
             t.back()->setTitle(QStringLiteral("a"));
         }},
        {"new title", [](ObjectStore *, auto &t) { t[5]->setTitle(QStringLiteral("d")); }},
        {"saved", [](ObjectStore *s, auto &) { ASSERT_TRUE(s->save().ok()); }},
        {"deleted and saved",
         [](ObjectStore *s, auto &t) {
             s->deleteRecord(t[3]);
             ASSERT_TRUE(s->save().ok());
         }},
    };
    const QStringList asked{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"), QString(QLatin1String(""))};
    // Compares find with a plain pass over the records, including the order of the results. The
    // null check comes first because Qt treats a null QString as equal to an empty one, and tasks
    // without a title would otherwise count as answers to the empty title.
    const auto expectAnswersOfAWalk = [&](ObjectStore *s, const char *when) {
        for (const QString &value : asked) {
            std::vector<Record *> walked;
            for (Record *r : s->records(EntityTask::EntityIndex))
                if (!r->isNull(title) && r->text(title) == value)
                    walked.push_back(r);
            EXPECT_EQ(s->find(EntityTask::EntityIndex, title, value), walked)
                << when << ", title \"" << value.toStdString() << "\"";
        }
    };
    // First look-up before step k (k == steps.size(): after all of them).
    for (size_t k = 0; k <= steps.size(); ++k) {
        // With eight steps there are nine rounds. For k = 3 the first look-up comes after the
        // delete and before its undo; for k = 8 none happens until the steps are all done.
        SCOPED_TRACE(k);
        // Called by hand so that each round starts over with a new store. The size check further
        // down would fail if tasks of the previous round were still there.
        SetUp();
        for (const auto &t : saved) {
            auto *task = store()->create<EntityTask>();
            if (t)
                task->setTitle(*t);
        }
        ASSERT_TRUE(store()->save().ok());
        // The look-ups have to start from records read from the file, not from records created in
        // this session, so that making the index late is what gets tested.
        restart();
        ObjectStore *s = store();
        ASSERT_NE(s, nullptr);
        std::vector<EntityTask *> tasks;
        for (Record *r : s->records(EntityTask::EntityIndex))
            tasks.push_back(static_cast<EntityTask *>(r));
        ASSERT_EQ(tasks.size(), saved.size());
        // Leaves only the steps below in the undo log, so the undo step cannot reach back past
        // them.
        StoreUndoLog::of(s)->removeAllActions();
        for (size_t i = 0; i < steps.size(); ++i) {
            // Nothing is looked up before step k. From there on each step is followed by a check,
            // which covers both making the index late and keeping it up to date afterwards.
            if (i == k)
                expectAnswersOfAWalk(s, "first look-up");
            steps[i].second(s, tasks);
            if (i >= k)
                expectAnswersOfAWalk(s, steps[i].first);
        }
        expectAnswersOfAWalk(s, "at the end");
        restart();
        expectAnswersOfAWalk(store(), "after a restart");
    }
}

// The title index made a part at a time (between the steps of a calendar
// sync pass): edits meanwhile, to tasks it has read and to those it has not
// got to yet, are in its answers once it is made.
TEST_F(StoreFixture, ATitleIndexMadeInPartsFollowsEditsOnEitherSideOfWhereItStands)
{
    // Interrupts the making of the index twice, edits tasks on both sides of where it has got to,
    // lets it finish, and compares its answers with a walk over the records.
    const int title = EntityTask::Attr::title;
    const int count = 3000; // several parts: the deadline is looked at every 64 tasks
    // Titles run from t0 to t4 in turn, and each ninth task, starting with the first, gets none.
    // An index in progress therefore meets both repeated and absent titles.
    for (int i = 0; i < count; ++i) {
        auto *task = store()->create<EntityTask>();
        if (i % 9 != 0)
            task->setTitle(QStringLiteral("t%1").arg(i % 5));
    }
    ASSERT_TRUE(store()->save().ok());
    restart();
    ObjectStore *s = store();
    StoreUndoLog::of(s)->removeAllActions();
    std::vector<EntityTask *> t;
    for (Record *r : s->records(EntityTask::EntityIndex))
        t.push_back(static_cast<EntityTask *>(r));
    ASSERT_EQ(t.size(), size_t(count));

    // A deadline that has already passed: a call given this one reads a single part and returns
    // false if tasks are left. With a look at the clock every 64 tasks, the first call ends well
    // short of task 2000 and past task 10.
    const QDeadlineTimer over(0);
    EXPECT_FALSE(s->prepareFind(EntityTask::EntityIndex, title, over)); // the first part only
    // Read already, and not yet.
    for (size_t i : {size_t(10), size_t(2000)}) {
        t[i]->setTitle(QStringLiteral("x"));
        t[i + 1]->setTitle(QString());
        s->deleteRecord(t[i + 2]);
        t[i + 3]->setTitle(QStringLiteral("t1"));
    }
    // A task that did not exist when the index was begun, created while it is unfinished.
    auto *made = s->create<EntityTask>();
    made->setTitle(QStringLiteral("x"));
    EXPECT_FALSE(s->prepareFind(EntityTask::EntityIndex, title, over));
    t[100]->setTitle(QStringLiteral("x")); // read by the second part
    // Closes the group holding the edits above, so that the undo takes back only the delete of
    // task 20. That task is titled t0, which is among the titles looked up at the end.
    StoreUndoLog::of(s)->closeGroup();
    s->deleteRecord(t[20]);
    ASSERT_TRUE(StoreUndoLog::of(s)->undo()); // the delete taken back: its task is in again
    EXPECT_TRUE(s->prepareFind(EntityTask::EntityIndex, title, QDeadlineTimer(QDeadlineTimer::Forever)));
    // Once the index is complete, even a deadline that has passed gives true, as there is nothing
    // left to read.
    EXPECT_TRUE(s->prepareFind(EntityTask::EntityIndex, title, over)); // made: nothing more

    for (const QString &value : {QStringLiteral("x"), QStringLiteral("t0"), QStringLiteral("t1"),
                                 QStringLiteral("t4"), QString(QLatin1String(""))}) {
        std::vector<Record *> walked;
        for (Record *r : s->records(EntityTask::EntityIndex))
            if (!r->isNull(title) && r->text(title) == value)
                walked.push_back(r);
        EXPECT_EQ(s->find(EntityTask::EntityIndex, title, value), walked) << value.toStdString();
    }
    // The four are task 10, task 2000, task 100 and the newly made one. The fixed number guards
    // against the walk and the index both missing an edit.
    EXPECT_EQ(s->find(EntityTask::EntityIndex, title, QStringLiteral("x")).size(), 4u);
}

// The lists tell a task's calendar by its text's data: equal calendars share
// one text from the load on, and a calendar set later joins its equals.
TEST_F(StoreFixture, EqualCalendarsShareOneTextFromTheLoadOn)
{
    // Tasks 0, 2 and 3 share one calendar and tasks 1 and 4 the other, so each group has members
    // that are not neighbours in load order.
    for (const char *calendar : {"cal-A", "cal-B", "cal-A", "cal-A", "cal-B"}) {
        auto *t = store()->create<EntityTask>();
        t->setTypeCalendarID(QString::fromLatin1(calendar));
    }
    ASSERT_TRUE(store()->save().ok());
    restart();
    std::vector<EntityTask *> tasks;
    for (Record *r : store()->records(EntityTask::EntityIndex))
        tasks.push_back(static_cast<EntityTask *>(r));
    ASSERT_EQ(tasks.size(), 5u);
    // Gives the address of the characters, not the text. Equal addresses mean that two records
    // hold one shared buffer, and that is what a comparison by pointer relies on.
    const auto data = [&](size_t i) { return tasks[i]->typeCalendarID().constData(); };
    EXPECT_EQ(data(0), data(2));
    EXPECT_EQ(data(0), data(3));
    EXPECT_EQ(data(1), data(4));
    EXPECT_NE(data(0), data(1));
    // The literal has a buffer of its own, so the addresses can agree afterwards only if the
    // setter swaps it for the buffer that equal calendars already use.
    tasks[1]->setTypeCalendarID(QStringLiteral("cal-A"));
    EXPECT_EQ(data(1), data(0));
}

// Adds nothing to the fixture; it gives the tests about opening a suite name of their own.
// openFailures, which they read, comes from StoreFixture.
class OpenErrorTest : public StoreFixture
{
};

TEST_F(OpenErrorTest, GarbageFileIsRefusedAndLeftAlone)
{
    // No store has been opened yet in this test, so the folder may not exist and the file could
    // not be created without this.
    QDir().mkpath(FileManager::appFolderURL());
    const QString path = StoreStacks::userStorePath();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 8192 bytes that do not begin with SQLite's file header, so the content cannot be taken for
    // an empty or new database.
    f.write(QByteArray(8192, 'x'));
    f.close();
    EXPECT_EQ(store(), nullptr);
    ASSERT_EQ(openFailures.size(), 1u);
    EXPECT_EQ(openFailures[0].code, StoreError::Corrupt);
    EXPECT_EQ(fileBytes(path), QByteArray(8192, 'x'));
    // Opening in write-ahead mode would put a log beside the file; its absence means that the
    // refusal left nothing behind in the folder.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

TEST_F(OpenErrorTest, NewerVersionIsRefusedAndLeftAlone)
{
    ASSERT_TRUE(store());
    // Written through the open store's connection and then closed with it, so the file is valid in
    // all respects except for a version higher than this schema knows.
    sqlite3_exec(ObjectStoreTestAccess::handle(*store()), "PRAGMA user_version = 99", nullptr, nullptr,
                 nullptr);
    restart();
    // Read after the restart and before store() tries to open the file; the comparison below then
    // covers exactly what that attempt did.
    const QByteArray before = fileBytes(StoreStacks::userStorePath());
    EXPECT_EQ(store(), nullptr);
    ASSERT_EQ(openFailures.size(), 1u);
    EXPECT_EQ(openFailures[0].code, StoreError::NewerVersion);
    EXPECT_EQ(fileBytes(StoreStacks::userStorePath()), before);
}

// A table rebuilt without its primary key can hold rows whose keys repeat or
// are missing; loading them would make two records answer to one identifier.
TEST_F(OpenErrorTest, RowsWithoutAUniqueKeyAreRefusedAndLeftAlone)
{
    // The four cases are a key shared by both rows, a missing key, a zero key and a key that is
    // text. Each round builds a store, damages it, and expects the open to refuse it.
    for (const char *damage :
         {"UPDATE EntityTask SET pk = 1", "UPDATE EntityTask SET pk = NULL WHERE title = 'b'",
          "UPDATE EntityTask SET pk = 0 WHERE title = 'b'",
          "UPDATE EntityTask SET pk = 'x' WHERE title = 'b'"}) {
        SCOPED_TRACE(damage);
        ASSERT_TRUE(store());
        for (const auto *t : {"a", "b"})
            store()->create<EntityTask>()->setTitle(QString::fromLatin1(t));
        ASSERT_TRUE(store()->save().ok());
        // CREATE TABLE AS SELECT copies columns and rows but no constraints. With the primary key
        // gone, SQLite accepts a duplicate or missing key that the original table would have
        // turned down.
        const QByteArray sql =
            QByteArray("CREATE TABLE t AS SELECT * FROM EntityTask; DROP TABLE EntityTask; "
                       "ALTER TABLE t RENAME TO EntityTask; ") +
            damage;
        ASSERT_EQ(
            sqlite3_exec(ObjectStoreTestAccess::handle(*store()), sql.constData(), nullptr, nullptr, nullptr),
            SQLITE_OK);
        restart();
        const QByteArray before = fileBytes(StoreStacks::userStorePath());
        EXPECT_EQ(store(), nullptr);
        ASSERT_EQ(openFailures.size(), 1u);
        EXPECT_EQ(openFailures[0].code, StoreError::Corrupt);
        EXPECT_EQ(fileBytes(StoreStacks::userStorePath()), before);
        // The refused file is still in place, so it is removed and the recorded failures emptied.
        // After the restart the next round's store() creates a new file instead of meeting the
        // damaged one.
        QFile::remove(StoreStacks::userStorePath());
        openFailures.clear();
        restart();
    }
}

// A file in rollback-journal mode (a copy made by another SQLite tool) is
// switched to write-ahead mode, and an older file upgraded, before its
// records are read; when they then prove unreadable, the file is put back
// byte for byte and no copy is left beside it.
TEST_F(OpenErrorTest, AFileWrittenToBeforeItsRecordsProveUnreadableIsPutBack)
{
    for (const char *prepare : {"PRAGMA journal_mode=DELETE", "PRAGMA user_version = 1"}) {
        SCOPED_TRACE(prepare);
        ASSERT_TRUE(store());
        for (const auto *t : {"a", "b"})
            store()->create<EntityTask>()->setTitle(QString::fromLatin1(t));
        ASSERT_TRUE(store()->save().ok());
        // Both rows end up with key 1, which is found only when the records are read, after the
        // switch or the upgrade has already changed the file.
        ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()),
                               "CREATE TABLE t AS SELECT * FROM EntityTask; DROP TABLE EntityTask; "
                               "ALTER TABLE t RENAME TO EntityTask; UPDATE EntityTask SET pk = 1",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        restart();
        const QString path = StoreStacks::userStorePath();
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, prepare, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const QDir folder = QFileInfo(path).absoluteDir();
        // The listing and the bytes are taken once this connection is closed, when the file is
        // settled. The listing is what would reveal a forgotten backup copy.
        const QStringList filesBefore = folder.entryList(QDir::Files);
        const QByteArray before = fileBytes(path);

        EXPECT_EQ(store(), nullptr);
        ASSERT_EQ(openFailures.size(), 1u);
        EXPECT_EQ(openFailures[0].code, StoreError::Corrupt);
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(folder.entryList(QDir::Files), filesBefore);
        QFile::remove(path);
        openFailures.clear();
        restart();
    }
}

// A damaged page of anything the open reads (a table, its indexes) makes
// the open refuse the file and leave it as it was. The rows of the kinds
// read on demand are not checked at open: damage there shows up when they
// are written, as a failed save that keeps the changes and the file.
TEST_F(OpenErrorTest, DamagedPagesAreRefusedOrSurfaceAsAFailedSave)
{
    // object is the name of a table or index in the file, and refused tells whether damage to it
    // must stop the open or may wait until something is written there.
    const struct {
        const char *object;
        bool refused;
    } cases[] = {
        {"EntityTask", true},
        {"EntityNote", true},
        {"EntityTask_tags", true},
        {"EntityTask_tags_b", true}, // an index the load never reads
        {"EntitySearchIndex_objectId", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.object);
        ASSERT_TRUE(store());
        // Makes at least one record of the kinds named in the cases and links a task to a tag, so
        // that the damaged structures are in use and not empty.
        auto *task = store()->create<EntityTask>();
        task->setTitle(QStringLiteral("kept"));
        task->addToMany(EntityTask::Rel::tags, store()->create<EntityTags>());
        store()->create<EntityNote>();
        static_cast<EntitySearchIndex *>(store()->insert(EntitySearchIndex::EntityIndex))
            ->setObjectId(QStringLiteral("o"));
        ASSERT_TRUE(store()->save().ok());
        restart();

        const QString path = StoreStacks::userStorePath();
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // Everything into the file itself: the damage must be where it is read.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        // rootpage is the number of the page where the b-tree of a table or index begins. Both
        // that and the page size are read from the file, so the test does not depend on how SQLite
        // lays it out.
        sqlite3_stmt *st = nullptr;
        qint64 page = 0, pageSize = 0;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                           "WHERE name = ?1",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, c.object, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) {
            page = sqlite3_column_int64(st, 0);
            pageSize = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        // A 0 would mean that the name was not found, and page 1 starts with the header of the
        // whole file, where a damaged byte would test something else.
        ASSERT_GT(page, 1);
        // A log left behind could supply an intact copy of the page and hide the damage.
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Pages are counted from 1: with pages of 4096 bytes, for example, page 5 starts at
            // byte 16384. The first byte of a b-tree page gives its type, so a single byte is
            // enough to spoil it.
            ASSERT_TRUE(f.seek((page - 1) * pageSize));
            f.write(QByteArray(1, char(0x7f))); // no kind of b-tree page
        }
        const QByteArray before = fileBytes(path);

        if (c.refused) {
            EXPECT_EQ(store(), nullptr);
            ASSERT_EQ(openFailures.size(), 1u);
            EXPECT_EQ(openFailures[0].code, StoreError::Corrupt);
            EXPECT_TRUE(openFailures[0].message.contains(QStringLiteral("damaged")));
            EXPECT_EQ(fileBytes(path), before);
        } else {
            ASSERT_TRUE(store());
            EXPECT_TRUE(openFailures.empty());
            ASSERT_EQ(store()->records(EntityTask::EntityIndex).size(), 1u);
            EXPECT_EQ(static_cast<EntityTask *>(store()->records(EntityTask::EntityIndex)[0])->title(),
                      QStringLiteral("kept"));
            // A second entry has to go into the damaged index, which is the first time that this
            // page is needed. The open went well and the task was readable up to this point.
            static_cast<EntitySearchIndex *>(store()->insert(EntitySearchIndex::EntityIndex))
                ->setObjectId(QStringLiteral("p"));
            EXPECT_TRUE(store()->save().failed());
            EXPECT_TRUE(store()->hasChanges());
            restart();
            // Checked after the restart, once the store has closed and anything left in its log
            // would have been carried into the file.
            EXPECT_EQ(fileBytes(path), before);
        }
        restart();
        // A round in which the store did open may leave a log or shared-memory file behind. Those
        // must go with the database, so that the next one does not start beside another file's
        // log.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        openFailures.clear();
    }
}

TEST_F(OpenErrorTest, SecondOpenerIsRefusedWhileTheFirstHoldsTheStore)
{
    ASSERT_TRUE(store());
    // A separate store object in the same process, so the lock has to hold between two objects and
    // not only between two programs. The refusal has its own code, Locked, distinct from damage.
    ObjectStore second(StoreSchema::schema());
    const StoreError err = second.open(StoreStacks::userStorePath());
    EXPECT_EQ(err.code, StoreError::Locked);
    EXPECT_FALSE(second.isOpen());
    // Lets the first store go. store() is not called again afterwards, as that would take the lock
    // back before the second opener gets it.
    restart();
    EXPECT_TRUE(second.open(StoreStacks::userStorePath()).ok());
}

TEST_F(StoreFixture, ReplaceStoreFileReloadsTheGraphAndRetiresOldRecords)
{
    // A prepared store file with one category.
    const QString source = FileManager::appFolderURL() + QStringLiteral("/source.sqlite");
    QDir().mkpath(FileManager::appFolderURL());
    {
        // The inner scope closes this store before its file is used as a source, so the category
        // is completely in the file and no lock is held on it.
        ObjectStore other(StoreSchema::schema());
        ASSERT_TRUE(other.open(source).ok());
        other.create<EntityCategory>()->setTitle(QStringLiteral("From sample"));
        ASSERT_TRUE(other.save().ok());
    }
    // A copied file normally takes over the permissions of its source. With a read-only source,
    // the store has to see to it that its own copy can be written, which the save at the end
    // checks.
    QFile::setPermissions(source, QFileDevice::ReadOwner);
    ObjectStore *s = store();
    // Belongs to the content being replaced. The same store object carries on afterwards, so old
    // pointers are marked deleted instead of being left to look current.
    auto *old = s->create<EntityTask>();
    ASSERT_TRUE(s->save().ok());
    const StoreError replaced = s->replaceStoreFile(source);
    ASSERT_TRUE(replaced.ok()) << replaced.message.toStdString();
    EXPECT_TRUE(old->isDeleted()); // still allocated
    ASSERT_EQ(s->all<EntityCategory>().size(), 1u);
    EXPECT_EQ(s->all<EntityCategory>()[0]->title(), QStringLiteral("From sample"));
    EXPECT_TRUE(s->all<EntityTask>().empty());
    s->create<EntityTask>();
    EXPECT_TRUE(s->save().ok()); // the copy is writable
}

TEST_F(StoreFixture, ReplacingFromAMissingFileKeepsTheStoreOpenAndUnchanged)
{
    ObjectStore *s = store();
    auto *task = s->create<EntityTask>();
    task->setTitle(QStringLiteral("mine"));
    ASSERT_TRUE(s->save().ok());
    // The replacement fails before the current content is given up: the error is CopyFailed, the
    // store is still open and its records are live. The restart then confirms that the file on
    // disk was not touched either.
    const StoreError err =
        s->replaceStoreFile(FileManager::appFolderURL() + QStringLiteral("/missing.sqlite"));
    EXPECT_EQ(err.code, StoreError::CopyFailed);
    EXPECT_TRUE(s->isOpen());
    EXPECT_FALSE(task->isDeleted());
    restart();
    ASSERT_EQ(store()->all<EntityTask>().size(), 1u);
    EXPECT_EQ(store()->all<EntityTask>()[0]->title(), QStringLiteral("mine"));
}

// A kept maximum answers what a scan of the live records would, through every
// change that can move it: inserts, values set and cleared, the condition's
// own attributes changing, deletes, saves and a reload.
TEST_F(StoreFixture, KeptMaximumFollowsEveryChangeOfItsRecords)
{
    using A = EntityTask::Attr;
    ObjectStore *s = store();
    // The condition reads type and startDate, and the same two are named when the maximum is
    // registered. They have to match: a change of an attribute that is not named gives the store
    // no cause to look at the record again.
    const auto counts = [](const Record *r) { return r->integer(A::type) == 0 && r->isNull(A::startDate); };
    // The reference answer, worked out afresh from the records. Starting from no value rather than
    // 0 keeps negative positions right: with only -5 present the result is -5, and with no
    // candidate it stays empty.
    const auto scan = [&]() -> std::optional<qint64> {
        std::optional<qint64> best;
        for (Record *r : s->records(EntityTask::EntityIndex))
            if (!r->isNull(A::position) && counts(r))
                best = std::max(best.value_or(r->integer(A::position)), r->integer(A::position));
        return best;
    };
    const int index =
        s->addKeptMaximum("inbox", EntityTask::EntityIndex, A::position, {A::type, A::startDate}, counts);
    // Registering a name again returns the index it already has. The null condition passed here
    // does not replace the first, as the steps below still depend on type and start date.
    EXPECT_EQ(s->addKeptMaximum("inbox", EntityTask::EntityIndex, A::position, {}, nullptr), index);
    EXPECT_EQ(s->keptMaximumIndex("inbox"), index);
    EXPECT_EQ(s->keptMaximum(index), std::nullopt);

    auto *a = s->create<EntityTask>();
    auto *b = s->create<EntityTask>();
    auto *c = s->create<EntityTask>();
    // Filled in by one of the steps and captured by reference, so that later steps reach the task
    // created there.
    EntityTask *d = nullptr;
    const QDateTime someDay(QDate(2026, 5, 6), QTime(9, 0));
    // The steps build on each other. For instance, with a at 3 and b and c both at 7, dating b
    // leaves c's 7; making c an appointment leaves a's 3; undating b brings back 7; lowering b to
    // 2 gives 3 again. Ties and deleted holders are the cases where remembering only the number
    // would go wrong.
    const struct {
        const char *step;
        std::function<void()> change;
        std::optional<qint64> expected;
    } steps[] = {
        {"a new record without a value", [] {}, std::nullopt},
        {"a at 3", [&] { a->setPosition(3); }, 3},
        {"b at 7", [&] { b->setPosition(7); }, 7},
        {"c at 7 too", [&] { c->setPosition(7); }, 7},
        {"b dated: c still holds 7", [&] { b->setStartDate(someDay); }, 7},
        {"c becomes an appointment", [&] { c->setType(TaskType::Appointment); }, 3},
        {"b undated again", [&] { b->setNull(A::startDate); }, 7},
        {"b lowered", [&] { b->setPosition(2); }, 3},
        {"saved", [&] { ASSERT_TRUE((s->save()).ok()); }, 3},
        {"a deleted", [&] { s->deleteRecord(a); }, 2},
        {"c a ToDo again", [&] { c->setType(TaskType::ToDo); }, 7},
        {"a new one above",
         [&] {
             d = s->create<EntityTask>();
             d->setPosition(40);
         },
         40},
        {"negative values count", [&] { c->setPosition(-5); }, 40},
        {"b ties at the top", [&] { b->setPosition(40); }, 40},
        {"one of the two lowered: the other holds it", [&] { d->setPosition(1); }, 40},
        {"the other lowered as well", [&] { b->setPosition(5); }, 5},
        {"the holder deleted", [&] { s->deleteRecord(b); }, 1},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.change();
        // Compared with both a written value and the scan: the scan uses the same condition as the
        // store, so a mistake in that condition would escape it but not the written value.
        EXPECT_EQ(s->keptMaximum(index), step.expected);
        EXPECT_EQ(s->keptMaximum(index), scan());
    }

    // A reload reads the records afresh.
    ASSERT_TRUE((s->save()).ok());
    const QString path = s->path();
    s->close();
    // The same store object opens the file again, so the registration must outlast close() while
    // the value is worked out anew. What remains is d at 1 and c at -5, hence 1.
    ASSERT_TRUE((s->open(path)).ok());
    EXPECT_EQ(s->keptMaximum(index), 1);
    EXPECT_EQ(s->keptMaximum(index), scan());
}

// A limit on SQLite's page cache holds while it lives, saves go on under it,
// and the store's own size comes back after; a store gone first is left alone.
TEST_F(StoreFixture, APageCacheLimitHoldsWhileItLives)
{
    ObjectStore *s = store();
    ASSERT_NE(s, nullptr);
    // Asks SQLite itself for the setting in force on the store's connection. If the query fails
    // the answer is 0, which cannot pass for the limit checked below.
    const auto cacheSize = [s] {
        sqlite3_stmt *st = nullptr;
        int size = 0;
        if (sqlite3_prepare_v2(ObjectStoreTestAccess::handle(*s), "PRAGMA cache_size", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            size = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return size;
    };
    const int usual = cacheSize();
    {
        // Limits are given in KiB. SQLite reports such a size as a negative number and uses
        // positive ones for a count of pages, so 1024 reads back as -1024.
        const ObjectStore::PageCacheLimit limit(s, 1024);
        EXPECT_EQ(cacheSize(), -1024);
        s->create<EntityTask>()->setTitle(QStringLiteral("Saved under the limit"));
        ASSERT_TRUE(s->save().ok());
    }
    // The limit ends with the scope above, and the size must return to what was measured at the
    // start, whichever unit that was in.
    EXPECT_EQ(cacheSize(), usual);
    EXPECT_EQ(s->all<EntityTask>().size(), 1u);

    QTemporaryDir dir;
    // Held in an optional outside the block so that the limit outlives its store, which is
    // destroyed at the end of the block. The reset then runs the limit's destructor with the store
    // already gone.
    std::optional<ObjectStore::PageCacheLimit> outlived;
    {
        ObjectStore other(StoreSchema::schema());
        ASSERT_TRUE(other.open(dir.filePath(QStringLiteral("other.sqlite"))).ok());
        outlived.emplace(&other, 512);
    }
    outlived.reset(); // nothing to set back
}
