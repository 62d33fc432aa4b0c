// Memory running out while a store loads, on the load's worker threads or
// on the store's own: the open fails in order with the reason, the file is
// left as it was, and a later open with memory to spare has every record.
#include "StoreFixture.h"
#include "support/FailingAllocations.h"

#include "store/EntityNote.h"
#include "store/EntityTask.h"

namespace store_out_of_memory_test
{

class StoreOutOfMemoryTest : public StoreFixture
{
protected:
    void TearDown() override
    {
        FailingAllocations::disarm();
        StoreFixture::TearDown();
    }
};

TEST_F(StoreOutOfMemoryTest, ALoadOutOfMemoryFailsInOrderAndLeavesTheFile)
{
    ASSERT_TRUE(QDir().mkpath(FileManager::appFolderURL()));
    const QString path = FileManager::appFolderURL() + QStringLiteral("/Model0.sqlite");
    // Enough tasks that they are read in parts on threads of their own.
    constexpr int kTasks = 30000;
    {
        ObjectStore s(StoreSchema::schema());
        ASSERT_TRUE(s.open(path).ok());
        for (int i = 0; i < kTasks; ++i)
            s.create<EntityTask>()->setTitle(QStringLiteral("task %1").arg(i));
        for (int i = 0; i < 50; ++i)
            s.create<EntityNote>()->setTitle(QStringLiteral("note %1").arg(i));
        ASSERT_TRUE(s.save().ok());
    }
    const QByteArray before = fileBytes(path);
    const struct {
        FailingAllocations::On on;
        size_t skip;
    } cases[] = {
        {FailingAllocations::On::OtherThreads, 0},  {FailingAllocations::On::OtherThreads, 3},
        {FailingAllocations::On::OtherThreads, 20}, {FailingAllocations::On::OtherThreads, 200},
        {FailingAllocations::On::ThisThread, 0},    {FailingAllocations::On::ThisThread, 10},
        {FailingAllocations::On::ThisThread, 100},  {FailingAllocations::On::ThisThread, 1000},
    };
    int failures = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.on == FailingAllocations::On::ThisThread ? "this thread" : "workers") << ", after "
                     << c.skip);
        ObjectStore s(StoreSchema::schema());
        FailingAllocations::arm(c.skip, c.on);
        const StoreError err = s.open(path);
        FailingAllocations::disarm();
        // Which thread reads which kind (the store's, the side connection's
        // or a part's) depends on how the threads are scheduled: the failure
        // may come on a thread whose work is done again whole, or not at
        // all. Either the open fails in order or the load is whole.
        if (FailingAllocations::failed() && err.failed()) {
            ++failures;
            EXPECT_EQ(err.code, StoreError::CannotOpen);
            EXPECT_TRUE(err.message.contains(QStringLiteral("could not be read: there is not enough memory")))
                << err.message.toStdString();
            EXPECT_TRUE(err.message.contains(QStringLiteral("Cannot allocate memory")))
                << err.message.toStdString();
            EXPECT_FALSE(s.isOpen());
        } else {
            // The failure came where it costs nothing (or not at all): a whole load.
            ASSERT_TRUE(err.ok()) << err.message.toStdString();
            EXPECT_EQ(s.all<EntityTask>().size(), size_t(kTasks));
            s.close();
        }
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".lock")));
    }
    EXPECT_GE(failures, 1) << "no case ran out of memory during the load";
    ObjectStore s(StoreSchema::schema());
    ASSERT_TRUE(s.open(path).ok());
    EXPECT_EQ(s.all<EntityTask>().size(), size_t(kTasks));
    EXPECT_EQ(s.all<EntityNote>().size(), 50u);
}

} // namespace store_out_of_memory_test
