#pragma once

#include <cstdint>

// A placeholder row, never stored: the header of the tasks without a
// category, project or delegate, or the empty task table's only row.
class EntityNotValue
{
public:
    enum class Kind : std::int32_t {
        NoCategory = 0,
        NoProject = 1,
        NoDelegate = 2,
        NoTasks = 3,
    };

    explicit EntityNotValue(Kind type = Kind::NoCategory) : m_type(type) {}
    Kind type() const { return m_type; }
    void setType(Kind type) { m_type = type; }

private:
    Kind m_type;
};
