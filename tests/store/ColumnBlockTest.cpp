#include "platform/objectstore/AttributeColumns.h"

#include <gtest/gtest.h>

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
        cols.reserve(loaded);
        cols.grow(loaded);
        const auto fill = [&](quint32 slot) {
            for (size_t c = 0; c < cols.numeric.size(); ++c)
                cols.numeric[c][slot] = valueOf(slot, c);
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
