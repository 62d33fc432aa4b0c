// Search rows a crash left missing or stale are made again at the next
// launch: each crash point is set up as the crash leaves the file, the app
// launches, and afterwards every record has exactly the rows its texts give
// (the search finds it by every text it found it by before).
#include "StoreFixture.h"

#include "notes_search/SearchIndex.h"
#include "notes_search/SearchQuery.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/SearchRowsRepair.h"
#include "support/SearchRowsInFile.h"

#include <QTest>
#include <sqlite3.h>

namespace search_rows_repair_test
{

namespace
{
void run(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

QString keptOwed(const QString &path)
{
    QString out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM qm_meta WHERE key = 'kept:searchRowsOwed'", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The store file with its log copied as a kill leaves them (the saves done
// so far in the file or its log), over the files at `to`.
// The app ends; the store is opened again by the next store().
void restartWithoutStore()
{
    StoreStacks::closeAll();
}

void copyAsKilled(const QString &from, const QString &to)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(to + suffix);
        if (QFileInfo::exists(from + suffix))
            ASSERT_TRUE(QFile::copy(from + suffix, to + suffix));
    }
    QFile::remove(to + QStringLiteral("-shm"));
}
} // namespace

class SearchRowsRepairTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
        StoreHooks::searchRowTexts = &SearchIndex::rowTexts;
        kept = QDir(FileManager::appFolderURL()).filePath(QStringLiteral("kept"));
        QDir().mkpath(kept);
    }
    // Records of every indexed kind, linked, saved with their rows.
    void fill()
    {
        ObjectStore *s = store();
        auto *acme = s->create<EntityCompany>();
        acme->setTitle(QStringLiteral("Acme"));
        auto *ann = s->create<EntityContacts>();
        ann->setFirstName(QStringLiteral("Ann"));
        ann->setLastName(QStringLiteral("Lee"));
        ann->setCompany(acme);
        auto *launch = s->create<EntityProject>();
        launch->setTitle(QStringLiteral("Launch"));
        auto *call = s->create<EntityTask>();
        call->setTitle(QStringLiteral("Call Ann"));
        call->setDetails(QStringLiteral("about the launch"));
        call->setCompany(acme);
        call->setDelegateToUser(ann);
        call->setProject(launch);
        auto *minutes = s->create<EntityNote>();
        minutes->setTitle(QStringLiteral("Minutes"));
        minutes->setDetail(QStringLiteral("of the call"));
        minutes->setContact(ann);
        for (int i = 0; i < 40; ++i)
            s->create<EntityTask>()->setTitle(QStringLiteral("Errand %1").arg(i));
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    // The rows every record should have: those a full rebuild writes, in a copy.
    QMap<QString, QStringList> rowsAsTheyShouldBe()
    {
        const QString copy = kept + QStringLiteral("/reference.sqlite");
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(copy + suffix);
        copyAsKilled(StoreStacks::userStorePath(), copy);
        ObjectStore s(StoreSchema::schema());
        EXPECT_TRUE(s.open(copy).ok());
        StoreSchema::rebuildSearchRows(s);
        EXPECT_TRUE(s.save().ok());
        s.close();
        return searchRowsInFile(copy);
    }
    // A launch, with the repair's work waited for.
    void launch()
    {
        restart();
        ASSERT_NE(store(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !SearchRowsRepair::running(store()); }, 20000));
    }
    QString kept;
};

TEST_F(SearchRowsRepairTest, EachCrashPointIsFollowedByALaunchThatMakesTheRowsAgain)
{
    const struct {
        const char *name;
        // Leaves the store file as the crash did; the store is open on entry.
        std::function<void()> crash;
    } cases[] = {
        {"a new store file put in place before its rows were written",
         [] {
             restartWithoutStore();
             run(StoreStacks::userStorePath(), "DELETE FROM EntitySearchIndex");
         }},
        {"one record's rows lost",
         [this] {
             const QString ann = store()->all<EntityContacts>()[0]->identifier();
             restartWithoutStore();
             run(StoreStacks::userStorePath(),
                 QStringLiteral("DELETE FROM EntitySearchIndex WHERE objectId = '%1'").arg(ann).toUtf8());
         }},
        {"an import killed after some parts were saved",
         [this] {
             ObjectStore *s = store();
             EntityCompany *acme = s->all<EntityCompany>()[0];
             const QString snapshot = kept + QStringLiteral("/killed.sqlite");
             {
                 // As a large import holds them: the company gains people part after part.
                 DidSaveHandling::UpdatesHeld held(s);
                 for (int part = 0; part < 3; ++part) {
                     for (int i = 0; i < 5; ++i) {
                         auto *c = s->create<EntityContacts>();
                         c->setFirstName(QStringLiteral("Part%1").arg(part));
                         c->setLastName(QStringLiteral("Person%1").arg(i));
                         c->setCompany(acme);
                     }
                     ASSERT_TRUE(DBWorker::saveContext().ok());
                 }
                 copyAsKilled(StoreStacks::userStorePath(), snapshot);
                 // Named as owed in the file, with the saves that held its rows back.
                 EXPECT_TRUE(keptOwed(snapshot).split(QLatin1Char('\n')).contains(acme->identifier()))
                     << keptOwed(snapshot).toStdString();
             }
             // The hold ended in order: its rows written, owed no more.
             ASSERT_TRUE(DBWorker::saveContext().ok());
             EXPECT_TRUE(keptOwed(StoreStacks::userStorePath()).isEmpty());
             restartWithoutStore();
             copyAsKilled(snapshot, StoreStacks::userStorePath());
         }},
        {"rows written twice and three times (Delete and Undo once brought old rows back)",
         [this] {
             const QString ann = store()->all<EntityContacts>()[0]->identifier();
             const QString call = store()->all<EntityTask>()[0]->identifier();
             restartWithoutStore();
             for (const QString &id : {ann, call, ann})
                 run(StoreStacks::userStorePath(),
                     QStringLiteral("INSERT INTO EntitySearchIndex (string, objectId) SELECT string, "
                                    "objectId FROM EntitySearchIndex WHERE objectId = '%1' "
                                    "GROUP BY string")
                         .arg(id)
                         .toUtf8());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        QDir().mkpath(kept);
        ASSERT_NE(store(), nullptr);
        fill();
        const QMap<QString, QStringList> before = searchRowsInFile(StoreStacks::userStorePath());
        c.crash();
        EXPECT_NE(searchRowsInFile(StoreStacks::userStorePath()), rowsAsTheyShouldBe());

        launch();
        const QMap<QString, QStringList> after = searchRowsInFile(StoreStacks::userStorePath());
        EXPECT_EQ(after, rowsAsTheyShouldBe());
        // Every text that found a record before finds it still.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            for (const QString &text : it.value())
                EXPECT_TRUE(after.value(it.key()).contains(text)) << text.toStdString();
        EXPECT_TRUE(SearchRowsRepair::owed(store()).isEmpty());
        EXPECT_FALSE(store()->hasChanges());
        // The search finds each record once, by each of its texts.
        SearchQuery search;
        for (const QString &text :
             {QStringLiteral("Ann"), QStringLiteral("Call Ann"), QStringLiteral("Acme")})
            for (const SearchGroup &group : search.run(text, store())) {
                QStringList found;
                for (const SearchHit &hit : group.hits)
                    found << hit.identifier;
                EXPECT_EQ(found.removeDuplicates(), 0) << text.toStdString();
            }

        // The next launch finds nothing to do: the rows stay as they are.
        launch();
        EXPECT_EQ(searchRowsInFile(StoreStacks::userStorePath()), after);
    }
}

// Records a save gives rows while the launch's check still reads the file
// (the first calendar pass's new tasks), or before its read began (the app
// delays it past the window's first screen), already have theirs: the
// check leaves them as they are, whether its read saw them or not; the
// rows a crash left missing are made once the delayed read is done.
TEST_F(SearchRowsRepairTest, RecordsSavedWhileTheCheckReadsAreNotMadeAgain)
{
    fill();
    const QString ann = store()->all<EntityContacts>()[0]->identifier();
    for (int delayMs : {0, 300}) {
        SCOPED_TRACE(delayMs);
        restartWithoutStore();
        run(StoreStacks::userStorePath(),
            QStringLiteral("DELETE FROM EntitySearchIndex WHERE objectId = '%1'").arg(ann).toUtf8());
        SearchRowsRepair::setReadDelay(delayMs);
        ObjectStore *s = store();
        SearchRowsRepair::setReadDelay(0);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(SearchRowsRepair::running(s));
        QSet<const Record *> saved;
        for (int i = 0; i < 300; ++i) {
            auto *t = s->create<EntityTask>();
            t->setTitle(QStringLiteral("Made by the pass %1").arg(i));
            saved.insert(t);
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
        int madeAgain = 0;
        StoreHooks::addSearchIndex = [&](Record *r) {
            madeAgain += saved.contains(r);
            SearchIndex::addIndexWithObject(r);
        };
        const bool over = QTest::qWaitFor([&] { return !SearchRowsRepair::running(s); }, 20000);
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        ASSERT_TRUE(over);
        EXPECT_EQ(madeAgain, 0);
        EXPECT_EQ(searchRowsInFile(StoreStacks::userStorePath()), rowsAsTheyShouldBe());
        EXPECT_FALSE(searchRowsInFile(StoreStacks::userStorePath()).value(ann).isEmpty());
    }
}

// What the repair reads on its thread: the records the file's rows name by
// identifier, as kind and key. Texts that are no identifier of this store's
// records name nothing.
TEST_F(SearchRowsRepairTest, TheRowsNameTheRecordsOfTheirIdentifiersOnly)
{
    ObjectStore *s = store();
    auto *task = s->create<EntityTask>();
    auto *other = s->create<EntityTask>();
    auto *note = s->create<EntityNote>();
    ASSERT_TRUE(s->save().ok());
    const QString taskId = task->identifier();
    const QString noteId = note->identifier();
    const QString taskKey = QString::number(task->primaryKey());
    const QString noteKey = QString::number(note->primaryKey());
    const QString base = taskId.left(taskId.lastIndexOf(QLatin1Char('/')) + 1);
    const QString uuidAndSlash = base.left(base.lastIndexOf(QLatin1Char('/'), -2) + 1);
    const QString texts[] = {
        taskId,
        taskId, // a second row of the same record
        noteId,
        // Not identifiers of this store's records:
        QStringLiteral("quillmate://00000000-0000-0000-0000-000000000000/EntityTask/p") + taskKey,
        base + QStringLiteral("p0") + taskKey, // the key as identifier() never writes it
        base + QStringLiteral("p") + taskKey + QStringLiteral("x"),
        base + QStringLiteral("p"),
        base + QStringLiteral("p99999999999999999999"), // past the largest key
        uuidAndSlash + QStringLiteral("EntityNoSuchKind/p") + noteKey,
        uuidAndSlash + QStringLiteral("EntityNote/extra/p") + noteKey,
        QStringLiteral("Call Ann"),
        QString(),
    };
    // Only these rows in the file.
    for (EntitySearchIndex *row : s->all<EntitySearchIndex>())
        s->deleteRecord(row);
    for (const QString &text : texts)
        s->create<EntitySearchIndex>()->setObjectId(text);
    ASSERT_TRUE(s->save().ok());

    const auto keys = s->keysNamedInFile(StoreEntity::SearchIndex, EntitySearchIndex::Attr::objectId)();
    ASSERT_TRUE(keys.has_value());
    std::vector<ObjectStore::NamedKey> expected = {{task->entityIndex(), task->primaryKey()},
                                                   {note->entityIndex(), note->primaryKey()}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*keys, expected);
    EXPECT_FALSE(std::binary_search(keys->begin(), keys->end(),
                                    ObjectStore::NamedKey(other->entityIndex(), other->primaryKey())));
    // Not a text attribute: nothing read.
    EXPECT_FALSE(s->keysNamedInFile(StoreEntity::SearchIndex, -1)().has_value());
}

// The records with a row written twice: a text repeated among one record's
// rows, wherever the rows lie in the file; rows that differ, or rows of
// two records with the same text, are no repeat.
TEST_F(SearchRowsRepairTest, ARowWrittenTwiceIsFoundAmongTheRecordsRows)
{
    ObjectStore *s = store();
    std::vector<EntityTask *> tasks;
    for (int i = 0; i < 6; ++i)
        tasks.push_back(s->create<EntityTask>());
    ASSERT_TRUE(s->save().ok());
    for (EntitySearchIndex *row : s->all<EntitySearchIndex>())
        s->deleteRecord(row);
    const auto row = [&](EntityTask *task, const std::optional<QString> &text) {
        auto *r = s->create<EntitySearchIndex>();
        r->setObjectId(task->identifier());
        if (text)
            r->setString(*text);
    };
    row(tasks[0], QStringLiteral("call ann")); // 0: its one text twice, rows apart
    row(tasks[1], QStringLiteral("call ann")); // 1: the same text as 0, once
    row(tasks[2], QStringLiteral("a"));        // 2: texts that differ only
    row(tasks[2], QStringLiteral("b"));
    row(tasks[3], std::nullopt); // 3: no text, twice
    row(tasks[0], QStringLiteral("call ann"));
    row(tasks[3], std::nullopt);
    row(tasks[4], QStringLiteral("y")); // 4: one row
    row(tasks[5], QStringLiteral("x")); // 5: the last rows read, three times
    row(tasks[5], QStringLiteral("x"));
    row(tasks[5], QStringLiteral("x"));
    ASSERT_TRUE(s->save().ok());

    const auto keys = s->keysNamedInFile(StoreEntity::SearchIndex, EntitySearchIndex::Attr::objectId,
                                         {EntitySearchIndex::Attr::string})();
    ASSERT_TRUE(keys.has_value());
    std::vector<ObjectStore::NamedKey> expected;
    for (int i : {0, 3, 5})
        expected.emplace_back(tasks[size_t(i)]->entityIndex(), tasks[size_t(i)]->primaryKey());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*keys, expected);
}

// Texts a record rightly holds twice (a task titled as its linked contact
// is named gives both the task and the contact that text twice) are no rows
// written twice: launch after launch, the check writes nothing, and the
// store's next key stays where it is. A row of such a text written a third
// time is still mended, to the rows the record should have.
TEST_F(SearchRowsRepairTest, TextsHeldTwiceByDesignAreLeftAsTheyAre)
{
    // Each case links records so that one text is rightly held twice.
    const struct {
        const char *name;
        std::function<void(ObjectStore *)> make;
    } cases[] = {
        {"a task titled as its delegate is named",
         [](ObjectStore *s) {
             auto *ann = s->create<EntityContacts>();
             ann->setFirstName(QStringLiteral("Ann"));
             ann->setLastName(QStringLiteral("Lee"));
             auto *task = s->create<EntityTask>();
             task->setTitle(QStringLiteral("Ann Lee"));
             task->setDelegateToUser(ann);
         }},
        {"a note titled as its contact is named, its text the same",
         [](ObjectStore *s) {
             auto *zed = s->create<EntityContacts>();
             zed->setFirstName(QStringLiteral("Zed"));
             auto *note = s->create<EntityNote>();
             note->setTitle(QStringLiteral("Zed"));
             note->setDetail(QStringLiteral("Zed"));
             note->setContact(zed);
         }},
        {"a company's task titled as the company",
         [](ObjectStore *s) {
             auto *acme = s->create<EntityCompany>();
             acme->setTitle(QStringLiteral("Acme"));
             for (int i = 0; i < 2; ++i) {
                 auto *task = s->create<EntityTask>();
                 task->setTitle(QStringLiteral("Acme"));
                 task->setCompany(acme);
             }
         }},
    };
    const auto rowsWithKeys = [](const QString &path) {
        QStringList out;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db,
                                   "SELECT pk, objectId, string FROM EntitySearchIndex UNION ALL "
                                   "SELECT 'next', key, value FROM qm_meta WHERE key = 'next_pk' ORDER BY 1",
                                   -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    out << QStringLiteral("%1 %2 %3")
                               .arg(QString::fromUtf8(
                                        reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                                    QString::fromUtf8(
                                        reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                                    QString::fromUtf8(
                                        reinterpret_cast<const char *>(sqlite3_column_text(st, 2))));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out.join(QLatin1Char('\n')).toStdString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        QDir().mkpath(kept);
        ASSERT_NE(store(), nullptr);
        c.make(store());
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const QString path = StoreStacks::userStorePath();
        ASSERT_EQ(searchRowsInFile(path), rowsAsTheyShouldBe());
        const std::string written = rowsWithKeys(path);
        ASSERT_FALSE(written.empty());

        for (int relaunch = 0; relaunch < 2; ++relaunch) {
            restart();
            ObjectStore *s = store();
            ASSERT_NE(s, nullptr);
            int saves = 0;
            const int token = s->observeDidSave([&](const DidSaveInfo &) { ++saves; });
            const bool over = QTest::qWaitFor([&] { return !SearchRowsRepair::running(s); }, 20000);
            s->removeDidSaveObserver(token);
            ASSERT_TRUE(over);
            EXPECT_EQ(saves, 0) << relaunch;
            EXPECT_EQ(rowsWithKeys(path), written) << relaunch;
        }

        // One of those texts written a third time: mended, to each text as
        // often as the record should hold it.
        const QMap<QString, QStringList> rows = searchRowsInFile(path);
        QString repeating;
        for (auto it = rows.cbegin(); repeating.isEmpty() && it != rows.cend(); ++it)
            if (QStringList texts = it.value(); texts.removeDuplicates() > 0)
                repeating = it.key();
        ASSERT_FALSE(repeating.isEmpty());
        restartWithoutStore();
        run(path, QStringLiteral("INSERT INTO EntitySearchIndex (string, objectId) SELECT string, objectId "
                                 "FROM EntitySearchIndex WHERE objectId = '%1' LIMIT 1")
                      .arg(repeating)
                      .toUtf8());
        EXPECT_NE(searchRowsInFile(path), rowsAsTheyShouldBe());
        launch();
        EXPECT_EQ(searchRowsInFile(path), rowsAsTheyShouldBe());
    }
}

} // namespace search_rows_repair_test
