/*
 * Lays out the memory blocks in which records and their to-many sets are built. A slot holds the
 * record followed by its sets; for a kind with only a factory it holds just the sets, and m_made
 * owns the record. make() fills one slot at a time, while beginRun(), makeInRun() and endRun() set
 * a stretch of slots aside and fill it by index. Blocks are neither moved nor freed before the
 * destructor, so addresses stay valid.
 */
#include "platform/objectstore/RecordArena.h"

#include "platform/objectstore/HostTuning.h"
#include "platform/objectstore/PageMemory.h"
#include "platform/objectstore/Record.h"
#include "platform/objectstore/Schema.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace
{
using Set = ToManySet;

constexpr size_t kAlign = alignof(std::max_align_t);
} // namespace

RecordArena::RecordArena(const EntityDescription &entity) : m_entity(&entity)
{
    m_setsOffset = entity.place ? PageMemory::roundUp(entity.recordSize, alignof(Set)) : 0;
    // Zero for a factory kind without to-many relationships, which then takes no slots at all.
    m_stride = PageMemory::roundUp(m_setsOffset + size_t(entity.toManyCount) * sizeof(Set), kAlign);
}

RecordArena::~RecordArena()
{
    // The sets go first, as they are reached through the record's own m_toMany, and the blocks
    // under them last.
    for (Record *r : m_records) {
        for (int i = 0; i < m_entity->toManyCount; ++i)
            r->m_toMany[i].~Set();
        if (m_entity->place)
            r->~Record();
    }
    m_made.clear();
    for (const Block &b : m_blocks)
        std::free(b.memory);
}

void RecordArena::addBlock(size_t capacity)
{
    size_t bytes = PageMemory::roundUp(capacity * m_stride, kAlign);
    const bool large = bytes >= PageMemory::kLargePage;
    if (large)
        bytes = PageMemory::roundUp(bytes, PageMemory::kLargePage);
    auto *memory =
        static_cast<std::byte *>(std::aligned_alloc(large ? PageMemory::kLargePage : kAlign, bytes));
    if (!memory)
        throw std::bad_alloc();
    if (large)
        HostTuning::adviseHugePages(memory, bytes);
    m_blocks.push_back({memory, bytes / m_stride, 0});
}

void RecordArena::reserve(size_t n)
{
    if (m_stride == 0)
        return;
    m_records.reserve(m_records.size() + n);
    // A run needs its slots side by side in one block, so what is left of a block too short for n
    // stays unused.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < n)
        addBlock(n);
}

std::byte *RecordArena::nextSlot()
{
    if (m_stride == 0)
        return nullptr;
    // Grows by an eighth, but by at least 64: 8000 records call for a block of 1000.
    if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity)
        addBlock(std::max<size_t>(64, m_records.size() / 8));
    Block &b = m_blocks.back();
    return b.memory + m_stride * b.used++;
}

Record *RecordArena::placeAt(std::byte *slot)
{
    Record *r = m_entity->place(slot);
    auto *sets = reinterpret_cast<Set *>(slot + m_setsOffset);
    for (int i = 0; i < m_entity->toManyCount; ++i)
        new (sets + i) Set();
    r->m_toMany = m_entity->toManyCount ? sets : nullptr;
    return r;
}

bool RecordArena::beginRun(size_t n)
{
    if (!m_entity->place || m_stride == 0 || n == 0)
        return false;
    reserve(n);
    m_runFirst = m_records.size();
    m_runSize = n;
    // Sized before the run, so that makeInRun() writes only its own element and the vector does
    // not move under other threads.
    m_records.resize(m_runFirst + n, nullptr);
    return true;
}

Record *RecordArena::makeInRun(size_t index)
{
    Block &b = m_blocks.back(); // reserve() left room for the whole run in it
    Record *r = placeAt(b.memory + m_stride * (b.used + index));
    m_records[m_runFirst + index] = r;
    return r;
}

void RecordArena::endRun()
{
    // Moved only now, so that each index of the run counts from the same start: with 10 used,
    // index 3 is slot 13.
    m_blocks.back().used += m_runSize;
    m_runSize = 0;
}

Record *RecordArena::make()
{
    if (m_entity->place && m_stride != 0) {
        Record *r = placeAt(nextSlot());
        m_records.push_back(r);
        return r;
    }
    Record *r = nullptr;
    std::byte *slot = nullptr;
    {
        std::unique_ptr<Record> made = m_entity->factory ? m_entity->factory() : nullptr;
        if (!made)
            return nullptr;
        // Taken after the factory has delivered, so a kind that makes no record uses up no slot.
        slot = nextSlot();
        r = made.get();
        m_made.push_back(std::move(made));
    }
    Set *sets = slot ? reinterpret_cast<Set *>(slot + m_setsOffset) : nullptr;
    for (int i = 0; i < m_entity->toManyCount; ++i)
        new (sets + i) Set();
    r->m_toMany = m_entity->toManyCount ? sets : nullptr;
    m_records.push_back(r);
    return r;
}
