/*
 * Checks the search rows that saves write: which values of a record become rows, when they are
 * rewritten, how they follow delete, Undo and Redo, and how an older store file is upgraded. The
 * tests build records through the fixture, save, and compare rowsOf(); where memory must not
 * count, they read the file through SQLite. Triggers that abort a statement make a save or an
 * upgrade fail on purpose. A restart separates what the store holds in memory from what is in the
 * file.
 */
#include "SearchFixture.h"

#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/StoreSchema.h"

#include <QCoreApplication>
#include <QTranslator>
#include <sqlite3.h>

class SearchIndexTest : public SearchFixture
{
};

// Tasks, projects and notes put their details before their title, and linked records' texts
// follow. Links are set from one side only, yet both sides get rows: setProject() on the task is
// enough for the project to list "Call Anna".
TEST_F(SearchIndexTest, EachKindWritesOneRowPerNonEmptyValueInItsOrder)
{
    auto *category = titled<EntityCategory>(QStringLiteral("Work"));
    auto *location = titled<EntityLocation>(QStringLiteral("Harbour office"));
    auto *company = titled<EntityCompany>(QStringLiteral("Acme"));
    company->setDetails(QStringLiteral("Company details are not searched"));
    auto *project = titled<EntityProject>(QStringLiteral("Relaunch"));
    project->setDetails(QStringLiteral("Project notes"));
    project->setCategory(category);
    auto *anna = contact(QStringLiteral("Anna"), QStringLiteral("Berg"));
    // Its title is empty and must leave no empty row, so this task has exactly one.
    auto *onlyDetails = task(QString(), QStringLiteral("Only details"));
    auto *linked = task(QStringLiteral("Call Anna"), QStringLiteral("About the contract"));
    linked->setCategory(category);
    linked->setProject(project);
    linked->setDelegateToUser(anna);
    linked->setCompany(company);
    linked->setLocation(location);
    project->addDelegateToUserObject(anna);
    company->addContactObject(anna);
    anna->setContactCategory(titled<EntityContactCategory>(QStringLiteral("Engineer")));
    // Two notes show that the contact's rows go note by note, title before detail: Note 1, Detail
    // 1, Note 2, Detail 2. A note's own rows have the detail first.
    for (const char *n : {"1", "2"}) {
        auto *note = titled<EntityNote>(QStringLiteral("Note ") + QLatin1String(n));
        note->setDetail(QStringLiteral("Detail ") + QLatin1String(n));
        anna->addNoteObject(note);
    }
    auto *phone = store()->create<EntityPhone>();
    phone->setNumber(QStringLiteral("+1 (555) 123"));
    anna->addPhoneObject(phone);
    auto *mail = store()->create<EntityEmail>();
    mail->setMail(QStringLiteral("anna@example.org"));
    anna->addEmailObject(mail);
    auto *web = store()->create<EntityURL>();
    web->setUrl(QStringLiteral("anna.example.org"));
    company->addUrlObject(web);
    auto *address = store()->create<EntityAddress>();
    address->setStreet1(QStringLiteral("1 Quay Street"));
    // The second street line is set but expected in none of the rows below; city, country, first
    // street line and zip are, in that order.
    address->setStreet2(QStringLiteral("Second floor"));
    address->setCity(QStringLiteral("Hamburg"));
    address->setZip(QStringLiteral("20457"));
    address->setCountry(QStringLiteral("Germany"));
    anna->addAddressObject(address);
    save();

    const QString annaNotes[] = {"Note 1", "Detail 1", "Note 2", "Detail 2"};
    struct Case {
        const char *what;
        const Record *record;
        QStringList rows;
    } cases[] = {
        {"a task with only details", onlyDetails, {"Only details"}},
        {"a linked task",
         linked,
         {"About the contract", "Call Anna", "Work", "Relaunch", "Anna Berg", "Acme", "Harbour office"}},
        {"a project", project, {"Project notes", "Relaunch", "Work", "Call Anna", "Anna Berg"}},
        {"a contact", anna,
         QStringList{"Anna Berg", "Call Anna", "Acme", "Relaunch", "Engineer"} +
             QStringList(std::begin(annaNotes), std::end(annaNotes)) +
             QStringList{"+1 (555) 123", "anna@example.org", "Hamburg", "Germany", "1 Quay Street", "20457"}},
        {"a company (never its details)", company, {"Acme", "Call Anna", "Anna Berg", "anna.example.org"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rowsOf(c.record), c.rows) << c.what;

    auto *note = anna->note()[0];
    EXPECT_EQ(rowsOf(note), (QStringList{"Detail 1", "Note 1", "Anna Berg"}));
    // These kinds lend their text to the records linked to them but get no rows under their own
    // identifier.
    for (const Record *none :
         std::initializer_list<const Record *>{category, location, phone, mail, web, address})
        EXPECT_TRUE(rowsOf(none).isEmpty()) << none->entity().name.toStdString();
}

// Rows hold copies of linked texts, made when their own record is saved. They can therefore lag
// behind a linked record that was changed later.
TEST_F(SearchIndexTest, ASaveRewritesTheRecordsOwnRowsOnly)
{
    auto *project = titled<EntityProject>(QStringLiteral("Relaunch"));
    auto *t = task(QStringLiteral("Draft"));
    t->setProject(project);
    t->setLocation(titled<EntityLocation>(QStringLiteral("Office")));
    save();
    ASSERT_EQ(rowsOf(t), (QStringList{"Draft", "Relaunch", "Office"}));

    // A cleared location loses its row.
    t->setLocation(nullptr);
    save();
    EXPECT_EQ(rowsOf(t), (QStringList{"Draft", "Relaunch"}));

    // A renamed project: its own rows change, its task keeps the old title
    // until the task is saved again.
    project->setTitle(QStringLiteral("Website"));
    save();
    // The project's rows include its task's title, but saving the project does not save the task,
    // so the task keeps "Relaunch".
    EXPECT_EQ(rowsOf(project), (QStringList{"Website", "Draft"}));
    EXPECT_EQ(rowsOf(t), (QStringList{"Draft", "Relaunch"}));
    t->setTitle(QStringLiteral("Draft 2"));
    save();
    // Changing the title brings the task into the save. All its rows are made again, which also
    // picks up "Website".
    EXPECT_EQ(rowsOf(t), (QStringList{"Draft 2", "Website"}));
}

// Undo and Redo of a delete (or of a new record) leave each record's rows
// once, however often they are repeated: the rows are made afresh from the
// records at each save and are never steps of Undo themselves.
TEST_F(SearchIndexTest, UndoAndRedoLeaveEachRecordsRowsOnce)
{
    StoreUndoLog *log = StoreUndoLog::of(store());
    ASSERT_NE(log, nullptr);
    auto *project = titled<EntityProject>(QStringLiteral("Relaunch"));
    auto *anna = contact(QStringLiteral("Anna"), QStringLiteral("Berg"));
    auto *t = task(QStringLiteral("Call Anna"), QStringLiteral("About the contract"));
    t->setProject(project);
    auto *note = titled<EntityNote>(QStringLiteral("Minutes"));
    save();
    // Forgets the steps that created the records, so the first undo() below can take back nothing
    // but the delete.
    log->removeAllActions();
    // The expected rows are copied before the first delete and serve as the measure for all
    // rounds.
    const std::vector<std::pair<Record *, QStringList>> records{
        {anna, rowsOf(anna)}, {t, rowsOf(t)}, {project, rowsOf(project)}, {note, rowsOf(note)}};
    // Seven rows in all: one for Anna, three for the task (details, title, project), two for the
    // project (title, task) and one for the note.
    const qsizetype all = qsizetype(store()->all<EntitySearchIndex>().size());

    for (const auto &[record, rows] : records) {
        SCOPED_TRACE(rows.value(0).toStdString());
        ASSERT_FALSE(rows.isEmpty());
        // A round deletes, undoes, redoes and undoes again, saving after each step, and ends with
        // the record back in place, so the next round and the next record start from the full set.
        // Rows left over from one round would add up in the following ones.
        for (int round = 0; round < 3; ++round) {
            store()->deleteRecord(record);
            save();
            QCoreApplication::processEvents(); // the delete is one step of its own
            EXPECT_TRUE(rowsOf(record).isEmpty());
            ASSERT_TRUE(log->undo());
            save();
            EXPECT_EQ(rowsOf(record), rows) << "round " << round;
            ASSERT_TRUE(log->redo());
            save();
            EXPECT_TRUE(rowsOf(record).isEmpty());
            ASSERT_TRUE(log->undo());
            save();
            EXPECT_EQ(rowsOf(record), rows);
        }
        // Deleted rows may still be listed, so just the live ones are counted. This also catches
        // surplus rows that belong to another record than the one deleted.
        qsizetype live = 0;
        for (EntitySearchIndex *row : store()->all<EntitySearchIndex>())
            live += !row->isDeleted();
        EXPECT_EQ(live, all);
    }
    restart();
    EXPECT_EQ(qsizetype(store()->all<EntitySearchIndex>().size()), all) << "the file holds them once";
}

namespace
{
// Translates the single word "Work". Any other text gets a null string, which tells Qt to fall
// back on the source text.
class German : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return QByteArray(source) == "Work" ? QStringLiteral("Arbeit") : QString();
    }
};
} // namespace

TEST_F(SearchIndexTest, ATasksCategoryIsTranslatedAProjectsIsNot)
{
    German german;
    QCoreApplication::installTranslator(&german);
    auto *category = titled<EntityCategory>(QStringLiteral("Work"));
    auto *t = task(QStringLiteral("Draft"));
    t->setCategory(category);
    auto *p = titled<EntityProject>(QStringLiteral("Plan"));
    p->setCategory(category);
    save();
    // The translator goes after the save and before the rows are read: "Arbeit" was written into
    // the row and is not translated on reading. The same category gives the project the plain
    // "Work".
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(rowsOf(t), (QStringList{"Draft", "Arbeit"}));
    EXPECT_EQ(rowsOf(p), (QStringList{"Plan", "Work"}));
}

TEST_F(SearchIndexTest, AnOlderStoresJoinedRowsAreRebuiltOnceAtOpen)
{
    auto *c = contact(QStringLiteral("Émile"), QStringLiteral("Zola"));
    auto *n = titled<EntityNote>(QStringLiteral("Germinal"));
    n->setDetail(QStringLiteral("Mine"));
    save();
    const QString path = store()->path();
    // Kept as strings because the records themselves do not outlive the restart below.
    const QString contactId = c->identifier(), noteId = n->identifier();
    // What the earlier version wrote: one joined row per record, and a row
    // of a record long gone.
    sqlite3 *db = ObjectStoreTestAccess::handle(*store());
    // Writes the rows behind the store's back, so what the store holds no longer matches the file
    // and a restart has to follow. Setting user_version to 1 makes the next open take the file for
    // an older one.
    ASSERT_EQ(sqlite3_exec(db,
                           "DELETE FROM EntitySearchIndex; "
                           "INSERT INTO EntitySearchIndex (pk, string, objectId) VALUES "
                           "(900, 'Émile Zola', '" +
                               contactId.toUtf8() +
                               "'), "
                               "(901, 'Germinal Mine', '" +
                               noteId.toUtf8() +
                               "'), "
                               "(902, 'gone', 'quillmate://x/EntityTask/p1'); "
                               "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    restart();

    ObjectStore *s = store();
    ASSERT_TRUE(s);
    EXPECT_EQ(ObjectStoreTestAccess::fileVersion(*s), StoreSchema::Version);
    // The upgrade leaves a copy of the old file beside the new one, named after the old version.
    EXPECT_TRUE(QFile::exists(path + ".v1.backup"));
    // The rebuilt rows are already saved when the store is handed out.
    EXPECT_FALSE(s->hasChanges());
    // The upgrade is not an edit of the user's: Undo has nothing to bring back.
    const StoreUndoLog *log = StoreUndoLog::of(s);
    EXPECT_TRUE(!log || !log->canUndo());
    QStringList all;
    for (auto *row : s->all<EntitySearchIndex>())
        all << row->string();
    all.sort();
    // There were three rows before and there are three now, so the texts are compared, not the
    // count: the contact gives one, the note two, and the row of the missing record is gone.
    // "Émile" comes last because QString sorts by character code and É lies above the ASCII
    // letters.
    EXPECT_EQ(all, (QStringList{"Germinal", "Mine", "Émile Zola"}));

    // Done once: the next open finds the current version and leaves the rows.
    const auto rows = s->all<EntitySearchIndex>().size();
    restart();
    EXPECT_EQ(store()->all<EntitySearchIndex>().size(), rows);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(ObjectStoreTestAccess::handle(*store()), "PRAGMA user_version", -1, &st, nullptr),
        SQLITE_OK);
    // Reads the version from the file itself; the statement is finalized afterwards because an
    // open one would keep the connection from closing.
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), StoreSchema::Version);
    sqlite3_finalize(st);
}

TEST_F(SearchIndexTest, AFailedRebuildLeavesTheOlderStoreAsItWas)
{
    task(QStringLiteral("Kept"));
    save();
    const QString path = store()->path();
    // Unlike a TEMP trigger, this one is stored in the file and so is still there when the next
    // open tries to insert the rebuilt rows. The text "joined" marks the old row, so it can be
    // told from a new one, which would read "Kept".
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()),
                           "UPDATE EntitySearchIndex SET string = 'joined'; PRAGMA user_version = 1; "
                           "CREATE TRIGGER refuse BEFORE INSERT ON EntitySearchIndex "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    restart();
    // A failed upgrade gives no store at all and reports one failure, instead of opening the file
    // with half its rows.
    EXPECT_EQ(store(), nullptr);
    ASSERT_EQ(openFailures.size(), 1u);
    EXPECT_EQ(openFailures[0].code, StoreError::CannotOpen);

    // There is no store to borrow a connection from, so the file is opened directly.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    // The subquery needs no ordering because one task with a title and no details has a single
    // row.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT (SELECT string FROM EntitySearchIndex), "
                                 "(SELECT user_version FROM pragma_user_version)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The text belongs to the statement and has to be compared before sqlite3_finalize() frees it.
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "joined");
    // Still version 1, so the next open can try the upgrade again; rows and version were left as
    // they were together.
    EXPECT_EQ(sqlite3_column_int(st, 1), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

namespace
{
// The search rows in the store's file, read on a connection of its own, as
// "identifier text", sorted.
QStringList searchRowsInFile(const QString &path)
{
    QStringList out;
    sqlite3 *db = nullptr;
    // A second connection sees what has been committed and not what the store still has pending.
    // If the file cannot be opened or read, the list comes back empty.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT objectId || ' ' || string FROM EntitySearchIndex ORDER BY 1", -1,
                               &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // Finalizing a null statement does nothing, so this also holds when the prepare failed.
        sqlite3_finalize(st);
    }
    // SQLite usually hands out a connection even when opening fails, so it is closed in both
    // cases.
    sqlite3_close(db);
    return out;
}
} // namespace

// The first delete after a launch, of records whose search rows were never
// read: the rows go with the save without being read, gone from the file
// and from the search, and after a relaunch; a failed save leaves the file
// as it was and the delete pending; Undo brings the rows back (those of
// many records to the file only, none held), Redo takes them again.
TEST_F(SearchIndexTest, RowsNotReadYetOfDeletedRecordsGoWithTheSave)
{
    // The cases vary three things: which delete is refused at the first try, how many tasks go
    // along, and whether the save after the Undo is refused as well. The 300 extra tasks bring in
    // the path where restored rows are not held in memory.
    const struct {
        const char *name;
        const char *refuse; // what makes the first try of the delete fail
        int others;         // tasks deleted with them
        bool refuseUndo;    // the first try of the Undo's save fails
    } cases[] = {
        {"saved at once", nullptr, 0, false},
        {"the rows' delete refused once", "BEFORE DELETE ON EntitySearchIndex", 0, false},
        {"the tasks' delete refused once", "BEFORE DELETE ON EntityTask", 0, false},
        {"many at once", nullptr, 300, false},
        {"many, the delete and the Undo refused once", "BEFORE DELETE ON EntitySearchIndex", 300, true},
    };
    const QString tasks = SearchQuery::header(SearchCache::Tasks);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Empties the folder before this case asks for its store, so neither records nor triggers
        // of the case before carry over.
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_NE(store(), nullptr);
        task(QStringLiteral("Alpha report"), QStringLiteral("First draft"));
        task(QStringLiteral("Beta report"));
        task(QStringLiteral("Gamma report"), QStringLiteral("Final"));
        for (int i = 0; i < c.others; ++i)
            task(QStringLiteral("Other %1").arg(i));
        save();
        const QString path = store()->path();
        const QStringList all = searchRowsInFile(path);
        // Alpha and Gamma have a title and details, Beta a title alone, which makes 2 + 1 + 2 = 5
        // rows; each other task adds one.
        ASSERT_EQ(all.size(), 5 + c.others);

        restart(); // the rows are in the file only now
        SearchQuery query;
        // Searches for "report", which the "Other" tasks do not contain, so the expected answers
        // are the same with 0 and with 300 of them.
        const auto found = [&] { return shown(query.run(QStringLiteral("report"))); };
        const QStringList everyTask{tasks, "Alpha report", "Beta report", "Gamma report"};
        EXPECT_EQ(found(), everyTask);
        // Taken after the restart, since the reopened store has a new connection.
        sqlite3 *db = ObjectStoreTestAccess::handle(*store());
        if (c.refuse) {
            const QByteArray trigger = QByteArray("CREATE TRIGGER refuse ") + c.refuse +
                                       " BEGIN SELECT RAISE(ABORT, 'refused'); END";
            ASSERT_EQ(sqlite3_exec(db, trigger.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        QStringList gone;
        // Loops over a copy, because deleting records changes what the store lists.
        for (EntityTask *t : store()->all<EntityTask>().toVector())
            if (t->title() != QStringLiteral("Gamma report")) {
                gone << t->identifier();
                // HeldOnly looks at rows in memory and does not read the file. An empty result
                // proves that the search above did not load them as records, which is the
                // situation this test is about.
                EXPECT_TRUE(store()
                                ->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                       t->identifier(), ObjectStore::Look::HeldOnly)
                                .empty());
                store()->deleteRecord(t);
            }
        ASSERT_EQ(gone.size(), 2 + c.others);
        QStringList kept = all;
        // A line starts with the identifier, so the part before the first space tells whose row it
        // is. Gamma's two rows remain.
        kept.removeIf([&](const QString &row) { return gone.contains(row.section(u' ', 0, 0)); });
        ASSERT_EQ(kept.size(), 2);
        if (c.refuse) {
            EXPECT_TRUE(DBWorker::saveContext().failed());
            // Whichever delete was refused, the file keeps its full set of rows: tasks and rows
            // are removed together or not at all.
            EXPECT_EQ(searchRowsInFile(path), all);
            // The deletes stay pending, so once the trigger is gone the save below carries them
            // out without deleting anything again.
            EXPECT_TRUE(store()->hasChanges());
            ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        QCoreApplication::processEvents(); // the delete is one step of its own
        save();
        EXPECT_EQ(searchRowsInFile(path), kept);
        EXPECT_EQ(found(), (QStringList{tasks, "Gamma report"}));

        StoreUndoLog *log = StoreUndoLog::of(store());
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(log->undo());
        if (c.refuseUndo) {
            // Bringing the rows back means inserting them, so this trigger refuses inserts where
            // the earlier ones refused deletes.
            ASSERT_EQ(sqlite3_exec(db,
                                   "CREATE TRIGGER refuse BEFORE INSERT ON EntitySearchIndex BEGIN SELECT "
                                   "RAISE(ABORT, 'refused'); END",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            EXPECT_TRUE(DBWorker::saveContext().failed());
            // The failed save leaves the file as it was after the delete, and the Undo itself
            // stays pending for the next save.
            EXPECT_EQ(searchRowsInFile(path), kept);
            EXPECT_TRUE(store()->hasChanges());
            ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        save();
        EXPECT_EQ(searchRowsInFile(path), all);
        EXPECT_EQ(found(), everyTask);
        const auto held = [&](const QString &identifier) {
            return store()
                ->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, identifier,
                       ObjectStore::Look::HeldOnly)
                .size();
        };
        // Compares two truths: with no other tasks the restored rows are held in memory, with 300
        // none are held for the first deleted task.
        EXPECT_EQ(held(gone.front()) == 0, c.others > 0); // many: in the file only
        ASSERT_TRUE(log->redo());
        save();
        // The Redo has to remove the restored rows from the file even where none of them are held
        // in memory.
        EXPECT_EQ(searchRowsInFile(path), kept);
        EXPECT_EQ(found(), (QStringList{tasks, "Gamma report"}));

        restart();
        EXPECT_EQ(searchRowsInFile(store()->path()), kept);
        // A new query after the restart gets its answer from the reopened store, so a deleted task
        // that came back with the file would show here.
        SearchQuery again;
        EXPECT_EQ(shown(again.run(QStringLiteral("report"))), (QStringList{tasks, "Gamma report"}));
    }
}
