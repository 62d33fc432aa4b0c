/*
 * Checks that task positions, kept in a table apart from the task rows, survive the move from
 * older file layouts, match the records after each kind of save, and are cheap to rewrite. The
 * helpers read the same data from two sides: through the store's objects and through a separate
 * SQLite connection to the file. To test the move, a store is filled, closed with restart(),
 * rewritten into the older layout with plain SQL, and opened again by the next call of store().
 * Anything that rewrites the layout must therefore run between restart() and that call.
 */
#include "StoreFixture.h"

#include "platform/objectstore/StoreUndoLog.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityTask.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"

#include <QFileInfo>
#include <map>
#include <sqlite3.h>

// The task's Inbox position is kept in a table of its own
// ("EntityTask_position_values"), not in the task rows.
namespace
{
using Positions = std::map<qint64, qint64>; // task key -> position

// Runs sql on the store file through a connection of its own (the store
// closed, or open: the file is in write-ahead mode).
bool execOnFile(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    char *msg = nullptr;
    // sqlite3_exec runs the statements in turn and stops at the first error; outside a
    // transaction, those before it stay in effect. It is skipped if the open failed.
    ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg) == SQLITE_OK;
    if (msg)
        ADD_FAILURE() << msg;
    // The message belongs to SQLite and needs its own free function, which accepts null. The close
    // is outside the success check because a failed open can still leave a handle to release.
    sqlite3_free(msg);
    sqlite3_close(db);
    return ok;
}

// Reads the table as it stands in the file, past the store's own objects. If the open or the query
// fails, the test is marked as failed and the map comes back empty. A NULL value would read as 0,
// so it would show up as a difference from a task without a position.
Positions positionsInFile(const QString &path)
{
    Positions out;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT pk, value FROM EntityTask_position_values", -1, &st, nullptr) ==
            SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out[sqlite3_column_int64(st, 0)] = sqlite3_column_int64(st, 1);
    else
        ADD_FAILURE() << sqlite3_errmsg(db);
    // The statement has to go first: sqlite3_close refuses to close a connection that still has an
    // unfinalized one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Lists the column names of the task table. A missing table or a failed open gives an empty list
// without a test failure.
QStringList taskColumnsInFile(const QString &path)
{
    QStringList out;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('EntityTask')", -1, &st, nullptr) ==
            SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Leaves out tasks whose position is null, just as the table has no row for them, so the result
// can be compared directly with positionsInFile(). The null check, not the number, decides: 0 and
// -5 are real positions and stay in.
Positions positionsInMemory(ObjectStore *store)
{
    Positions out;
    for (EntityTask *t : store->all<EntityTask>())
        if (!t->isNull(EntityTask::Attr::position))
            out[t->primaryKey()] = t->integer(EntityTask::Attr::position);
    return out;
}

// Every value and link of every task, by key.
std::map<qint64, QVariantList> snapshot(ObjectStore *store)
{
    std::map<qint64, QVariantList> out;
    for (EntityTask *t : store->all<EntityTask>()) {
        QVariantList values;
        // Goes through the attributes by index, so a newly added attribute is covered without a
        // change here.
        for (int a = 0; a < int(t->entity().attributes.size()); ++a)
            values << t->value(a);
        // -1 stands for no category, which keeps the list the same length for each task.
        values << (t->category() ? t->category()->primaryKey() : -1);
        out[t->primaryKey()] = values;
    }
    return out;
}

// Turns the closed store's file into the layout of version 2, which kept
// each task's position in its row.
void toVersion2Layout(const QString &path, int version)
{
    // The values are copied before their table is dropped. For a task without a row the subquery
    // gives NULL, so an absent position stays absent rather than becoming 0. The version number is
    // set last and makes the next open treat the file as an older one.
    ASSERT_TRUE(execOnFile(path, "ALTER TABLE EntityTask ADD COLUMN position INTEGER; "
                                 "UPDATE EntityTask SET position = (SELECT value FROM "
                                 "EntityTask_position_values v WHERE v.pk = EntityTask.pk); "
                                 "DROP TABLE EntityTask_position_values; PRAGMA user_version = " +
                                     QByteArray::number(version)));
    ASSERT_TRUE(taskColumnsInFile(path).contains(QStringLiteral("position")));
}

// Hidden files are included and the names sorted, so two calls can be compared to detect a
// leftover backup or working file.
QStringList filesBeside(const QString &path)
{
    return QFileInfo(path).absoluteDir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

// Adds a fixed set of tasks to the shared fixture. The tests rely on store() opening the file on
// demand and returning null after a failed open, with the reason in openFailures, and on restart()
// closing the store.
class ApartValueTablesTest : public StoreFixture
{
protected:
    // Tasks with every kind of position (present, zero, negative, large,
    // absent) and other values around it, saved.
    void makeTasks()
    {
        auto *home = store()->create<EntityCategory>();
        home->setTitle(QStringLiteral("Home"));
        // Eight entries, of which index 6 has no value, so seven positions are expected in the
        // file. The large one, 1099511627776, does not fit in 32 bits and would expose a narrowing
        // on the way.
        const std::optional<qint64> positions[] = {1, 2, 3, 0, -5, qint64(1) << 40, std::nullopt, 4};
        int i = 0;
        for (const auto &p : positions) {
            auto *t = store()->create<EntityTask>();
            t->setTitle(QStringLiteral("t%1").arg(i));
            t->setOptionalInteger(EntityTask::Attr::position, p);
            // The remainders spread the other values unevenly: priorities run 0 to 3, odd tasks
            // get details, tasks 0, 3 and 6 get the category, and only task 2 gets a start date. A
            // move that mixed up rows or columns would thus change the snapshot.
            t->setPriority(taskPriorityFromNumber(i % 4));
            if (i % 2)
                t->setDetails(QStringLiteral("details %1").arg(i));
            if (i % 3 == 0)
                t->setCategory(home);
            t->setStartDate(i == 2 ? QDateTime::fromMSecsSinceEpoch(1700000000000) : QDateTime());
            ++i;
        }
        ASSERT_TRUE(store()->save().ok());
    }
};

TEST_F(ApartValueTablesTest, AnOlderFileOpensWithEveryValueMovedOnce)
{
    // Version 2 files kept the position in the task rows; version 1 files
    // also have a data step to run after the move.
    for (int version : {2, 1}) {
        SCOPED_TRACE(version);
        makeTasks();
        const QString path = store()->path();
        const auto before = snapshot(store());
        const Positions positions = positionsInMemory(store());
        // Guards the comparisons below against passing on an empty set.
        ASSERT_EQ(positions.size(), 7u);
        restart();
        toVersion2Layout(path, version);

        // This call opens the rewritten file and so performs the move.
        ASSERT_TRUE(store()) << (openFailures.empty() ? QString() : openFailures[0].message).toStdString();
        EXPECT_EQ(ObjectStoreTestAccess::fileVersion(*store()), StoreSchema::Version);
        EXPECT_EQ(snapshot(store()), before);
        // The move must not look like unsaved edits to the records.
        EXPECT_FALSE(store()->hasChanges());
        EXPECT_FALSE(taskColumnsInFile(path).contains(QStringLiteral("position")));
        EXPECT_EQ(positionsInFile(path), positions);
        // The older file is kept under a name with its version, such as ".v2.backup", while the
        // ".opening" file must be gone after success.
        EXPECT_TRUE(QFile::exists(path + QStringLiteral(".v%1.backup").arg(version)));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".opening")));

        // Once: the next open finds the current layout and reads the same.
        restart();
        ASSERT_TRUE(store());
        EXPECT_EQ(snapshot(store()), before);
        EXPECT_EQ(positionsInFile(path), positions);

        // And later saves go to the new table.
        auto tasks = store()->all<EntityTask>().toVector();
        // One task changes from 1 to 9 and the other gets its first value, so the save has to both
        // update a row and insert one.
        tasks[0]->setPosition(9);
        tasks[6]->setPosition(7); // had none
        ASSERT_TRUE(store()->save().ok());
        const Positions saved = positionsInMemory(store());
        restart();
        EXPECT_EQ(positionsInMemory(store()), saved);

        // Closes the store before its folder is deleted, so the next pass starts with a new file
        // and no old failures.
        restart();
        QDir(FileManager::appFolderURL()).removeRecursively();
        openFailures.clear();
    }
}

TEST_F(ApartValueTablesTest, AFailedMoveLeavesTheOlderFileByteForByte)
{
    struct Case {
        const char *name;
        const char *damage; // run on the version 2 file
        StoreError::Code code;
    };
    // Each case breaks the move at a different point. The trigger aborts the first inserted value;
    // SQLite will not drop a column that an index uses; and copying the table loses its primary
    // key, which lets all eight rows take key 1, so the move can run but the records cannot be
    // read.
    const Case cases[] = {
        {"the values' table refuses them",
         "CREATE TABLE EntityTask_position_values (pk INTEGER PRIMARY KEY, value INTEGER); "
         "CREATE TRIGGER refuse BEFORE INSERT ON EntityTask_position_values "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         StoreError::CannotOpen},
        {"the column cannot be dropped", "CREATE INDEX byPosition ON EntityTask (position)",
         StoreError::CannotOpen},
        {"the rows prove unreadable after the move",
         "CREATE TABLE t AS SELECT * FROM EntityTask; DROP TABLE EntityTask; "
         "ALTER TABLE t RENAME TO EntityTask; UPDATE EntityTask SET pk = 1",
         StoreError::Corrupt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeTasks();
        const QString path = store()->path();
        restart();
        toVersion2Layout(path, 2);
        ASSERT_TRUE(execOnFile(path, c.damage));
        // Taken after the damage, so the comparison is with the file exactly as the store finds
        // it.
        const QByteArray bytes = fileBytes(path);
        const QStringList files = filesBeside(path);

        EXPECT_EQ(store(), nullptr);
        ASSERT_EQ(openFailures.size(), 1u);
        EXPECT_EQ(openFailures[0].code, c.code) << openFailures[0].message.toStdString();
        // Equal bytes mean that the failed move was undone in full, version number included, and
        // the equal file list below means that no backup or working file stays behind.
        EXPECT_EQ(fileBytes(path), bytes);
        EXPECT_EQ(filesBeside(path), files);

        restart();
        QDir(FileManager::appFolderURL()).removeRecursively();
        openFailures.clear();
    }
}

TEST_F(ApartValueTablesTest, EverySaveKeepsTheTableEqualToTheRecords)
{
    ObjectStore *s = store();
    const QString path = s->path();
    EXPECT_FALSE(taskColumnsInFile(path).contains(QStringLiteral("position")))
        << "not in the rows of a new file";
    // Shared by the steps through capture by reference. Later steps use the tasks made by the
    // first one, so the steps cannot be reordered or run singly.
    EntityTask *a = nullptr, *b = nullptr, *c = nullptr;
    StoreUndoLog *log = StoreUndoLog::of(s);
    ASSERT_TRUE(log);
    struct Step {
        const char *name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"inserts with and without a value",
         [&] {
             a = s->create<EntityTask>();
             a->setPosition(1);
             b = s->create<EntityTask>();
             c = s->create<EntityTask>();
             c->setPosition(3);
         }},
        {"values set, changed and taken away",
         [&] {
             a->setPosition(10);
             b->setPosition(2);
             c->setOptionalInteger(EntityTask::Attr::position, std::nullopt);
         }},
        {"a value set and set back before the save", [&] { b->setPosition(8), b->setPosition(2); }},
        {"a record with a value deleted",
         [&] {
             // Ends the current undo group, so that the undo in the next step takes back the
             // delete alone and not the edits before it.
             log->closeGroup();
             s->deleteRecord(a);
         }},
        {"the delete undone", [&] { ASSERT_TRUE(log->undo()); }},
        {"a record inserted and deleted before the save",
         [&] {
             // This task never reaches the file, so its 7 must not leave a row without a task.
             auto *d = s->create<EntityTask>();
             d->setPosition(7);
             s->deleteRecord(d);
         }},
        {"the value of a record without any other change", [&] { c->setPosition(4); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ASSERT_TRUE(s->save().ok());
        // Compared after each save, so a failure names the step that caused it instead of showing
        // up only at the end.
        EXPECT_EQ(positionsInFile(path), positionsInMemory(s));
    }
    // Traced through the steps: a goes 1, 10, deleted, and back to 10 by the undo; b goes from
    // none to 2, then 8 and 2 again before one save; c goes 3, none, 4. Fixed numbers are needed
    // because file and memory could agree on a wrong value.
    EXPECT_EQ(positionsInFile(path),
              (Positions{{a->primaryKey(), 10}, {b->primaryKey(), 2}, {c->primaryKey(), 4}}));

    // A failed save writes none of its values and keeps them for the next.
    const Positions saved = positionsInFile(path);
    b->setPosition(5);
    // Makes writes on the store's own connection fail while reads still work, which forces the
    // save to fail without damage to the file.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s), "PRAGMA query_only = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(s->save().failed());
    EXPECT_EQ(positionsInFile(path), saved);
    EXPECT_TRUE(s->hasChanges());
    // Has to be lifted before the retry, which then writes the 5 still pending for b.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s), "PRAGMA query_only = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(s->save().ok());
    EXPECT_EQ(positionsInFile(path), positionsInMemory(s));

    // Read before the restart closes the store behind s; from there on the test goes through
    // store() again.
    const Positions expected = positionsInMemory(s);
    restart();
    EXPECT_EQ(positionsInMemory(store()), expected);
}

TEST_F(ApartValueTablesTest, RenumberingTheWholeInboxWritesAFewPagesOfTheLog)
{
    // Tasks of a page each: were the positions in the task rows, a
    // renumbering of all of them would write a page per task.
    const int n = 1100;
    for (int i = 0; i < n; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("t%1").arg(i));
        t->setDetails(QString(3000, QLatin1Char('x')));
        t->setPosition(i + 1);
    }
    ASSERT_TRUE(store()->save().ok());
    // Lets the background checkpoint finish first, so that it does not compete with the one below.
    ObjectStoreTestAccess::checkpointer(*store())->waitUntilIdle();
    sqlite3 *db = ObjectStoreTestAccess::handle(*store());
    int frames = -1, copied = -1;
    // Empties the log, so the frames counted later come from the renumbering and not from the
    // inserts.
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, &frames, &copied), SQLITE_OK);

    DBWorker::newPositionInboxTask({0}, n - 1, DBWorker::allInboxTasks()); // all but the last move
    // Fetched again to see the new order: t1 was second with position 2 and must now be first with
    // 1.
    const auto inbox = DBWorker::allInboxTasks();
    ASSERT_EQ(inbox.front()->title(), QStringLiteral("t1"));
    ASSERT_EQ(inbox.front()->position(), 1);
    // The renumbering saves by itself; without that, its pages would not be in the log yet.
    EXPECT_FALSE(store()->hasChanges());
    // Used here for its count: frames receives the number of frames in the log, whether or not
    // they were copied to the main file.
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &copied), SQLITE_OK);
    // Without this lower bound, a renumbering that wrote nothing would pass the limit below. That
    // limit is far under the 1100 or so frames that a page per task would take.
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 40) << "pages written by the renumbering";
}
