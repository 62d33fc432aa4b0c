#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

// A set of primary keys. Keys given one after another (as the store gives
// them) are bits in an array by key: growing it copies a bit per key, where
// a hash set of hundreds of thousands of keys moved every node at once when
// it grew (tens of milliseconds in the one insert that crossed its size).
// Keys far past the array (a file with a key of billions) go to a hash set.
class KeySet
{
public:
    bool count(qint64 key) const
    {
        if (key >= 0 && key < BitLimit) {
            const size_t word = size_t(key) / 64;
            return word < m_bits.size() && (m_bits[word] >> (quint64(key) % 64) & 1u);
        }
        return m_far.count(key) != 0;
    }
    void insert(qint64 key)
    {
        if (key < 0 || key >= BitLimit) {
            m_far.insert(key);
            return;
        }
        const size_t word = size_t(key) / 64;
        if (word >= m_bits.size()) {
            if (word >= m_bits.capacity())
                m_bits.reserve(std::max(word + 1, 2 * m_bits.capacity()));
            m_bits.resize(word + 1, 0);
        }
        m_bits[word] |= quint64(1) << (quint64(key) % 64);
    }

    // Keys below this are bits (at most 32 MB of them).
    static constexpr qint64 BitLimit = qint64(1) << 28;

private:
    std::vector<quint64> m_bits;
    std::unordered_set<qint64> m_far;
};
