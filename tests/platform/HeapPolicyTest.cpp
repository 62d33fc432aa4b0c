#include "platform/HeapPolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>

namespace
{
constexpr size_t MiB = 1024 * 1024;
// Above the app's bar, below the one of a roomy spell.
constexpr size_t Large = 24 * MiB;

// Whether a block of this size is mapped on its own rather than taken from a
// heap (glibc counts mapped blocks apart). Free room in a heap serves first
// whatever the policy, so the heaps give theirs back before, and the blocks
// are larger than the holes the other tests of this program leave.
bool mappedOnItsOwn(size_t bytes)
{
    malloc_trim(0);
    const size_t before = mallinfo2().hblkhd;
    void *block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    asm volatile("" : : "g"(block) : "memory");
    const bool mapped = mallinfo2().hblkhd >= before + bytes;
    std::free(block);
    return mapped;
}

// Frees a mapped block of this size, after which glibc, left to itself,
// takes every smaller block from a heap.
void freeLargeBlock(size_t bytes)
{
    void *block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    asm volatile("" : : "g"(block) : "memory");
    std::free(block);
}
} // namespace

// Large blocks stay mapped on their own after larger ones were freed (they
// are given back whole, not left as holes in a heap), except while a roomy
// spell lasts; the app's policy comes back when the last of nested spells
// ends.
TEST(HeapPolicyTest, LargeBlocksAreMappedOutsideRoomySpells)
{
    HeapPolicy::applyForApp();
    freeLargeBlock(30 * MiB);
    EXPECT_TRUE(mappedOnItsOwn(Large));
    {
        const HeapPolicy::Roomy outer;
        EXPECT_FALSE(mappedOnItsOwn(Large));
        {
            const HeapPolicy::Roomy inner;
            EXPECT_FALSE(mappedOnItsOwn(Large));
        }
        EXPECT_FALSE(mappedOnItsOwn(Large));
    }
    freeLargeBlock(30 * MiB);
    EXPECT_TRUE(mappedOnItsOwn(Large));
    // Setting the app's policy again during a spell leaves the spell's.
    {
        const HeapPolicy::Roomy spell;
        HeapPolicy::applyForApp();
        EXPECT_FALSE(mappedOnItsOwn(Large));
    }
    EXPECT_TRUE(mappedOnItsOwn(Large));
}
#endif
