#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "StoreFixture.h"

#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"

#include <QFile>
#include <optional>
#include <ostream>
#include <sqlite3.h>

// The real search index and a counting badge.
class DidSaveHandlingTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
        StoreHooks::badgeUpdate = [this] { ++badges; };
    }
    std::vector<EntitySearchIndex *> rowsOf(Record *r)
    {
        std::vector<EntitySearchIndex *> out;
        for (Record *row : r->store()->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                            r->identifier()))
            out.push_back(static_cast<EntitySearchIndex *>(row));
        return out;
    }
    // The rows of new records go to the file only (as in a large import):
    // the search cache is built, so that it can be handed them as written.
    void rowsInFileOnly(ObjectStore *s, std::optional<ObjectStore::RowsWithoutRecords> &bare)
    {
        if (SearchCache *cache = SearchCache::of(s))
            cache->finish();
        bare.emplace(s, EntitySearchIndex::EntityIndex);
        EXPECT_TRUE(s->takesRowsWithoutRecords(EntitySearchIndex::EntityIndex));
    }
    // The record's rows held as records (none when they are in the file only).
    size_t heldRowsOf(Record *r)
    {
        return r->store()
            ->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, r->identifier(),
                   ObjectStore::Look::HeldOnly)
            .size();
    }
    // Whether the search cache finds the text among the group's records.
    bool cacheHas(ObjectStore *s, int group, const char *folded)
    {
        SearchCache *cache = SearchCache::of(s);
        if (!cache)
            return false;
        cache->finish();
        return cache->texts(group).text.find(folded) != std::string::npos;
    }
    EntityTask *task(const char *title)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QString::fromUtf8(title));
        return t;
    }
    int badges = 0;
};

TEST_F(DidSaveHandlingTest, SavedTasksAreIndexedOnceAndTheBadgeFollows)
{
    auto *t = task("Quarterly report");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_FALSE(store()->hasChanges()); // the closing save wrote the rows
    ASSERT_EQ(rowsOf(t).size(), 1u);
    EXPECT_EQ(rowsOf(t)[0]->string(), QStringLiteral("Quarterly report"));
    EXPECT_EQ(badges, 1);

    t->setStatus(TaskStatus::Done);
    t->setTitle(QStringLiteral("Quarterly report, final"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_EQ(rowsOf(t).size(), 1u);
    EXPECT_EQ(rowsOf(t)[0]->string(), QStringLiteral("Quarterly report, final"));
    EXPECT_EQ(badges, 2);
}

TEST_F(DidSaveHandlingTest, RenumberingAloneTouchesNeitherIndexNorBadgeAndTheNextSaveIsHandled)
{
    auto *a = task("A");
    auto *b = task("B");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const int before = badges;
    const auto rowA = rowsOf(a);

    a->setPosition(2);
    b->setPosition(1);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(badges, before);
    EXPECT_EQ(rowsOf(a), rowA); // the same row, not rebuilt

    // A renumbering that saved nothing leaves nothing behind either.
    a->setPosition(2);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    b->setTitle(QStringLiteral("B2"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(badges, before + 1);
    EXPECT_EQ(rowsOf(b)[0]->string(), QStringLiteral("B2"));
}

TEST_F(DidSaveHandlingTest, ASaveMixingRenumberingAndEditsHandlesTheEdits)
{
    auto *a = task("A");
    auto *b = task("B");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const int before = badges;
    a->setPosition(5);
    b->setTitle(QStringLiteral("B edited"));
    auto *c = task("C new");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(badges, before + 1);
    EXPECT_EQ(rowsOf(b)[0]->string(), QStringLiteral("B edited"));
    EXPECT_EQ(rowsOf(c).size(), 1u);
}

TEST_F(DidSaveHandlingTest, CategoryColourChangeIndexesNothingAndLeavesTheBadge)
{
    auto *cat = store()->create<EntityCategory>();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const size_t rows = store()->all<EntitySearchIndex>().size();
    cat->setColorR(0.5);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(badges, 0);
    EXPECT_EQ(store()->all<EntitySearchIndex>().size(), rows);
}

TEST_F(DidSaveHandlingTest, DeletingAContactRemovesItsRows)
{
    auto *p = store()->create<EntityContacts>();
    p->setFirstName(QStringLiteral("Anna"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    p->setLastName(QStringLiteral("Berg"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_EQ(rowsOf(p).size(), 1u);
    const QString id = p->identifier();
    store()->deleteRecord(p);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    for (auto *row : store()->all<EntitySearchIndex>())
        EXPECT_NE(row->objectId(), id);
    EXPECT_EQ(badges, 0);
}

TEST_F(DidSaveHandlingTest, BothStoresAreKeptUpAfterASwitch)
{
    ASSERT_TRUE(store());
    StoreStacks::switchTo(StoreStacks::Sample);
    auto *t = task("In the sample");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(t->store(), StoreStacks::openSampleStore());
    EXPECT_EQ(rowsOf(t).size(), 1u);
    EXPECT_EQ(badges, 1);
}

namespace
{
// What the store's file holds, read on a connection of its own: the task
// titles and the search rows as (identifier, text), sorted.
struct FileRows {
    QStringList titles;
    QStringList rows;
    bool operator==(const FileRows &) const = default;
};

FileRows fileRowsOf(const QString &path)
{
    FileRows out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    const auto read = [db](const char *sql, QStringList &into) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            return;
        while (sqlite3_step(st) == SQLITE_ROW)
            into << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    };
    read("SELECT title FROM EntityTask ORDER BY title", out.titles);
    read("SELECT objectId || ' ' || string FROM EntitySearchIndex ORDER BY 1", out.rows);
    sqlite3_close(db);
    return out;
}

void PrintTo(const FileRows &f, std::ostream *os)
{
    *os << f.titles.join(QLatin1Char('|')).toStdString() << " / "
        << f.rows.join(QLatin1Char('|')).toStdString();
}
} // namespace

TEST_F(DidSaveHandlingTest, EverySaveWritesItsRecordsAndTheirRowsInOneCommit)
{
    int commits = 0;
    sqlite3_commit_hook(
        ObjectStoreTestAccess::handle(*store()), [](void *n) { return ++*static_cast<int *>(n), 0; }, &commits);
    auto *t = task("Plan");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(commits, 1);
    t->setTitle(QStringLiteral("Plan B"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(commits, 2);
    store()->deleteRecord(t);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(commits, 3);
    sqlite3_commit_hook(ObjectStoreTestAccess::handle(*store()), nullptr, nullptr);
    EXPECT_TRUE(fileRowsOf(store()->path()).rows.isEmpty());
}

TEST_F(DidSaveHandlingTest, AFailedSaveLeavesRecordsAndRowsAsTheyWereAndTheRetryWritesFreshRows)
{
    struct Case {
        const char *name;
        const char *refuse; // what makes the commit fail
        int failures;
    };
    const Case cases[] = {
        {"the task's update refused", "BEFORE UPDATE ON EntityTask", 1},
        {"the rows refused", "BEFORE INSERT ON EntitySearchIndex", 1},
        {"the rows refused twice", "BEFORE INSERT ON EntitySearchIndex", 2},
    };
    // Each case with the rows held as records, then in the file only.
    const size_t count = std::size(cases);
    for (size_t round = 0; round < 2 * count; ++round) {
        const Case &c = cases[round % count];
        const bool inFileOnly = round >= count;
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(inFileOnly ? "rows in the file only" : "rows held as records");
        restart();
        QDir(FileManager::appFolderURL()).removeRecursively();
        ObjectStore *s = store();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->all<EntityTask>().size(), 0u);
        std::optional<ObjectStore::RowsWithoutRecords> bare;
        if (inFileOnly)
            rowsInFileOnly(s, bare);
        auto *edited = task("Alpha");
        auto *gone = task("Beta");
        auto *person = store()->create<EntityContacts>();
        person->setFirstName(QStringLiteral("Ada"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const FileRows saved = fileRowsOf(s->path());
        ASSERT_EQ(saved.rows.size(), 3);

        edited->setTitle(QStringLiteral("Alpha two"));
        edited->setDelegateToUser(person); // the contact's rows name its tasks
        s->deleteRecord(gone);
        auto *fresh = task("Gamma");
        const QByteArray trigger =
            QByteArray("CREATE TRIGGER refuse ") + c.refuse + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
        ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s), trigger.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        for (int i = 0; i < c.failures; ++i) {
            EXPECT_TRUE(DBWorker::saveContext().failed());
            EXPECT_EQ(fileRowsOf(s->path()), saved);
            EXPECT_TRUE(s->hasChanges());
        }
        ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*s), "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_FALSE(s->hasChanges());
        // (A retry looks for the tried records' rows in the file: those
        // written without records so far become records then.)
        EXPECT_TRUE(cacheHas(s, SearchCache::Tasks, "gamma"));

        const FileRows written = fileRowsOf(s->path());
        EXPECT_EQ(written.titles, (QStringList{"Alpha two", "Gamma"}));
        EXPECT_EQ(rowsOf(edited).size(), 2u); // its title and its delegate's name
        EXPECT_EQ(rowsOf(fresh).size(), 1u);
        // The same rows as every record indexed afresh.
        for (Record *r : std::vector<Record *>{edited, fresh, person}) {
            SearchIndex::deleteIndexWithObjects(r);
            SearchIndex::addIndexWithObject(r);
        }
        StoreHooks::addSearchIndex = nullptr;
        StoreHooks::deleteSearchIndex = nullptr;
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(fileRowsOf(s->path()), written);
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    }
}

// A company gaining a contact at every save of a run (a large import's parts):
// while the rows of updated records are held, each save writes the new
// contacts' rows and the company's once at the end; the file then holds the
// rows of the same records saved in one go. A record deleted meanwhile gets
// none.
TEST_F(DidSaveHandlingTest, RowsHeldBackDuringARunOfSavesEndAsThoseOfOneSave)
{
    const auto run = [this](bool inParts, bool inFileOnly) {
        restart();
        QDir(FileManager::appFolderURL()).removeRecursively();
        ObjectStore *s = store();
        std::optional<ObjectStore::RowsWithoutRecords> bare;
        if (inFileOnly)
            rowsInFileOnly(s, bare);
        std::optional<DidSaveHandling::UpdatesHeld> held;
        if (inParts)
            held.emplace(s);
        auto *company = s->create<EntityCompany>();
        company->setTitle(QStringLiteral("Acme"));
        auto *leaving = s->create<EntityContacts>();
        leaving->setFirstName(QStringLiteral("Lea"));
        // The file's rows are told by whose they are: identifiers differ by store.
        QHash<QString, QString> whose{{company->identifier(), QStringLiteral("company")},
                                      {leaving->identifier(), QStringLiteral("deleted")}};
        for (const char *name : {"Ada", "Bob", "Cy"}) {
            auto *person = s->create<EntityContacts>();
            person->setFirstName(QString::fromLatin1(name));
            whose.insert(person->identifier(), QString::fromLatin1(name));
            person->setCompany(company);
            if (inParts) {
                EXPECT_TRUE(DBWorker::saveContext().ok());
                EXPECT_EQ(heldRowsOf(person), inFileOnly ? 0u : 2u);
                // Its name and its company.
                EXPECT_EQ(rowsOf(person).size(), 2u);
                // Held back too.
                leaving->setLastName(QString::fromLatin1(name));
            }
        }
        if (inParts) {
            // Held back: the company's rows name its first contact only.
            EXPECT_EQ(rowsOf(company).size(), 2u);
            s->deleteRecord(leaving);
            EXPECT_TRUE(DBWorker::saveContext().ok());
            held.reset();
            EXPECT_TRUE(s->hasChanges()); // the rows are pending for the next save
        } else {
            s->deleteRecord(leaving);
        }
        EXPECT_TRUE(DBWorker::saveContext().ok());
        if (inFileOnly) {
            EXPECT_TRUE(cacheHas(s, SearchCache::Contacts, "cy"));
            EXPECT_TRUE(cacheHas(s, SearchCache::Companies,
                                 "acme\x1f"
                                 "ada"));
        }
        bare.reset();
        EXPECT_FALSE(s->hasChanges());
        EXPECT_EQ(rowsOf(company).size(), 4u);
        QStringList rows;
        for (const QString &row : fileRowsOf(s->path()).rows) {
            const qsizetype blank = row.indexOf(QLatin1Char(' '));
            rows << whose.value(row.left(blank), QStringLiteral("?")) + row.mid(blank);
        }
        rows.sort();
        return rows;
    };
    const QStringList oneGo = run(false, false);
    const QStringList parted = run(true, false);
    EXPECT_EQ(parted, oneGo);
    EXPECT_EQ(run(true, true), oneGo);
    EXPECT_EQ(run(false, true), oneGo);
    EXPECT_EQ(oneGo, (QStringList{"Ada Acme", "Ada Ada", "Bob Acme", "Bob Bob", "Cy Acme", "Cy Cy",
                                  "company Acme", "company Ada", "company Bob", "company Cy"}));
}

// Held rows of a store no longer open are dropped, not written elsewhere.
TEST_F(DidSaveHandlingTest, RowsHeldForAStoreClosedMeanwhileAreDropped)
{
    std::optional<DidSaveHandling::UpdatesHeld> held;
    held.emplace(store());
    auto *t = task("Before");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    t->setTitle(QStringLiteral("After"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_EQ(rowsOf(t).size(), 1u);
    EXPECT_EQ(rowsOf(t)[0]->string(), QStringLiteral("Before"));
    StoreStacks::closeAll();
    held.reset(); // nothing to write, nothing touched
    ObjectStore *again = store();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->hasChanges());
}
