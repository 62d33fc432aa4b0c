/*
 * Keeps the records in a vector that sets their order, mirrored in a hash set that contains()
 * alone builds and the other methods update once it exists.
 */
#include "platform/objectstore/ToManySet.h"

#include <algorithm>

bool ToManySet::contains(Record *r) const
{
    // An index once built stays in use, even when removals bring the set below 32.
    if (m_items.size() < kIndexFrom && !m_index)
        return std::find(m_items.begin(), m_items.end(), r) != m_items.end();
    if (!m_index)
        m_index = std::make_unique<std::unordered_set<Record *>>(m_items.begin(), m_items.end());
    return m_index->count(r) != 0;
}

void ToManySet::append(Record *r)
{
    m_items.push_back(r);
    if (m_index)
        m_index->insert(r);
}

void ToManySet::insert(size_t position, Record *r)
{
    m_items.insert(m_items.begin() + std::ptrdiff_t(std::min(position, m_items.size())), r);
    if (m_index)
        m_index->insert(r);
}

std::optional<size_t> ToManySet::remove(Record *r)
{
    // The index settles absence without a scan; a record that is present still needs one for its
    // position.
    if (m_index && m_index->count(r) == 0)
        return std::nullopt;
    const auto at = std::find(m_items.begin(), m_items.end(), r);
    if (at == m_items.end())
        return std::nullopt;
    const size_t position = size_t(at - m_items.begin());
    m_items.erase(at);
    if (m_index)
        m_index->erase(r);
    return position;
}
