#include "ColumnMoves.h"

#include "platform/objectstore/AttributeColumns.h"

#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

namespace
{
Record *fakeRecord(quint32 slot)
{
    return reinterpret_cast<Record *>(quintptr(slot + 1) * 16);
}

qint64 valueOf(quint32 slot, size_t column)
{
    return slot % 7 == 0 ? AttributeColumns::Absent : qint64(slot) * 31 + qint64(column);
}

// Slots for a load of n records, every value absent, as a load makes them.
void growForLoad(AttributeColumns &cols, quint32 n)
{
    cols.reserve(n);
    cols.grow(n);
}

QString textOf(quint32 slot)
{
    return slot % 3 == 0 ? QString() : QString::number(slot);
}
} // namespace

// A kind's columns sized for a load take their room from one block; inserts
// past that room move every array out of it. Through both, and a second
// reserve, each slot keeps its values, texts and record.
TEST(ColumnBlockTest, ColumnsKeepEverySlotWhenTheyGrowOutOfTheirBlock)
{
    for (quint32 loaded : {100u, 60000u}) { // without and with a block
        SCOPED_TRACE(loaded);
        AttributeColumns cols(6, 2, 2);
        growForLoad(cols, loaded);
        const auto fill = [&](quint32 slot) {
            for (size_t c = 0; c < cols.numeric.size(); ++c)
                cols.numeric[c].set(slot, valueOf(slot, c));
            cols.text[1].set(slot, textOf(slot));
            cols.toOne[0][slot] = fakeRecord(slot + 5);
            cols.records[slot] = fakeRecord(slot);
        };
        for (quint32 slot = 0; slot < loaded; ++slot)
            fill(slot);
        const Record *const *before = cols.records.data();
        // Past the room reserved: every array is moved.
        const quint32 total = loaded * 2 + 10;
        for (quint32 slot = loaded; slot < total; ++slot)
            fill(cols.append(fakeRecord(slot)));
        EXPECT_NE(cols.records.data(), before);
        cols.reserve(total * 2);
        for (quint32 slot = 0; slot < total; ++slot) {
            for (size_t c = 0; c < cols.numeric.size(); ++c)
                ASSERT_EQ(cols.numeric[c][slot], valueOf(slot, c)) << slot;
            ASSERT_EQ(cols.text[1][slot], textOf(slot)) << slot;
            ASSERT_TRUE(cols.text[0].isNull(slot));
            ASSERT_EQ(cols.toOne[0][slot], fakeRecord(slot + 5));
            ASSERT_EQ(cols.toOne[1][slot], nullptr);
            ASSERT_EQ(cols.records[slot], fakeRecord(slot));
        }
        EXPECT_EQ(cols.size, total);
    }
}

TEST(ColumnBlockTest, RoomIsAlignedAndNeverGivenTwice)
{
    ColumnBlock block;
    EXPECT_EQ(block.take(8, 8), nullptr) << "no room before prepare";
    block.prepare(100); // too little for a block of its own
    EXPECT_EQ(block.take(8, 8), nullptr);
    block.prepare(size_t(3) << 20);
    auto *a = static_cast<std::byte *>(block.take(3, 1));
    auto *b = static_cast<std::byte *>(block.take(16, 8));
    auto *c = static_cast<std::byte *>(block.take(4, 4));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(reinterpret_cast<quintptr>(b) % 8, 0u);
    EXPECT_GE(b, a + 3);
    EXPECT_GE(c, b + 16);
    EXPECT_TRUE(block.owns(a) && block.owns(c));
    int outside = 0;
    EXPECT_FALSE(block.owns(&outside));
    EXPECT_EQ(block.take(size_t(5) << 20, 8), nullptr) << "more than is left";
}

// A load grows a kind's columns without writing them and lets each part
// fill its own rows on its own thread; the texts a part read apart are then
// moved in. Every slot ends as if grown absent and set one by one: absent
// where nothing was read, the value where one was; the slots before keep
// theirs.
TEST(ColumnBlockTest, ColumnsFilledByPartsReadAsIfGrownAbsent)
{
    constexpr quint32 before = 5, rows = 3000, parts = 3;
    AttributeColumns cols(3, 2, 1);
    cols.reserve(before + rows);
    cols.grow(before);
    cols.text[0].set(0, QStringLiteral("given back"));
    cols.text[0].set(0, QString());
    cols.numeric[0].set(1, 42);
    cols.growUnfilled(rows);
    ASSERT_EQ(cols.size, before + rows);
    std::vector<TextColumn> apart(parts);
    std::vector<std::thread> threads;
    for (quint32 p = 0; p < parts; ++p)
        threads.emplace_back([&, p] {
            const quint32 from = before + rows * p / parts, to = before + rows * (p + 1) / parts;
            cols.fillAbsent(from, to - from);
            apart[p].appendAbsent(to - from);
            for (quint32 slot = from; slot < to; ++slot) {
                if (slot % 4 == 0)
                    cols.numeric[1].set(slot, valueOf(slot, 1));
                if (slot % 5 == 0)
                    cols.records[slot] = fakeRecord(slot);
                if (!textOf(slot).isNull())
                    apart[p].set(slot - from, textOf(slot));
            }
        });
    for (std::thread &t : threads)
        t.join();
    const quint64 version = cols.text[1].version();
    for (quint32 p = 0; p < parts; ++p)
        cols.text[1].adopt(std::move(apart[p]), before + rows * p / parts);
    EXPECT_NE(cols.text[1].version(), version) << "a reader keeping per-slot texts sees the change";
    EXPECT_EQ(apart[0].size(), 0u);
    EXPECT_EQ(cols.numeric[0][1], 42);
    for (quint32 slot = before; slot < before + rows; ++slot) {
        ASSERT_EQ(cols.numeric[0][slot], AttributeColumns::Absent) << slot;
        ASSERT_EQ(cols.numeric[1][slot], slot % 4 == 0 ? valueOf(slot, 1) : AttributeColumns::Absent) << slot;
        ASSERT_EQ(cols.numeric[2][slot], AttributeColumns::Absent) << slot;
        ASSERT_TRUE(cols.text[0].isNull(slot)) << slot;
        ASSERT_EQ(cols.text[1][slot], textOf(slot)) << slot;
        ASSERT_EQ(cols.text[1].isNull(slot), textOf(slot).isNull()) << slot;
        ASSERT_EQ(cols.toOne[0][slot], nullptr) << slot;
        ASSERT_EQ(cols.records[slot], slot % 5 == 0 ? fakeRecord(slot) : nullptr) << slot;
    }
    cols.text[0].set(before, QStringLiteral("again"));
    EXPECT_EQ(cols.text[0][before], QStringLiteral("again"));
    EXPECT_TRUE(cols.text[0].isNull(0));
}

// Columns without any value give their pages back after a load: they read
// as absent, grow, and take a value again with every other slot absent.
TEST(ColumnBlockTest, ColumnsWithoutValuesAreReleasedAndTakeValuesAgain)
{
    for (quint32 loaded : {100u, 60000u}) { // without and with a block
        SCOPED_TRACE(loaded);
        AttributeColumns cols(2, 2, 0);
        growForLoad(cols, loaded);
        cols.numeric[1].set(loaded / 2, 7);
        cols.text[1].set(3, QStringLiteral("x"));
        for (NumberColumn &c : cols.numeric)
            c.release();
        for (TextColumn &t : cols.text)
            t.release();
        EXPECT_TRUE(cols.numeric[0].isReleased());
        EXPECT_FALSE(cols.numeric[1].isReleased()) << "it has a value";
        EXPECT_EQ(cols.numeric[1][loaded / 2], 7);
        EXPECT_EQ(cols.text[1][3], QStringLiteral("x"));

        cols.numeric[0].set(5, AttributeColumns::Absent); // nothing to keep
        EXPECT_TRUE(cols.numeric[0].isReleased());
        const quint32 added = cols.append(nullptr);
        const NumberColumn::Values shared = cols.numeric[0].values();
        for (quint32 slot = 0; slot < cols.size; ++slot) {
            ASSERT_EQ(shared[slot], AttributeColumns::Absent) << slot;
            ASSERT_TRUE(cols.text[0].isNull(slot)) << slot;
        }
        cols.numeric[0].set(added, std::numeric_limits<qint64>::max());
        cols.numeric[0].set(0, 0);
        cols.text[0].set(added, QStringLiteral("y"));
        EXPECT_FALSE(cols.numeric[0].isReleased());
        EXPECT_EQ(shared[added], AttributeColumns::Absent) << "an array given out stays as it was";
        const NumberColumn::Values values = cols.numeric[0].values();
        for (quint32 slot = 0; slot < cols.size; ++slot) {
            const qint64 expected = slot == added ? std::numeric_limits<qint64>::max()
                                    : slot == 0   ? 0
                                                  : AttributeColumns::Absent;
            ASSERT_EQ(values[slot], expected) << slot;
            ASSERT_EQ(cols.numeric[0][slot], expected) << slot;
            ASSERT_EQ(cols.text[0].isNull(slot), slot != added) << slot;
        }
    }
}

// Inserts past the room a load reserved move the kind's arrays to a larger
// room one an insert, ahead of need, never all at one insert (a long stall
// at a large kind). Values read through the pointers taken after each
// insert stay those written; a released column is never copied and reads
// absent throughout.
TEST(ColumnBlockTest, InsertsPastTheRoomMoveOneArrayAtATime)
{
    struct Case {
        quint32 loaded;
        quint32 room;
        quint32 total;
    };
    for (const Case c : {Case{30000, 33750, 80000}, Case{100, 112, 3000}, Case{0, 0, 5000}}) {
        SCOPED_TRACE(testing::Message() << c.loaded << " of " << c.room);
        AttributeColumns cols(6, 3, 2);
        cols.reserve(c.room);
        cols.grow(c.loaded);
        const auto fill = [&](quint32 slot) {
            for (size_t n = 0; n < 5; ++n) // the last one never has a value
                cols.numeric[n].set(slot, valueOf(slot, n));
            cols.text[1].set(slot, textOf(slot));
            cols.toOne[0][slot] = fakeRecord(slot + 5);
            cols.records[slot] = fakeRecord(slot);
        };
        for (quint32 slot = 0; slot < c.loaded; ++slot)
            fill(slot);
        EXPECT_EQ(cols.numeric[5].release(), true);
        const auto check = [&](quint32 slot) {
            ASSERT_EQ(cols.numeric[2].values()[slot], valueOf(slot, 2)) << slot;
            ASSERT_EQ(cols.numeric[5].values()[slot], AttributeColumns::Absent) << slot;
            ASSERT_EQ(cols.text[1].values().text(slot), textOf(slot)) << slot;
            ASSERT_TRUE(cols.text[2].values().isNull(slot)) << slot;
            ASSERT_EQ(cols.toOne[0].data()[slot], fakeRecord(slot + 5)) << slot;
            ASSERT_EQ(cols.toOne[1].data()[slot], nullptr) << slot;
            ASSERT_EQ(cols.records.data()[slot], fakeRecord(slot)) << slot;
        };
        const bool small = c.room < 1024;
        size_t moves = 0;
        std::vector<size_t> before = columnCapacities(cols);
        for (quint32 slot = c.loaded; slot < c.total; ++slot) {
            ASSERT_EQ(cols.append(fakeRecord(slot)), slot);
            fill(slot);
            const std::vector<size_t> after = columnCapacities(cols);
            const size_t moved = movedArrays(before, after);
            moves += moved;
            if (!small || cols.size > 1024) {
                ASSERT_LE(moved, 1u) << "insert " << slot << " moved " << moved << " arrays";
            }
            before = after;
            for (const quint32 old : {0u, slot / 2, slot})
                check(old);
        }
        if (c.room >= 1024) {
            EXPECT_GE(moves, before.size()) << "the arrays did move";
        }
        for (quint32 slot = 0; slot < c.total; ++slot) {
            check(slot);
            for (size_t n = 0; n < 5; ++n)
                ASSERT_EQ(cols.numeric[n][slot], valueOf(slot, n)) << slot;
        }
        EXPECT_TRUE(cols.numeric[5].isReleased());
        cols.numeric[5].set(c.total - 1, 9); // takes values again: absent elsewhere
        EXPECT_EQ(cols.numeric[5][c.total - 1], 9);
        EXPECT_EQ(cols.numeric[5][c.total / 2], AttributeColumns::Absent);
    }
}
