#pragma once

#include <cstddef>
#include <vector>

// Memory for the arrays of one kind's columns that a load fills at once
// (every value of a hundred thousand records): one region laid on the
// system's large pages where it offers them, so the arrays are mapped with
// a few faults instead of one per 4 KiB page. Arrays take their room from it
// in turn; room given back stays unused until the block goes (arrays grow
// out of it into ordinary memory only after many inserts).
class ColumnBlock
{
public:
    ColumnBlock() = default;
    ~ColumnBlock();
    ColumnBlock(const ColumnBlock &) = delete;
    ColumnBlock &operator=(const ColumnBlock &) = delete;

    // Makes room for arrays of `bytes` in all, each taken with take(). Less
    // than a large page's worth is left to ordinary memory.
    void prepare(size_t bytes);
    // Room for bytes at the given alignment, or nullptr when the block has
    // not that much left.
    void *take(size_t bytes, size_t alignment);
    bool owns(const void *p) const;

private:
    struct Region {
        std::byte *memory;
        size_t size;
        size_t used;
    };
    std::vector<Region> m_regions;
};
