#pragma once

#include "platform/objectstore/ColumnAllocator.h"

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

// The values of one Integer, Boolean, Date or Decimal attribute across the
// records of a kind, a 64-bit number per slot (Absent marks a missing
// value). Many attributes have no value in any record of a store (a task's
// calendar colour, its last modification): after the load such a column
// gives its pages back (release()) and reads as absent everywhere from one
// array shared by all such columns, until a value is set in it.
class NumberColumn
{
public:
    static constexpr qint64 Absent = std::numeric_limits<qint64>::min();
    using Array = std::vector<qint64, ColumnAllocator<qint64>>;

    explicit NumberColumn(ColumnBlock *block = nullptr) : m_values(ColumnAllocator<qint64>(block)) {}

    qint64 operator[](size_t slot) const { return m_released ? Absent : m_values[slot]; }
    // Every slot's value; a released column's read from the shared array
    // (still valid, and still absent, after a value is set in the column).
    const qint64 *data() const { return m_released ? absentValues(m_values.size()) : m_values.data(); }
    void set(size_t slot, qint64 value)
    {
        if (m_released) {
            if (value == Absent)
                return;
            restore();
        }
        m_values[slot] = value;
    }
    // The array itself, for filling slots no value has been set in yet
    // (before release()).
    Array &values() { return m_values; }

    size_t size() const { return m_values.size(); }
    size_t capacity() const { return m_values.capacity(); }
    // A released column's values are not kept: its new room is taken
    // without copying them (restore() writes every slot anyway).
    void reserve(size_t n);
    void resize(size_t n) { m_values.resize(n); }
    void push_back(qint64 value) { m_values.push_back(value); }
    void truncate(size_t n) { m_values.resize(std::min(n, m_values.size())); }

    // When no slot has a value: the array's whole pages are given back to
    // the system and the column reads as absent. True when released.
    bool release();
    bool isReleased() const { return m_released; }

private:
    // Writes Absent into every slot again (its pages are mapped anew).
    void restore();
    // At least n absent values, alive for the process's life.
    static const qint64 *absentValues(size_t n);

    Array m_values; // released: its contents are undefined
    bool m_released = false;
};
