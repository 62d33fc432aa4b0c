#include "platform/objectstore/NumberColumn.h"

#include "platform/objectstore/PageMemory.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

bool NumberColumn::release()
{
    if (m_released)
        return true;
    if (std::any_of(m_values.begin(), m_values.end(), [](qint64 v) { return v != Absent; }))
        return false;
    m_released = true;
    // Its pages then read as zero, not as absent: restore() writes every
    // slot before one is read from the array again.
    PageMemory::giveBack(m_values.data(), m_values.size() * sizeof(qint64));
    return true;
}

void NumberColumn::reserve(size_t n)
{
    if (!m_released || n <= m_values.capacity()) {
        m_values.reserve(n);
        return;
    }
    Array fresh(m_values.get_allocator());
    fresh.reserve(n);
    fresh.resize(m_values.size()); // left unwritten (see ColumnAllocator)
    m_values.swap(fresh);
}

void NumberColumn::restore()
{
    std::fill(m_values.begin(), m_values.end(), Absent);
    m_released = false;
}

const qint64 *NumberColumn::absentValues(size_t n)
{
    // Grown as the kinds grow; an array given out stays valid, so a reader
    // of an earlier one is never left pointing at freed memory.
    static std::mutex mutex;
    static std::vector<std::unique_ptr<qint64[]>> arrays;
    static std::atomic<const qint64 *> current{nullptr};
    static std::atomic<size_t> currentSize{0};
    if (n <= currentSize.load(std::memory_order_acquire))
        return current.load(std::memory_order_acquire);
    std::lock_guard lock(mutex);
    if (n > currentSize.load(std::memory_order_relaxed)) {
        const size_t size = std::max<size_t>(n + n / 4, 1024);
        auto array = std::make_unique<qint64[]>(size);
        std::fill_n(array.get(), size, Absent);
        current.store(array.get(), std::memory_order_release);
        arrays.push_back(std::move(array));
        currentSize.store(size, std::memory_order_release);
    }
    return current.load(std::memory_order_acquire);
}
