/*
 * Presents a vector of Record pointers as a sequence of T pointers, casting each element as it is
 * read. The view holds just the vector's address and its iterators wrap the vector's own, so
 * making or copying one costs next to nothing, and both depend on the vector staying alive and
 * unchanged.
 */
#pragma once

#include "platform/objectstore/Record.h"

#include <algorithm>
#include <iterator>
#include <vector>

// A typed, read-only view of a to-many set or a list of records without
// copying: iterates as T*. Invalidated when the underlying set changes.
template <class T> class RecordSet
{
public:
    class iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T *;
        using difference_type = std::ptrdiff_t;
        using pointer = T **;
        using reference = T *;
        iterator() = default;
        explicit iterator(std::vector<Record *>::const_iterator it) : m_it(it) {}
        // The cast is not checked at run time: the caller vouches that the records are of type T.
        T *operator*() const { return static_cast<T *>(*m_it); }
        iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        iterator operator++(int)
        {
            auto t = *this;
            ++m_it;
            return t;
        }
        iterator &operator--()
        {
            --m_it;
            return *this;
        }
        iterator &operator+=(difference_type n)
        {
            m_it += n;
            return *this;
        }
        iterator operator+(difference_type n) const { return iterator(m_it + n); }
        difference_type operator-(const iterator &o) const { return m_it - o.m_it; }
        T *operator[](difference_type n) const { return static_cast<T *>(m_it[n]); }
        iterator &operator-=(difference_type n)
        {
            m_it -= n;
            return *this;
        }
        iterator operator-(difference_type n) const { return iterator(m_it - n); }
        friend iterator operator+(difference_type n, const iterator &i) { return i + n; }
        bool operator==(const iterator &o) const { return m_it == o.m_it; }
        bool operator!=(const iterator &o) const { return m_it != o.m_it; }
        bool operator<(const iterator &o) const { return m_it < o.m_it; }
        bool operator<=(const iterator &o) const { return m_it <= o.m_it; }
        bool operator>(const iterator &o) const { return m_it > o.m_it; }
        bool operator>=(const iterator &o) const { return m_it >= o.m_it; }

    private:
        std::vector<Record *>::const_iterator m_it;
    };

    // Keeps the address only, so a temporary vector must not be passed.
    explicit RecordSet(const std::vector<Record *> &records) : m_records(&records) {}

    iterator begin() const { return iterator(m_records->begin()); }
    iterator end() const { return iterator(m_records->end()); }
    size_t size() const { return m_records->size(); }
    int count() const { return int(m_records->size()); }
    bool empty() const { return m_records->empty(); }
    bool isEmpty() const { return m_records->empty(); }
    T *operator[](size_t i) const { return static_cast<T *>((*m_records)[i]); }
    // Gives nullptr for an empty list, whereas operator[] needs an index below size().
    T *first() const { return m_records->empty() ? nullptr : static_cast<T *>(m_records->front()); }
    // Searches from the front, so the cost grows with the list; testing many records this way is
    // quadratic.
    bool contains(const Record *r) const
    {
        return std::find(m_records->begin(), m_records->end(), r) != m_records->end();
    }
    std::vector<T *> toVector() const { return std::vector<T *>(begin(), end()); }
    const std::vector<Record *> &records() const { return *m_records; }

private:
    const std::vector<Record *> *m_records;
};
