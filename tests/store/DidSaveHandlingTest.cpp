#include "StoreFixture.h"

#include "notes_search/SearchIndex.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"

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
