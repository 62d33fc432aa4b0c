#pragma once

#include "platform/objectstore/AttributeColumns.h"

#include <vector>

// Each array of a kind's columns by its capacity: an array moved to a larger
// room has a new one (a released number column reads 0: it has no values to
// move, it reads from the shared absent array).
inline std::vector<size_t> columnCapacities(const AttributeColumns &cols)
{
    std::vector<size_t> all;
    for (const NumberColumn &n : cols.numeric)
        all.push_back(n.isReleased() ? 0 : n.capacity());
    for (const TextColumn &t : cols.text)
        all.push_back(t.capacity());
    for (const auto &l : cols.toOne)
        all.push_back(l.capacity());
    all.push_back(cols.records.capacity());
    return all;
}

// How many arrays moved between two readings of columnCapacities().
inline size_t movedArrays(const std::vector<size_t> &before, const std::vector<size_t> &after)
{
    size_t moved = 0;
    for (size_t a = 0; a < after.size(); ++a)
        moved += after[a] != before[a];
    return moved;
}
