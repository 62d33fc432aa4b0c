#include "platform/objectstore/KeyMap.h"

#include "platform/objectstore/HostTuning.h"
#include "platform/objectstore/PageMemory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

void KeyMap::Free::operator()(Slot *p) const
{
    std::free(p);
}

size_t KeyMap::probe(qint64 key) const
{
    size_t i = home(key);
    while (m_slots[i].key != 0 && m_slots[i].key != key)
        i = (i + 1) & m_mask;
    return i;
}

void KeyMap::insert(qint64 key, Record *record)
{
    if (!record) {
        remove(key);
        return;
    }
    if (!insertNew(key, record))
        m_slots[probe(key)].record = record;
}

bool KeyMap::insertNew(qint64 key, Record *record)
{
    Q_ASSERT(key > 0 && record);
    // At most three quarters full: probes stay short.
    if (!m_slots || (m_count + 1) * 4 > (m_mask + 1) * 3)
        reserve(m_count + 1 + m_count / 2);
    const size_t i = probe(key);
    if (m_slots[i].key == key)
        return false;
    m_slots[i] = {key, record};
    ++m_count;
    return true;
}

void KeyMap::remove(qint64 key)
{
    if (m_count == 0 || key <= 0)
        return;
    size_t i = probe(key);
    if (m_slots[i].key != key)
        return;
    // Backward shift: every later key of the run that may sit in the hole
    // moves into it, so no look-up ever stops early at a removed key.
    for (size_t j = (i + 1) & m_mask; m_slots[j].key != 0; j = (j + 1) & m_mask) {
        const size_t h = home(m_slots[j].key);
        // j's key may move to i when its home is not in (i, j], cyclically.
        const bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (!between) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = {0, nullptr};
    --m_count;
}

void KeyMap::reserve(size_t count)
{
    const size_t needed = std::bit_ceil(std::max<size_t>(16, count + count / 3 + 1));
    if (m_slots && needed <= m_mask + 1)
        return;
    rehash(needed);
}

void KeyMap::rehash(size_t capacity)
{
    const size_t bytes = capacity * sizeof(Slot);
    std::unique_ptr<Slot[], Free> table;
    if (bytes >= PageMemory::kLargePage && bytes % PageMemory::kLargePage == 0) {
        // A large table (100k keys: 4 MiB) on the system's large pages, where
        // it offers them: two faults instead of a thousand.
        table.reset(static_cast<Slot *>(std::aligned_alloc(PageMemory::kLargePage, bytes)));
        if (table) {
            HostTuning::adviseHugePages(table.get(), bytes);
            std::memset(static_cast<void *>(table.get()), 0, bytes);
        }
    } else {
        // calloc: fresh pages read as zero (empty) without being written.
        table.reset(static_cast<Slot *>(std::calloc(capacity, sizeof(Slot))));
        PageMemory::prefault(table.get(), bytes);
    }
    if (!table)
        throw std::bad_alloc();
    std::unique_ptr<Slot[], Free> old = std::move(m_slots);
    const size_t oldCapacity = old ? m_mask + 1 : 0;
    m_slots = std::move(table);
    m_mask = capacity - 1;
    m_shift = 64 - std::countr_zero(capacity);
    for (size_t i = 0; i < oldCapacity; ++i)
        if (old[i].key != 0)
            m_slots[probe(old[i].key)] = old[i];
}

void KeyMap::clear()
{
    m_slots.reset();
    m_mask = 0;
    m_shift = 64;
    m_count = 0;
}
