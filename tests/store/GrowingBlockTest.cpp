/*
 * Grows a block of bytes in uneven steps and checks it against a std::vector, then takes pairs
 * through resize, copy, move and shrink, each step using what the last one left.
 */
#include "platform/objectstore/GrowingBlock.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Non-zero defaults, so memory merely zeroed cannot pass for constructed values.
struct Pair {
    quint32 a = 7;
    quint32 b = 9;
};

// Grown a little at a time past the size malloc maps on its own, the values
// written so far are all still there, in order.
TEST(GrowingBlockTest, GrowingKeepsEveryValue)
{
    GrowingBlock<char> bytes;
    std::vector<char> expected;
    for (int i = 0; expected.size() < 3u * 1024 * 1024; ++i) {
        // Steps run from 1 to 97 bytes and start over.
        const size_t n = size_t(1 + i % 97);
        const size_t at = bytes.size();
        bytes.resizeUninitialized(at + n);
        for (size_t k = 0; k < n; ++k) {
            bytes[at + k] = char('a' + (i + int(k)) % 26);
            expected.push_back(bytes[at + k]);
        }
    }
    // Must stop here on a mismatch, as memcmp reads expected.size() bytes from both.
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), expected.size()), 0);

    GrowingBlock<char> joined;
    joined.append(bytes.data(), bytes.size() / 2);
    // Taking the remainder keeps an odd size whole: 7 splits into 3 and 4.
    joined.append(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
    ASSERT_EQ(joined.size(), bytes.size());
    EXPECT_EQ(std::memcmp(joined.data(), expected.data(), expected.size()), 0);
}

TEST(GrowingBlockTest, NewValuesAreMadeAsDefaultsAndCopiesAreApart)
{
    GrowingBlock<Pair> pairs(2);
    pairs.push_back({1, 2});
    pairs.resize(5);
    ASSERT_EQ(pairs.size(), 5u);
    // Index 2 is left out: push_back put {1, 2} there, after the two defaults.
    for (size_t i : {0u, 1u, 3u, 4u}) {
        EXPECT_EQ(pairs[i].a, 7u);
        EXPECT_EQ(pairs[i].b, 9u);
    }
    EXPECT_EQ(pairs[2].a, 1u);

    GrowingBlock<Pair> copy = pairs;
    copy[2].a = 100;
    EXPECT_EQ(pairs[2].a, 1u);

    GrowingBlock<Pair> moved = std::move(copy);
    EXPECT_EQ(moved[2].a, 100u);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.data(), nullptr);

    moved.resize(3);
    moved.shrink_to_fit();
    EXPECT_EQ(moved.capacity(), 3u);
    // Index 2 is the last value resize(3) keeps.
    EXPECT_EQ(moved[2].a, 100u);
    moved = {};
    EXPECT_TRUE(moved.empty());
}
} // namespace
