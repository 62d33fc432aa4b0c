#include "platform/objectstore/KeyMap.h"

#include "platform/objectstore/HostTuning.h"
#include "platform/objectstore/PageMemory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

void KeyMap::Free::operator()(void *p) const
{
    std::free(p);
}

bool KeyMap::fitsArray(qint64 key) const
{
    if (m_count == 0)
        return true; // the array begins again at key
    if (key < m_base)
        return false;
    const quint64 places = quint64(key - m_base) + 1;
    // At most half of it empty (and room for the first few keys' gaps).
    return places <= m_size || places <= 2 * quint64(m_count + 1) + 64;
}

void KeyMap::arrayRoom(size_t places)
{
    if (places <= m_capacity)
        return;
    const size_t capacity = std::max({places, m_capacity + m_capacity / 2, m_wanted, size_t(16)});
    // calloc: fresh pages read as empty without being written.
    std::unique_ptr<Record *[], Free> grown(static_cast<Record **>(std::calloc(capacity, sizeof(Record *))));
    if (!grown)
        throw std::bad_alloc();
    if (m_size)
        std::copy_n(m_byKey.get(), m_size, grown.get());
    m_byKey = std::move(grown);
    m_capacity = capacity;
}

void KeyMap::growArray(qint64 key)
{
    if (m_count == 0) {
        if (m_byKey)
            std::fill_n(m_byKey.get(), m_size, nullptr);
        m_size = 0;
        m_base = key;
    }
    const size_t places = size_t(key - m_base) + 1;
    if (places <= m_size)
        return;
    arrayRoom(places);
    m_size = places; // the places past the old size are empty
}

void KeyMap::leaveArray()
{
    const std::unique_ptr<Record *[], Free> old = std::move(m_byKey);
    const size_t places = m_size;
    const qint64 base = m_base;
    const size_t count = m_count;
    m_size = m_capacity = 0;
    rehash(std::bit_ceil(std::max<size_t>(16, std::max(count + 1, m_wanted) * 4 / 3 + 1)));
    for (size_t i = 0; i < places; ++i)
        if (old[i])
            m_slots[probe(base + qint64(i))] = {base + qint64(i), old[i]};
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
    if (insertNew(key, record))
        return;
    if (m_slots)
        m_slots[probe(key)].record = record;
    else
        m_byKey[size_t(key - m_base)] = record;
}

bool KeyMap::insertNew(qint64 key, Record *record)
{
    Q_ASSERT(key > 0 && record);
    if (!m_slots) {
        if (fitsArray(key)) {
            growArray(key);
            Record *&place = m_byKey[size_t(key - m_base)];
            if (place)
                return false;
            place = record;
            ++m_count;
            return true;
        }
        leaveArray();
    }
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
    if (!m_slots) {
        const quint64 at = quint64(key - m_base);
        if (at < m_size && m_byKey[at]) {
            m_byKey[at] = nullptr;
            --m_count;
        }
        return;
    }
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
    m_wanted = std::max(m_wanted, count);
    if (!m_slots) {
        // Room in the array by key for that many keys in a row (the first
        // key made takes it when none is kept yet).
        if (m_count > 0)
            arrayRoom(count);
        return;
    }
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
    m_byKey.reset();
    m_base = 0;
    m_size = m_capacity = m_wanted = 0;
    m_slots.reset();
    m_mask = 0;
    m_shift = 64;
    m_count = 0;
}
