#include "platform/objectstore/ColumnBlock.h"

#include "platform/objectstore/HostTuning.h"

#include <cstdlib>
#include <sys/mman.h>

namespace
{
constexpr size_t kLargePage = size_t(2) << 20;

size_t roundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}
} // namespace

ColumnBlock::~ColumnBlock()
{
    for (const Region &r : m_regions)
        std::free(r.memory);
}

void ColumnBlock::prepare(size_t bytes)
{
    if (bytes < kLargePage / 2)
        return;
    // Large-page aligned, so every whole large page of it can be one.
    const size_t size = roundUp(bytes, kLargePage);
    auto *memory = static_cast<std::byte *>(std::aligned_alloc(kLargePage, size));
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
    const size_t at = roundUp(r.used, alignment);
    if (at > r.size || r.size - at < bytes)
        return nullptr;
    r.used = at + bytes;
    return r.memory + at;
}

bool ColumnBlock::owns(const void *p) const
{
    const auto *b = static_cast<const std::byte *>(p);
    for (const Region &r : m_regions)
        if (b >= r.memory && b < r.memory + r.size)
            return true;
    return false;
}
