#pragma once

#include "platform/objectstore/ColumnBlock.h"

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Gives a column's array its room from the kind's ColumnBlock while the
// block has some, ordinary memory otherwise. Room of the block is never
// freed on its own: it goes with the block.
template <class T> class ColumnAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ColumnAllocator() = default;
    explicit ColumnAllocator(ColumnBlock *block) : m_block(block) {}
    template <class U> ColumnAllocator(const ColumnAllocator<U> &other) : m_block(other.block()) {}

    T *allocate(size_t n)
    {
        if (m_block)
            if (void *p = m_block->take(n * sizeof(T), alignof(T)))
                return static_cast<T *>(p);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, size_t n)
    {
        if (m_block && m_block->owns(p))
            return;
        std::allocator<T>().deallocate(p, n);
    }
    // A new element without a value is left unwritten (default-initialised):
    // growing a column by many slots touches none of their pages, so the
    // threads that fill them are the first to (AttributeColumns::fillAbsent).
    template <class U> void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    ColumnBlock *block() const { return m_block; }
    template <class U> bool operator==(const ColumnAllocator<U> &other) const
    {
        return m_block == other.block();
    }

private:
    ColumnBlock *m_block = nullptr;
};
