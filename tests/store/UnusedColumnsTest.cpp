// After a load, the attributes no record has a value of give their memory
// back (NumberColumn::release, TextColumn::release). They must read as
// absent everywhere, and take values again as any other attribute: set on
// an old or a new record, undone and redone, saved and read back.
#include "ColumnMoves.h"
#include "StoreFixture.h"

#include "platform/objectstore/AttributeColumns.h"
#include "platform/objectstore/ColumnScan.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/EntityTask.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sys/resource.h>

namespace
{
using A = EntityTask::Attr;

// Attributes of every number kind that the tasks below never set.
const int kUnset[] = {A::rowIndex, A::endRepeat, A::colorCalendarR, A::allowsContentModifications};

class UnusedColumnsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        for (int i = 0; i < 3000; ++i) {
            auto *t = store()->create<EntityTask>();
            t->setTitle(QStringLiteral("t%1").arg(i));
            t->setInteger(A::priority, i % 3);
        }
        ASSERT_TRUE(store()->save().ok());
        restart();
        StoreUndoLog::of(store())->removeAllActions();
    }
    std::vector<Record *> tasks() { return store()->records(EntityTask::EntityIndex); }
    // Every task but those with the keys `except` has no value of attr.
    void expectAbsent(int attr, std::initializer_list<qint64> except = {})
    {
        const ColumnScan scan(*store(), EntityTask::EntityIndex);
        const NumberColumn::Values values = scan.numbers(attr);
        for (quint32 slot = 0; slot < scan.size(); ++slot) {
            if (!scan.record(slot) || // deleted
                std::find(except.begin(), except.end(), scan.record(slot)->primaryKey()) != except.end())
                continue;
            ASSERT_EQ(values[slot], AttributeColumns::Absent) << attr << " " << slot;
            ASSERT_TRUE(scan.record(slot)->isNull(attr)) << attr << " " << slot;
        }
    }
};
} // namespace

TEST_F(UnusedColumnsTest, AttributesWithoutValuesReadAbsentAfterTheLoad)
{
    for (const int attr : kUnset)
        expectAbsent(attr);
    const Record *first = tasks().front();
    EXPECT_EQ(first->integer(A::rowIndex), 0);
    EXPECT_FALSE(first->date(A::endRepeat).isValid());
    EXPECT_EQ(first->decimal(A::colorCalendarR), 0.0);
    EXPECT_FALSE(first->optionalBoolean(A::allowsContentModifications));
    EXPECT_TRUE(first->text(A::repeatInfoUser).isNull());
    // Their arrays are given back, but for those every new task sets.
    const AttributeColumns &cols = store()->columns(EntityTask::EntityIndex);
    const auto column = [&](int attr) -> const NumberColumn & {
        return cols.numeric[size_t(
            store()->schema().entity(EntityTask::EntityIndex).attributes[size_t(attr)].column)];
    };
    EXPECT_TRUE(column(A::rowIndex).isReleased());
    EXPECT_EQ(column(A::wasCreatedOffCalendar)[0], AttributeColumns::Absent);
    EXPECT_FALSE(column(A::wasCreatedOffCalendar).isReleased());
    EXPECT_FALSE(column(A::priority).isReleased());
    // Attributes with values are read as stored.
    const ColumnScan scan(*store(), EntityTask::EntityIndex);
    EXPECT_EQ(scan.numbers(A::priority)[2], scan.record(2)->integer(A::priority));
}

// Values of every kind, the widest whole numbers and false (0) among them,
// set in one record, in a record inserted after the load, and taken out
// again: each reads back at once, through a new scan, after undo and redo,
// and after a save and a restart; the other records stay absent.
TEST_F(UnusedColumnsTest, AValueSetLaterReadsBackAndSurvivesUndoAndReload)
{
    struct Case {
        int attr;
        std::function<void(Record *)> set;
        std::function<bool(const Record *)> holds;
    };
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1765000000123);
    const std::vector<Case> cases = {
        {A::rowIndex, [](Record *r) { r->setInteger(A::rowIndex, std::numeric_limits<qint64>::max()); },
         [](const Record *r) { return r->integer(A::rowIndex) == std::numeric_limits<qint64>::max(); }},
        {A::endRepeat, [&](Record *r) { r->setDate(A::endRepeat, when); },
         [&](const Record *r) { return r->date(A::endRepeat) == when; }},
        {A::colorCalendarR, [](Record *r) { r->setDecimal(A::colorCalendarR, 0.25); },
         [](const Record *r) { return r->decimal(A::colorCalendarR) == 0.25; }},
        {A::allowsContentModifications,
         [](Record *r) { r->setBoolean(A::allowsContentModifications, false); },
         [](const Record *r) { return r->optionalBoolean(A::allowsContentModifications) == false; }},
        // Values the narrow forms hold: the columns stay narrow.
        {A::rowIndex, [](Record *r) { r->setInteger(A::rowIndex, -3); },
         [](const Record *r) { return r->integer(A::rowIndex) == -3; }},
        {A::endRepeat, [&](Record *r) { r->setDate(A::endRepeat, when.addMSecs(-123)); },
         [&](const Record *r) { return r->date(A::endRepeat) == when.addMSecs(-123); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attr);
        Record *old = tasks()[1500];
        const qint64 oldPk = old->primaryKey();
        // Setting absent on an attribute without values changes nothing.
        old->setNull(c.attr);
        expectAbsent(c.attr);

        c.set(old);
        EXPECT_TRUE(c.holds(old));
        expectAbsent(c.attr, {oldPk});
        EXPECT_NE(ColumnScan(*store(), EntityTask::EntityIndex).numbers(c.attr)[old->slot()],
                  AttributeColumns::Absent)
            << "a new scan reads the value";
        auto *fresh = store()->create<EntityTask>();
        fresh->setTitle(QStringLiteral("fresh"));
        EXPECT_TRUE(fresh->isNull(c.attr));
        c.set(fresh);
        const qint64 freshPk = fresh->primaryKey();
        ASSERT_TRUE(store()->save().ok());

        StoreUndoLog &log = *StoreUndoLog::of(store());
        ASSERT_TRUE(log.undo()); // the value and the fresh task: one turn's changes
        EXPECT_TRUE(old->isNull(c.attr));
        expectAbsent(c.attr);
        ASSERT_TRUE(log.redo());
        EXPECT_TRUE(c.holds(old));
        ASSERT_TRUE(store()->save().ok());

        restart();
        const Record *back = store()->recordWithPrimaryKey(EntityTask::EntityIndex, oldPk);
        ASSERT_TRUE(back);
        EXPECT_TRUE(c.holds(back));
        EXPECT_TRUE(c.holds(store()->recordWithPrimaryKey(EntityTask::EntityIndex, freshPk)));
        expectAbsent(c.attr, {oldPk, freshPk});
        // Back to no value anywhere: the next load releases the column again.
        for (const qint64 pk : {oldPk, freshPk})
            store()->recordWithPrimaryKey(EntityTask::EntityIndex, pk)->setNull(c.attr);
        ASSERT_TRUE(store()->save().ok());
        restart();
        expectAbsent(c.attr);
        StoreUndoLog::of(store())->removeAllActions();
    }
}

TEST_F(UnusedColumnsTest, ATextWithoutValuesTakesOneLater)
{
    Record *r = tasks()[10];
    r->setText(A::repeatInfoUser, QStringLiteral("every day"));
    EXPECT_EQ(r->text(A::repeatInfoUser), QStringLiteral("every day"));
    EXPECT_TRUE(tasks()[11]->text(A::repeatInfoUser).isNull());
    const ColumnScan scan(*store(), EntityTask::EntityIndex);
    const TextColumn::Values texts = scan.texts(A::repeatInfoUser);
    for (quint32 slot = 0; slot < scan.size(); ++slot)
        ASSERT_EQ(texts.isNull(slot), scan.record(slot) != r) << slot;
    ASSERT_TRUE(store()->save().ok());
    const qint64 pk = r->primaryKey();
    restart();
    EXPECT_EQ(store()->recordWithPrimaryKey(EntityTask::EntityIndex, pk)->text(A::repeatInfoUser),
              QStringLiteral("every day"));
}

// Tasks inserted past the room the load made for the kind: through a scan
// taken after each insert the new and the old tasks read as set (the
// attributes without values as absent), and no insert moves more than one
// of the kind's arrays (all at once would stall that insert).
TEST_F(UnusedColumnsTest, InsertsPastTheLoadsRoomKeepEveryValueAndMoveOneArrayAtATime)
{
    const AttributeColumns &cols = store()->columns(EntityTask::EntityIndex);
    const size_t room = cols.records.capacity();
    ASSERT_GE(room, 3000u);
    std::vector<size_t> before = columnCapacities(cols);
    size_t moves = 0;
    while (cols.size < room * 2) {
        auto *t = store()->create<EntityTask>();
        const int i = int(cols.size) - 1;
        t->setTitle(QStringLiteral("n%1").arg(i));
        t->setInteger(A::priority, i % 5);
        const std::vector<size_t> after = columnCapacities(cols);
        const size_t moved = movedArrays(before, after);
        ASSERT_LE(moved, 1u) << "insert " << i;
        moves += moved;
        before = after;
        const ColumnScan scan(*store(), EntityTask::EntityIndex);
        for (const quint32 slot : {0u, scan.size() / 2, scan.size() - 1}) {
            const Record *r = scan.record(slot);
            ASSERT_TRUE(r);
            ASSERT_EQ(scan.numbers(A::priority)[slot], r->integer(A::priority)) << slot;
            ASSERT_EQ(scan.texts(A::title)[slot], r->text(A::title)) << slot;
            ASSERT_EQ(scan.numbers(A::rowIndex)[slot], AttributeColumns::Absent) << slot;
        }
        ASSERT_EQ(scan.texts(A::title)[scan.size() - 1], QStringLiteral("n%1").arg(i));
        ASSERT_EQ(scan.numbers(A::priority)[scan.size() - 1], i % 5);
    }
    EXPECT_GT(moves, 10u) << "the arrays did move";
    const std::vector<Record *> all = tasks();
    ASSERT_EQ(all.size(), cols.size);
    for (quint32 slot = 0; slot < cols.size; ++slot)
        ASSERT_EQ(all[slot]->integer(A::priority), slot < 3000 ? int(slot % 3) : int(slot % 5)) << slot;
    expectAbsent(A::rowIndex);
}

namespace
{
using Form = NumberColumn::Form;

// Pages this thread mapped so far (minor faults): a count, not a time.
long mappedPages()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A value of each form that fits it, and one that does not (the column
// widens).
struct FormCase {
    Form form;
    qint64 fitting;
    qint64 wider;
};
const FormCase kForms[] = {
    {Form::Byte, 0, 1000},
    {Form::Short, -7, std::numeric_limits<qint64>::max()},
    {Form::Seconds, NumberColumn::kSecondsBase - 86'400'000, 1765000000123},
    {Form::Wide, 0, std::numeric_limits<qint64>::min() + 1},
};

void expectOnly(const NumberColumn &c, size_t slot, qint64 value)
{
    const NumberColumn::Values v = c.values();
    for (size_t i = 0; i < c.size(); ++i) {
        ASSERT_EQ(c[i], i == slot ? value : AttributeColumns::Absent) << i;
        ASSERT_EQ(v[i], i == slot ? value : AttributeColumns::Absent) << i;
    }
}
} // namespace

// The first value set in a released column of a large kind writes its own
// slot only: the column's other pages, given back, are not mapped again
// (writing every slot anew held a calendar pass's step for milliseconds per
// column). Every other slot still reads as absent, in every form, the
// value fitting the form or widening it.
TEST(ReleasedColumnTest, TheFirstValueMapsOnlyItsOwnPage)
{
    constexpr size_t n = 200'000; // a byte column spans about fifty pages, a wide one four hundred
    for (const FormCase &f : kForms) {
        for (const qint64 value : {f.fitting, f.wider}) {
            SCOPED_TRACE(testing::Message() << int(f.form) << " " << value);
            NumberColumn c(nullptr, f.form);
            c.appendAbsent(n);
            ASSERT_TRUE(c.release());
            const long before = mappedPages();
            c.set(n / 2, value);
            EXPECT_LE(mappedPages() - before, 8);
            EXPECT_FALSE(c.isReleased());
            expectOnly(c, n / 2, value);
            // A value written back to absent, and another elsewhere.
            c.set(n / 2, AttributeColumns::Absent);
            c.set(7, value);
            expectOnly(c, 7, value);
        }
    }
}

// A released column keeps reading as absent wherever its slots come from:
// room reserved past its array, the array grown insert by insert, cut and
// grown again, or widened. The heap is left dirty first, so new room taken
// from it holds stale bytes unless the column clears it.
TEST(ReleasedColumnTest, NewSlotsReadAsAbsent)
{
    const auto dirtyHeap = [] {
        std::vector<std::unique_ptr<unsigned char[]>> blocks;
        for (size_t bytes = 1024; bytes <= 256 * 1024; bytes *= 2) {
            blocks.emplace_back(new unsigned char[bytes]);
            std::memset(blocks.back().get(), 0xa5, bytes);
        }
    };
    struct Grow {
        const char *name;
        std::function<void(NumberColumn &)> grow;
    };
    const std::vector<Grow> grows = {
        {"reserve",
         [](NumberColumn &c) {
             c.reserve(c.capacity() * 3);
             c.resize(c.capacity());
         }},
        {"inserts",
         [](NumberColumn &c) {
             for (int i = 0; i < 20'000; ++i)
                 c.push_back(AttributeColumns::Absent);
         }},
        {"cut and grown",
         [](NumberColumn &c) {
             const size_t had = c.size();
             c.truncate(had / 3);
             c.resize(had + 100);
         }},
        {"widened", [](NumberColumn &c) { c.widen(); }},
    };
    for (const FormCase &f : kForms) {
        for (const Grow &g : grows) {
            SCOPED_TRACE(testing::Message() << int(f.form) << " " << g.name);
            NumberColumn c(nullptr, f.form);
            c.appendAbsent(3000);
            ASSERT_TRUE(c.release());
            dirtyHeap();
            g.grow(c);
            ASSERT_GE(c.size(), 3000u);
            expectOnly(c, c.size(), 0); // no slot set yet
            c.set(c.size() - 1, f.fitting);
            expectOnly(c, c.size() - 1, f.fitting);
            c.push_back(f.wider);
            const NumberColumn::Values v = c.values();
            for (size_t i = 0; i + 2 < c.size(); ++i)
                ASSERT_EQ(v[i], AttributeColumns::Absent) << i;
            EXPECT_EQ(v[c.size() - 1], f.wider);
        }
    }
}
