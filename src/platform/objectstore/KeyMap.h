#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>

class Record;

// The live records of one kind by primary key (keys are positive). Keys given
// one after another (a kind's records made in a row, as most are) sit in an
// array by key, a record pointer each: half a hash table's memory, and a
// look-up reads one slot. The keys the array would hold too thinly (more than
// half of it empty: below it, far past it) go to one flat table probed
// linearly: a look-up reads one or two neighbouring slots instead of a
// hash's span and entry. A key is in the array when it is in the array's
// range, else in the table.
class KeyMap
{
public:
    KeyMap() = default;
    KeyMap(KeyMap &&) noexcept = default;
    KeyMap &operator=(KeyMap &&) noexcept = default;

    Record *value(qint64 key) const
    {
        if (m_count == 0 || key <= 0)
            return nullptr;
        if (const quint64 at = quint64(key - m_base); at < m_size)
            return m_byKey[at];
        if (m_tableCount == 0)
            return nullptr;
        for (size_t i = home(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return m_slots[i].record;
            if (m_slots[i].key == 0)
                return nullptr;
        }
    }
    bool contains(qint64 key) const { return value(key) != nullptr; }
    size_t size() const { return m_count; }

    // Sets the key's record (a null record is not kept: the key is taken out).
    void insert(qint64 key, Record *record);
    // False, changing nothing, when the key has a record already.
    bool insertNew(qint64 key, Record *record);
    void remove(qint64 key);
    // Room for count keys without growing.
    void reserve(size_t count);
    void clear();

private:
    struct Slot {
        qint64 key; // 0: empty
        Record *record;
    };
    struct Free {
        void operator()(void *p) const;
    };
    size_t home(qint64 key) const
    {
        // Fibonacci hashing: keys given one after another spread evenly.
        return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    // The slot of key, or the empty slot where it would go.
    size_t probe(qint64 key) const;
    void rehash(size_t capacity);
    // Room in the table for count keys.
    void tableRoom(size_t count);
    // Whether key, in neither part, may go to the array.
    bool fitsArray(qint64 key) const;
    // Makes the array's range take in key (the table's keys in the new range
    // move to the array).
    void growArray(qint64 key);
    // Room in the array for that many places.
    void arrayRoom(size_t places);
    // Takes key out of the table; false when it is not there.
    bool removeFromTable(qint64 key);

    // The array: m_byKey[k - m_base] for the keys in [m_base, m_base + m_size).
    std::unique_ptr<Record *[], Free> m_byKey;
    qint64 m_base = 0;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_arrayCount = 0;
    size_t m_wanted = 0; // keys reserve() made room for
    // The table.
    std::unique_ptr<Slot[], Free> m_slots;
    size_t m_tableCount = 0;
    qint64 m_tableLowest = 0; // no key of the table is lower (0: none yet)
    size_t m_mask = 0;        // capacity - 1 (a power of two)
    int m_shift = 64;
    size_t m_count = 0;
};
