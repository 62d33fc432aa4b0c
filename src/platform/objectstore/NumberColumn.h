#pragma once

#include "platform/objectstore/ColumnAllocator.h"

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

// The values of one Integer, Boolean, Date or Decimal attribute across the
// records of a kind, a 64-bit number per slot as read (Absent marks a
// missing value). Most values are small: a column begins in a narrow form
// (Booleans a byte, integers two bytes, dates whole seconds in four bytes)
// and moves to 64 bits for every slot the first time a value does not fit
// it, so no value is ever cut. A slot's bytes are its value with the top
// bit of the form flipped, so Absent is held as zero bytes: memory given
// back to the system, which reads as zero, reads as absent. Many attributes
// have no value in any record of a store (a task's calendar colour, its
// last modification): after the load such a column gives its pages back
// (release()) and reads as absent everywhere from one array shared by all
// such columns. The first value set in it maps the one page it is written
// to; the others stay unmapped until written or read.
class NumberColumn
{
public:
    static constexpr qint64 Absent = std::numeric_limits<qint64>::min();
    // How a slot is held; Wide holds any value.
    enum class Form : quint8 {
        Wide,    // 8 bytes
        Byte,    // 1 byte
        Short,   // 2 bytes
        Seconds, // 4 bytes: whole seconds from kSecondsBase (about 1962 to 2098)
    };
    // 2030-01-01 00:00 UTC in milliseconds: the middle of the dates held in
    // the Seconds form.
    static constexpr qint64 kSecondsBase = 1893456000000;
    // The slots' bytes, in 64-bit words (aligned; a narrow form's array has
    // one word more, so a slot is read with one 8-byte load).
    using Array = std::vector<qint64, ColumnAllocator<qint64>>;

    // Every slot's value, read the same way in every form (no branch on the
    // form per slot): the slot's bytes, sign-extended, their top bit flipped
    // back, scaled. Valid until the column grows, widens or takes values
    // after a release.
    class Values
    {
    public:
        Values() = default;
        qint64 operator[](size_t slot) const
        {
            qint64 raw;
            std::memcpy(&raw, m_bytes + (slot << m_shift), sizeof raw);
            raw = qint64(quint64(raw) << m_drop) >> m_drop;
            return raw == 0 ? Absent : (raw ^ m_top) * m_unit + m_base;
        }

    private:
        friend class NumberColumn;
        const unsigned char *m_bytes = nullptr;
        unsigned m_shift = 3, m_drop = 0;
        qint64 m_top = Absent, m_unit = 1, m_base = 0; // m_top: the form's top bit, sign-extended
    };

    explicit NumberColumn(ColumnBlock *block = nullptr, Form form = Form::Wide)
        : m_words(ColumnAllocator<qint64>(block)), m_form(form)
    {
    }

    Form form() const { return m_form; }
    // Bytes a slot takes.
    static size_t width(Form f) { return size_t(1) << shiftOf(f); }
    // Whether value is held exactly in form f (Absent always is).
    static bool fits(Form f, qint64 value);

    qint64 operator[](size_t slot) const
    {
        if (m_released)
            return Absent;
        return m_form == Form::Wide ? m_words[slot] ^ Absent : values()[slot];
    }
    // Every slot's value; a released column's read from the shared array
    // (still valid, and still absent, after a value is set in the column).
    Values values() const
    {
        Values v;
        if (m_released) {
            v.m_bytes = reinterpret_cast<const unsigned char *>(absentValues(m_size));
            return v;
        }
        v.m_bytes = reinterpret_cast<const unsigned char *>(m_words.data());
        v.m_shift = shiftOf(m_form);
        v.m_drop = 64 - 8 * (1u << v.m_shift);
        v.m_top = m_form == Form::Wide ? Absent : -(qint64(1) << (63 - v.m_drop));
        if (m_form == Form::Seconds) {
            v.m_unit = 1000;
            v.m_base = kSecondsBase;
        }
        return v;
    }
    // Widens the column first when value does not fit its form. The first
    // value after a release writes only its own slot: the others read as
    // absent from the pages given back.
    void set(size_t slot, qint64 value)
    {
        if (!fits(m_form, value))
            widen();
        if (m_released) {
            if (value == Absent)
                return;
            m_released = false;
        }
        put(slot, value);
    }
    // Sets value when it fits the form, else leaves the column as it is and
    // says false: the parts of a load fill their own slots at once, and a
    // column widened by one of them would move under the others.
    bool setIfFits(size_t slot, qint64 value)
    {
        if (m_released || !fits(m_form, value))
            return false;
        put(slot, value);
        return true;
    }
    // Every slot moved to 64 bits (its values kept; a released column's
    // new array is only cleared).
    void widen();

    size_t size() const { return m_size; }
    // Slots the array has room for.
    size_t capacity() const;
    // Bytes more than the array has room for that n slots take.
    size_t bytesWanted(size_t n) const;
    // A released column's values are all absent: its new room is cleared
    // (see PageMemory::clear) instead of being copied into.
    void reserve(size_t n);
    // New slots are left unwritten (fillAbsent() writes them), but for a
    // released column's, which read as absent already.
    void resize(size_t n);
    void push_back(qint64 value)
    {
        resize(m_size + 1);
        set(m_size - 1, value);
    }
    void truncate(size_t n) { resize(std::min(n, m_size)); }
    // Slots [from, from + n) absent.
    void fillAbsent(size_t from, size_t n);
    // n more absent slots, their pages mapped in one call.
    void appendAbsent(size_t n);

    // When no slot has a value: the array's whole pages are given back to
    // the system (all its room reads as absent) and the column reads from
    // the shared array. True when released.
    bool release();
    bool isReleased() const { return m_released; }

private:
    static unsigned shiftOf(Form f)
    {
        switch (f) {
        case Form::Byte:
            return 0;
        case Form::Short:
            return 1;
        case Form::Seconds:
            return 2;
        case Form::Wide:
            break;
        }
        return 3;
    }
    static size_t wordsFor(Form f, size_t n) { return f == Form::Wide ? n : (n * width(f) + 7) / 8 + 1; }
    // value fits the form.
    void put(size_t slot, qint64 value);
    // At least n absent values (zero words), alive for the process's life.
    static const qint64 *absentValues(size_t n);

    // Released: all its room, past the slots too, is zero (absent), so
    // growing within it writes nothing.
    Array m_words;
    size_t m_size = 0;
    Form m_form;
    bool m_released = false;
};
