#include "platform/objectstore/KeyMap.h"

#include "platform/objectstore/HostTuning.h"
#include "platform/objectstore/PageMemory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

void KeyMap::Free::operator()(void *p) const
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
    if (insertNew(key, record))
        return;
    if (const quint64 at = quint64(key - m_base); at < m_size)
        m_byKey[at] = record;
    else
        m_slots[probe(key)].record = record;
}

bool KeyMap::insertNew(qint64 key, Record *record)
{
    Q_ASSERT(key > 0 && record);
    if (const quint64 at = quint64(key - m_base); at < m_size) {
        if (m_byKey[at])
            return false;
        m_byKey[at] = record;
        ++m_arrayCount;
        ++m_count;
        return true;
    }
    if (m_tableCount > 0 && m_slots[probe(key)].key == key)
        return false;
    if (fitsArray(key)) {
        growArray(key);
        m_byKey[size_t(key - m_base)] = record;
        ++m_arrayCount;
        ++m_count;
        return true;
    }
    // At most three quarters full: probes stay short.
    if (!m_slots || (m_tableCount + 1) * 4 > (m_mask + 1) * 3)
        tableRoom(m_tableCount + 1 + m_tableCount / 2);
    m_slots[probe(key)] = {key, record};
    if (m_tableLowest == 0 || key < m_tableLowest)
        m_tableLowest = key;
    ++m_tableCount;
    ++m_count;
    return true;
}

void KeyMap::remove(qint64 key)
{
    if (m_count == 0 || key <= 0)
        return;
    if (const quint64 at = quint64(key - m_base); at < m_size) {
        if (m_byKey[at]) {
            m_byKey[at] = nullptr;
            --m_arrayCount;
            --m_count;
        }
        return;
    }
    if (m_tableCount > 0 && removeFromTable(key))
        --m_count;
}

bool KeyMap::removeFromTable(qint64 key)
{
    size_t i = probe(key);
    if (m_slots[i].key != key)
        return false;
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
    --m_tableCount;
    return true;
}

void KeyMap::reserve(size_t count)
{
    // Room in the array for that many keys in a row (the first key made
    // takes it when none is kept yet); the table grows as keys go to it.
    m_wanted = std::max(m_wanted, count);
    if (m_arrayCount > 0)
        arrayRoom(count);
}

bool KeyMap::fitsArray(qint64 key) const
{
    if (m_arrayCount == 0)
        return true; // the array begins again at key
    if (key < m_base)
        return false;
    const quint64 places = quint64(key - m_base) + 1;
    // At most half of it empty (and room for the first few keys' gaps).
    return places <= 2 * quint64(m_arrayCount + 1) + 64;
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
    if (m_arrayCount == 0) {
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
    // The table's keys now in the array's range move to it (rare: the array
    // reaches such a key only when the keys before it fill in).
    if (m_tableCount == 0 || m_tableLowest >= m_base + qint64(m_size))
        return;
    std::vector<Slot> moving;
    qint64 lowest = 0;
    for (size_t i = 0; i <= m_mask; ++i) {
        const qint64 k = m_slots[i].key;
        if (k == 0)
            continue;
        if (k >= m_base && k < m_base + qint64(m_size))
            moving.push_back(m_slots[i]);
        else if (lowest == 0 || k < lowest)
            lowest = k;
    }
    for (const Slot &slot : moving) {
        removeFromTable(slot.key);
        m_byKey[size_t(slot.key - m_base)] = slot.record;
        ++m_arrayCount;
    }
    m_tableLowest = lowest;
}

void KeyMap::tableRoom(size_t count)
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
    m_byKey.reset();
    m_base = 0;
    m_size = m_capacity = m_arrayCount = m_wanted = 0;
    m_slots.reset();
    m_tableCount = 0;
    m_tableLowest = 0;
    m_mask = 0;
    m_shift = 64;
    m_count = 0;
}
