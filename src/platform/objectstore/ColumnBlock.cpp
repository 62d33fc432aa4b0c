/*
 * Hands out room by advancing an offset through the newest region; regions are freed only
 * together, in the destructor, so arrays must be gone by then.
 */
#include "platform/objectstore/ColumnBlock.h"

#include "platform/objectstore/HostTuning.h"
#include "platform/objectstore/PageMemory.h"

#include <cstdlib>
#include <sys/mman.h>

ColumnBlock::~ColumnBlock()
{
    for (const Region &r : m_regions)
        std::free(r.memory);
}

void ColumnBlock::prepare(size_t bytes)
{
    if (bytes < PageMemory::kLargePage / 2)
        return;
    // Large-page aligned, so every whole large page of it can be one.
    const size_t size = PageMemory::roundUp(bytes, PageMemory::kLargePage);
    auto *memory = static_cast<std::byte *>(std::aligned_alloc(PageMemory::kLargePage, size));
    if (!memory)
        return; // the arrays then take ordinary memory
    HostTuning::adviseHugePages(memory, size);
    m_regions.push_back({memory, size, 0});
}

void *ColumnBlock::take(size_t bytes, size_t alignment)
{
    if (m_regions.empty())
        return nullptr;
    Region &r = m_regions.back();
    // With used at 5, 10 bytes aligned to 8 start at 8 and leave used at 18.
    const size_t at = PageMemory::roundUp(r.used, alignment);
    // The first test keeps the unsigned subtraction from wrapping.
    if (at > r.size || r.size - at < bytes)
        return nullptr;
    r.used = at + bytes;
    return r.memory + at;
}

// Searches earlier regions too, since arrays taken before a later prepare() still lie there.
bool ColumnBlock::owns(const void *p) const
{
    const auto *b = static_cast<const std::byte *>(p);
    for (const Region &r : m_regions)
        if (b >= r.memory && b < r.memory + r.size)
            return true;
    return false;
}
