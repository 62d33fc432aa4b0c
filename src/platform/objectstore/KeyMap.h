#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>

class Record;

// The live records of one kind by primary key (keys are positive). Keys given
// one after another (a kind's records made in a row, as most are) sit in an
// array by key, a record pointer each: half a hash table's memory, and a
// look-up reads one slot. Once the keys are spread too thinly for that (more
// than half the array would be empty) they move to one flat table probed
// linearly: a look-up reads one or two neighbouring slots instead of a
// hash's span and entry.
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
        if (!m_slots) {
            const quint64 at = quint64(key - m_base);
            return at < m_size ? m_byKey[at] : nullptr;
        }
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
    // Whether key fits the array by key (that many keys kept and one more).
    bool fitsArray(qint64 key) const;
    // Makes the array by key hold key's place.
    void growArray(qint64 key);
    // Room in the array by key for that many places.
    void arrayRoom(size_t places);
    // The keys move from the array by key to the table.
    void leaveArray();

    // The array by key (while m_slots is null): m_byKey[k - m_base] for the
    // keys in [m_base, m_base + m_size).
    std::unique_ptr<Record *[], Free> m_byKey;
    qint64 m_base = 0;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_wanted = 0; // keys reserve() made room for
    // The table, once the keys left the array.
    std::unique_ptr<Slot[], Free> m_slots;
    size_t m_mask = 0; // capacity - 1 (a power of two)
    int m_shift = 64;
    size_t m_count = 0;
};
