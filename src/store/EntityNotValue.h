#pragma once

#include <cstdint>

// A placeholder row, never stored: 0 header of the tasks without category,
// 1 without project, 2 without delegate, 3 the empty task table's row.
class EntityNotValue
{
public:
    explicit EntityNotValue(std::int32_t type = 0) : m_type(type) {}
    std::int32_t type() const { return m_type; }
    void setType(std::int32_t type) { m_type = type; }

private:
    std::int32_t m_type;
};
