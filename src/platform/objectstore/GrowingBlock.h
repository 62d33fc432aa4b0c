#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// A growing array of plain values (copied as bytes) kept in one block from
// malloc and grown with realloc. A large block is mapped on its own, and
// growing it moves its pages instead of copying them into a fresh block:
// the store's load grows its text blocks a text at a time, and with a
// vector each doubling copied every byte so far into pages that each cost a
// fault first.
template <class T> class GrowingBlock
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    GrowingBlock() = default;
    explicit GrowingBlock(size_t count) { resize(count); }
    ~GrowingBlock() { std::free(m_data); }
    GrowingBlock(const GrowingBlock &other) { append(other.data(), other.size()); }
    GrowingBlock &operator=(const GrowingBlock &other)
    {
        if (this != &other) {
            m_size = 0;
            append(other.data(), other.size());
        }
        return *this;
    }
    GrowingBlock(GrowingBlock &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    GrowingBlock &operator=(GrowingBlock &&other) noexcept
    {
        if (this != &other) {
            std::free(m_data);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }

    void reserve(size_t count)
    {
        if (count > m_capacity)
            reallocate(count);
    }
    // count values, the new ones made as T{}.
    void resize(size_t count)
    {
        const size_t from = m_size;
        resizeUninitialized(count);
        for (size_t i = from; i < count; ++i)
            new (m_data + i) T{};
    }
    // count values, any new ones left for the caller to write.
    void resizeUninitialized(size_t count)
    {
        if (count > m_capacity) // by half again: the block grows a text at a time
            reallocate(std::max(count, m_capacity + m_capacity / 2));
        m_size = count;
    }
    void push_back(const T &value)
    {
        if (m_size == m_capacity)
            reallocate(std::max<size_t>(8, m_capacity * 2));
        m_data[m_size++] = value;
    }
    void append(const T *values, size_t count)
    {
        if (count == 0)
            return;
        const size_t at = m_size;
        resizeUninitialized(m_size + count);
        std::memcpy(static_cast<void *>(m_data + at), values, count * sizeof(T));
    }
    void clear() { m_size = 0; }
    void shrink_to_fit()
    {
        if (m_size == 0) {
            std::free(std::exchange(m_data, nullptr));
            m_capacity = 0;
        } else if (m_size < m_capacity) {
            reallocate(m_size);
        }
    }

private:
    void reallocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void *grown = std::realloc(m_data, count * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T *>(grown);
        m_capacity = count;
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
