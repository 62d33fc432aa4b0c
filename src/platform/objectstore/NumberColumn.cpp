#include "platform/objectstore/NumberColumn.h"

#include "platform/objectstore/PageMemory.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

bool NumberColumn::fits(Form f, qint64 value)
{
    if (value == Absent)
        return true;
    switch (f) {
    case Form::Byte:
        return value > std::numeric_limits<qint8>::min() && value <= std::numeric_limits<qint8>::max();
    case Form::Short:
        return value > std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
    case Form::Seconds: {
        // Compared before subtracting: the difference of far values
        // would overflow.
        constexpr qint64 reach = qint64(std::numeric_limits<qint32>::max()) * 1000;
        if (value < kSecondsBase - reach || value > kSecondsBase + reach)
            return false;
        const qint64 ms = value - kSecondsBase;
        return ms % 1000 == 0 && ms / 1000 > std::numeric_limits<qint32>::min();
    }
    case Form::Wide:
        break;
    }
    return true;
}

void NumberColumn::put(size_t slot, qint64 value)
{
    auto *at = reinterpret_cast<unsigned char *>(m_words.data()) + (slot << shiftOf(m_form));
    // The value's bytes with the form's top bit flipped; absent: zero.
    const auto write = [at](auto raw) { std::memcpy(at, &raw, sizeof raw); };
    const bool absent = value == Absent;
    switch (m_form) {
    case Form::Byte:
        write(quint8(absent ? 0u : quint8(value) ^ 0x80u));
        break;
    case Form::Short:
        write(quint16(absent ? 0u : quint16(value) ^ 0x8000u));
        break;
    case Form::Seconds:
        write(quint32(absent ? 0u : quint32(qint32((value - kSecondsBase) / 1000)) ^ 0x80000000u));
        break;
    case Form::Wide:
        write(quint64(value) ^ quint64(Absent));
        break;
    }
}

void NumberColumn::widen()
{
    if (m_form == Form::Wide)
        return;
    // The narrow array's, held by `wide` below once swapped (a released
    // column has none to copy).
    const Values from = m_released ? Values() : values();
    Array wide(m_words.get_allocator());
    wide.reserve(std::max(capacity(), m_size));
    wide.resize(m_size); // left unwritten (see ColumnAllocator)
    m_words.swap(wide);
    m_form = Form::Wide;
    if (m_released) {
        PageMemory::clear(m_words.data(), m_words.capacity() * sizeof(qint64));
        return;
    }
    for (size_t slot = 0; slot < m_size; ++slot)
        put(slot, from[slot]);
}

size_t NumberColumn::capacity() const
{
    const size_t words = m_words.capacity();
    if (m_form == Form::Wide)
        return words;
    return words == 0 ? 0 : (words - 1) * 8 / width(m_form);
}

size_t NumberColumn::bytesWanted(size_t n) const
{
    const size_t words = wordsFor(m_form, n);
    return words > m_words.capacity() ? (words - m_words.capacity()) * sizeof(qint64) : 0;
}

void NumberColumn::reserve(size_t n)
{
    const size_t words = wordsFor(m_form, n);
    if (!m_released || words <= m_words.capacity()) {
        m_words.reserve(words);
        return;
    }
    Array fresh(m_words.get_allocator());
    fresh.reserve(words);
    fresh.resize(m_words.size()); // left unwritten (see ColumnAllocator)
    PageMemory::clear(fresh.data(), fresh.capacity() * sizeof(qint64));
    m_words.swap(fresh);
}

void NumberColumn::resize(size_t n)
{
    const size_t words = wordsFor(m_form, n);
    const size_t had = m_words.size();
    // Grown by the array itself, a released column's new room would be
    // neither copied nor cleared.
    if (m_released && words > m_words.capacity())
        reserve(std::max(n, capacity() + capacity() / 2));
    m_words.resize(words);
    // A narrow form's last word is only ever read past a slot's bytes, and
    // those are shifted out: written once so no read sees unset memory.
    if (m_form != Form::Wide && words > had)
        m_words.back() = 0;
    m_size = n;
}

void NumberColumn::fillAbsent(size_t from, size_t n)
{
    if (m_released || n == 0)
        return;
    std::memset(reinterpret_cast<unsigned char *>(m_words.data()) + (from << shiftOf(m_form)), 0,
                n << shiftOf(m_form));
}

void NumberColumn::appendAbsent(size_t n)
{
    const size_t from = m_size;
    reserve(from + n);
    const size_t had = m_words.size();
    if (!m_released)
        PageMemory::prefault(m_words.data() + had, (wordsFor(m_form, from + n) - had) * sizeof(qint64));
    resize(from + n);
    fillAbsent(from, n);
}

bool NumberColumn::release()
{
    if (m_released)
        return true;
    const Values v = values();
    for (size_t slot = 0; slot < m_size; ++slot)
        if (v[slot] != Absent)
            return false;
    m_released = true;
    PageMemory::clear(m_words.data(), m_words.capacity() * sizeof(qint64));
    return true;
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
        auto array = std::make_unique<qint64[]>(size); // zero: absent
        current.store(array.get(), std::memory_order_release);
        arrays.push_back(std::move(array));
        currentSize.store(size, std::memory_order_release);
    }
    return current.load(std::memory_order_acquire);
}
