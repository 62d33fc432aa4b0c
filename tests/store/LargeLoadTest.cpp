#include "StoreFixture.h"
#include "store/EntityCategory.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"
#include "support/TaskValueArg.h"

#include <optional>

namespace
{
// What task number i of the store below holds.
struct Expected {
    std::optional<QString> title, details;
    TaskPriorityArg priority;
    std::optional<int> position;
    int category, project; // -1: none
    bool tagged;
};

Expected expected(int i)
{
    Expected x;
    x.title = i % 97 == 0   ? std::nullopt
              : i % 89 == 0 ? std::optional<QString>(QString(QLatin1String("")))
                            : std::optional<QString>(QStringLiteral("Task %1 ü").arg(i % 5000));
    // Packed texts of each form: ASCII, Latin-1, UTF-16 with a surrogate pair.
    x.details = i % 3 != 0   ? std::nullopt
                : i % 9 == 0 ? std::optional<QString>(QStringLiteral("Details of %1 \u65e5\U0001F600").arg(i))
                : i % 6 == 0 ? std::optional<QString>(QStringLiteral("Details of %1 caf\u00e9").arg(i))
                             : std::optional<QString>(QStringLiteral("Details of %1\nsecond line").arg(i));
    x.priority = i % 4;
    x.position = i % 11 == 0 ? std::optional<int>(i) : std::nullopt;
    x.category = i % 2 == 0 ? i % 3 : -1;
    x.project = i % 5 == 0 ? i % 4 : -1;
    x.tagged = i % 7 == 0;
    return x;
}
// A store of this many tasks (and some other records between them).
class LargeLoad : public StoreFixture, public ::testing::WithParamInterface<int>
{
};
} // namespace

// A kind as large as a real store's tasks is read in parts at once (two,
// and the most parts). What is read back is what was written: every value,
// every link, the to-many sets in key order as a single reading gives them,
// look-ups by key and title; and the store goes on working after such a load.
TEST_P(LargeLoad, ALargeKindReadInPartsIsReadBackWhole)
{
    const int kTasks = GetParam();
    ObjectStore *s = store();
    std::vector<EntityCategory *> categories;
    std::vector<EntityProject *> projects;
    for (int c = 0; c < 3; ++c) {
        categories.push_back(s->create<EntityCategory>());
        categories.back()->setTitle(QStringLiteral("Category %1").arg(c));
    }
    for (int p = 0; p < 4; ++p) {
        projects.push_back(s->create<EntityProject>());
        projects.back()->setTitle(QStringLiteral("Project %1").arg(p));
    }
    auto *tag = s->create<EntityTags>();
    tag->setTitle(QStringLiteral("tag"));
    std::vector<qint64> keys; // of task i
    for (int i = 0; i < kTasks; ++i) {
        // Other kinds and deleted tasks between them: the keys have gaps.
        if (i % 1000 == 0)
            s->create<EntityNote>()->setTitle(QStringLiteral("Note %1").arg(i));
        if (i % 13 == 0)
            s->deleteRecord(s->create<EntityTask>());
        const Expected x = expected(i);
        auto *t = s->create<EntityTask>();
        if (x.title)
            t->setTitle(*x.title);
        if (x.details)
            t->setDetails(*x.details);
        t->setPriority(x.priority);
        if (x.position)
            t->setPosition(*x.position);
        if (x.category >= 0)
            t->setCategory(categories[size_t(x.category)]);
        if (x.project >= 0)
            t->setProject(projects[size_t(x.project)]);
        if (x.tagged)
            t->addTagsObject(tag);
        keys.push_back(t->primaryKey());
    }
    ASSERT_TRUE(s->save().ok());
    restart();
    s = store();
    ASSERT_NE(s, nullptr);

    const auto &tasks = s->records(EntityTask::EntityIndex);
    ASSERT_EQ(tasks.size(), size_t(kTasks));
    std::vector<std::vector<qint64>> byCategory(3), byProject(4);
    std::vector<qint64> tagged;
    for (int i = 0; i < kTasks; ++i) {
        auto *t = static_cast<EntityTask *>(tasks[size_t(i)]);
        ASSERT_EQ(t->primaryKey(), keys[size_t(i)]) << i;
        ASSERT_EQ(s->recordWithPrimaryKey(EntityTask::EntityIndex, keys[size_t(i)]), t) << i;
        const Expected x = expected(i);
        ASSERT_EQ(t->isNull(EntityTask::Attr::title), !x.title) << i;
        if (x.title)
            ASSERT_EQ(t->title(), *x.title) << i;
        ASSERT_EQ(t->isNull(EntityTask::Attr::details), !x.details) << i;
        if (x.details)
            ASSERT_EQ(t->details(), *x.details) << i;
        ASSERT_EQ(t->priority(), x.priority) << i;
        ASSERT_EQ(t->isNull(EntityTask::Attr::position), !x.position) << i;
        if (x.position)
            ASSERT_EQ(t->position(), *x.position) << i;
        ASSERT_EQ(t->category() ? t->category()->title() : QString(),
                  x.category >= 0 ? QStringLiteral("Category %1").arg(x.category) : QString())
            << i;
        ASSERT_EQ(t->project() ? t->project()->title() : QString(),
                  x.project >= 0 ? QStringLiteral("Project %1").arg(x.project) : QString())
            << i;
        ASSERT_EQ(t->tags().size(), x.tagged ? 1 : 0) << i;
        if (x.category >= 0)
            byCategory[size_t(x.category)].push_back(t->primaryKey());
        if (x.project >= 0)
            byProject[size_t(x.project)].push_back(t->primaryKey());
        if (x.tagged)
            tagged.push_back(t->primaryKey());
    }
    const auto keysOf = [](const auto &set) {
        std::vector<qint64> out;
        for (Record *r : set)
            out.push_back(r->primaryKey());
        return out;
    };
    for (Record *r : s->records(EntityCategory::EntityIndex)) {
        auto *c = static_cast<EntityCategory *>(r);
        const int n = c->title().back().digitValue();
        EXPECT_EQ(keysOf(c->task()), byCategory[size_t(n)]) << "category " << n;
    }
    for (Record *r : s->records(EntityProject::EntityIndex)) {
        auto *p = static_cast<EntityProject *>(r);
        const int n = p->title().back().digitValue();
        EXPECT_EQ(keysOf(p->task()), byProject[size_t(n)]) << "project " << n;
    }
    auto *readTag = static_cast<EntityTags *>(s->records(EntityTags::EntityIndex).front());
    std::vector<qint64> tagKeys = keysOf(readTag->task());
    std::sort(tagKeys.begin(), tagKeys.end());
    EXPECT_EQ(tagKeys, tagged);
    // Titles of every part are found.
    for (int i : {1, kTasks / 4 + 1, kTasks / 2 + 1, 3 * kTasks / 4 + 1, kTasks - 1}) {
        const auto found = s->find(EntityTask::EntityIndex, EntityTask::Attr::title, *expected(i).title);
        EXPECT_NE(std::find(found.begin(), found.end(),
                            s->recordWithPrimaryKey(EntityTask::EntityIndex, keys[size_t(i)])),
                  found.end())
            << i;
    }

    // The store goes on: a new task after the load, a change in the last
    // part, a delete in the first, through a restart.
    auto *added = s->create<EntityTask>();
    added->setTitle(QStringLiteral("after the load"));
    static_cast<EntityTask *>(tasks[size_t(kTasks - 2)])->setTitle(QStringLiteral("changed"));
    const qint64 gone = keys[3];
    s->deleteRecord(tasks[3]);
    const qint64 addedKey = added->primaryKey();
    EXPECT_GT(addedKey, keys.back());
    ASSERT_TRUE(s->save().ok());
    restart();
    s = store();
    EXPECT_EQ(s->records(EntityTask::EntityIndex).size(), size_t(kTasks));
    EXPECT_EQ(static_cast<EntityTask *>(s->recordWithPrimaryKey(EntityTask::EntityIndex, addedKey))->title(),
              QStringLiteral("after the load"));
    EXPECT_EQ(
        static_cast<EntityTask *>(s->recordWithPrimaryKey(EntityTask::EntityIndex, keys[size_t(kTasks - 2)]))
            ->title(),
        QStringLiteral("changed"));
    EXPECT_EQ(s->recordWithPrimaryKey(EntityTask::EntityIndex, gone), nullptr);
}

// Odd sizes: two parts, and the most parts with rows left over.
INSTANTIATE_TEST_SUITE_P(Sizes, LargeLoad, ::testing::Values(20011, 40011));
