#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class Record;

// One record's to-many set: its records in the order they were linked (what
// callers read) and, once it holds more than a few dozen, a hash set beside
// them, so the membership test each link makes stays constant time however
// many records share one end (a hundred thousand phones linked to the one
// "mobile" type record, the tasks of a category).
class ToManySet
{
public:
    const std::vector<Record *> &items() const { return m_items; }
    size_t size() const { return m_items.size(); }
    bool contains(Record *r) const;
    // Adds r at the end; the caller knows it is absent.
    void append(Record *r);
    // Adds r at position (the end when past it); the caller knows it is absent.
    void insert(size_t position, Record *r);
    // Removes r and gives the position it had; nothing when it was absent.
    std::optional<size_t> remove(Record *r);

private:
    // Smaller sets are searched; the index is built at the first test past it.
    static constexpr size_t kIndexFrom = 32;

    std::vector<Record *> m_items;
    mutable std::unique_ptr<std::unordered_set<Record *>> m_index;
};
