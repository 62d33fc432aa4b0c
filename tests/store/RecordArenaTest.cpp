// Records are made many to a block and their texts kept as numbers into a
// list of texts: a record must keep its address, values and links while
// thousands more are made after it, others are deleted and brought back,
// and after a reload; a text column must answer as one QString per slot.
#include "StoreFixture.h"

#include "platform/objectstore/StoreUndoLog.h"
#include "platform/objectstore/TextColumn.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"

#include <optional>
#include <set>
#include <sqlite3.h>

TEST(TextColumnTest, AnswersAsOneTextPerSlotThroughEveryChange)
{
    // nullptr: absent; "": the present empty text.
    const struct {
        quint32 slot;
        const char *value;
    } steps[] = {
        {0, "a"}, {1, ""},      {2, "b"},     {0, nullptr}, // gives its entry back...
        {3, "c"},                                           // ...for the next present text
        {1, "x"}, {1, nullptr}, {1, nullptr}, {2, "b2"},    {0, ""}, {3, nullptr}, {3, "d"}, {4, "e"},
    };
    TextColumn column;
    std::vector<std::optional<QString>> model;
    for (int i = 0; i < 5; ++i) {
        column.appendAbsent();
        model.emplace_back();
    }
    const auto check = [&] {
        const TextColumn::Values values = column.values();
        for (quint32 s = 0; s < model.size(); ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(column.isNull(s), !model[s]);
            EXPECT_EQ(column[s].isNull(), !model[s]);
            EXPECT_EQ(values.isNull(s), !model[s]);
            EXPECT_EQ(values.text(s).isNull(), !model[s]);
            if (model[s]) {
                EXPECT_EQ(column[s], *model[s]);
                EXPECT_EQ(values.text(s), *model[s]);
            }
        }
    };
    // The title order trusts an unchanged version to mean unchanged texts:
    // every change gives a version no column has had.
    std::set<quint64> seen{column.version(), TextColumn().version()};
    EXPECT_EQ(seen.size(), 2u) << "two columns share a version";
    for (const auto &step : steps) {
        SCOPED_TRACE(step.value ? step.value : "(absent)");
        const QString value = step.value ? QString::fromLatin1(step.value) : QString();
        const std::optional<QString> next = step.value ? std::optional<QString>(value) : std::nullopt;
        const bool changes = next != model[step.slot];
        const quint64 before = column.version();
        column.set(step.slot, value);
        model[step.slot] = next;
        check();
        EXPECT_EQ(column.values().version(), column.version());
        if (changes)
            EXPECT_TRUE(seen.insert(column.version()).second) << "a change kept an earlier version";
        else
            EXPECT_TRUE(column.version() == before || seen.insert(column.version()).second);
    }
    const quint64 grown = column.version();
    column.appendAbsent();
    model.emplace_back();
    EXPECT_EQ(column.version(), grown) << "absent slots added at the end change no text";
    column.truncate(model.size() - 1);
    model.pop_back();
    EXPECT_TRUE(seen.insert(column.version()).second);
    // A slot's text taken out leaves it absent; taking an absent one gives nothing.
    const quint64 beforeTake = column.version();
    EXPECT_EQ(column.take(2), QStringLiteral("b2"));
    EXPECT_NE(column.version(), beforeTake);
    model[2].reset();
    const QString none = column.take(2);
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(column.take(0).isNull()) << "the present empty text stays present when taken";
    model[0].reset();
    check();
}

class RecordArenaTest : public StoreFixture
{
};

TEST_F(RecordArenaTest, RecordsKeepAddressValuesAndLinksAcrossBlocksUndoAndReload)
{
    auto *tag = store()->create<EntityTags>();
    tag->setTitle(QStringLiteral("t"));
    std::vector<EntityTask *> first;
    for (int i = 0; i < 5; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("first %1").arg(i));
        if (i % 2)
            t->setDetails(i == 1 ? QStringLiteral("") : QStringLiteral("details"));
        t->addTagsObject(tag);
        first.push_back(t);
    }
    const auto checkFirst = [&](const std::vector<EntityTask *> &tasks, bool deleted) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tasks[size_t(i)]->isDeleted(), deleted);
            EXPECT_EQ(tasks[size_t(i)]->title(), QStringLiteral("first %1").arg(i));
            EXPECT_EQ(tasks[size_t(i)]->isNull(EntityTask::Attr::details), i % 2 == 0);
            EXPECT_EQ(tasks[size_t(i)]->details(),
                      i == 3 ? QStringLiteral("details") : QString()); // "" reads as empty
        }
    };
    // Thousands more after them: new blocks, grown columns.
    for (int i = 0; i < 3000; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("more %1").arg(i));
        if (i % 7 == 0)
            t->addTagsObject(tag);
    }
    checkFirst(first, false);
    for (EntityTask *t : first)
        EXPECT_TRUE(t->tags().contains(tag));
    ASSERT_TRUE(store()->save().ok());

    StoreUndoLog &log = *StoreUndoLog::of(store());
    log.removeAllActions();
    const QString id = first[2]->identifier();
    store()->deleteRecord(first[2]);
    ASSERT_TRUE(log.undo());
    EXPECT_EQ(store()->recordForIdentifier(id), first[2]) << "the same record, at its address";
    EXPECT_TRUE(first[2]->tags().contains(tag));
    ASSERT_TRUE(store()->save().ok());

    std::vector<qint64> keys;
    for (EntityTask *t : first)
        keys.push_back(t->primaryKey());
    const size_t count = store()->records(StoreEntity::Task).size();
    // Reloaded in place (as when the file is replaced): the records of the
    // earlier load stay readable, deleted.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString copy = StoreStacks::userStorePath() + QStringLiteral(".copy");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(StoreStacks::userStorePath(), copy));
    ASSERT_TRUE(store()->replaceStoreFile(copy).ok());
    checkFirst(first, true);
    std::vector<EntityTask *> reloaded;
    for (qint64 pk : keys)
        reloaded.push_back(static_cast<EntityTask *>(store()->recordWithPrimaryKey(StoreEntity::Task, pk)));
    for (EntityTask *t : reloaded)
        ASSERT_NE(t, nullptr);
    checkFirst(reloaded, false);
    EXPECT_EQ(store()->records(StoreEntity::Task).size(), count);
    auto *reloadedTag = reloaded[0]->tags().toVector().at(0);
    EXPECT_EQ(reloadedTag->task().size(), size_t(5 + 3000 / 7 + 1));
    // Inserts after the load go on after the rows read.
    auto *late = store()->create<EntityTask>();
    late->setTitle(QStringLiteral("late"));
    late->addTagsObject(reloadedTag);
    checkFirst(reloaded, false);
    EXPECT_TRUE(reloadedTag->task().contains(late));
}
