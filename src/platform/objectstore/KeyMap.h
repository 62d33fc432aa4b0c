#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>

class Record;

// The live records of one kind by primary key (keys are positive). One flat
// table probed linearly: a look-up reads one or two neighbouring slots
// instead of a hash's span and entry, and filling it after a load touches
// one array.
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
        void operator()(Slot *p) const;
    };
    size_t home(qint64 key) const
    {
        // Fibonacci hashing: keys given one after another spread evenly.
        return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    // The slot of key, or the empty slot where it would go.
    size_t probe(qint64 key) const;
    void rehash(size_t capacity);

    std::unique_ptr<Slot[], Free> m_slots;
    size_t m_mask = 0; // capacity - 1 (a power of two)
    int m_shift = 64;
    size_t m_count = 0;
};
