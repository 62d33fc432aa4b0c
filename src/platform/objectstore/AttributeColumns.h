#pragma once

#include "platform/objectstore/ColumnAllocator.h"
#include "platform/objectstore/ColumnBlock.h"
#include "platform/objectstore/NumberColumn.h"
#include "platform/objectstore/PageMemory.h"
#include "platform/objectstore/Schema.h"
#include "platform/objectstore/TextColumn.h"

#include <QString>
#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

class Record;

// The attribute values of every record of one kind, one array per attribute
// (a record is a slot across them): a list that reads a few fields of many
// records touches little memory. Numbers, Booleans and dates (UTC
// milliseconds) read as 64-bit integers (held narrower while they fit),
// decimals as their double's bits; Absent marks a missing value (see
// NumberColumn). Texts are TextColumns (a null QString when absent).
// To-one links are kept the same way, and so is each slot's record (nullptr
// once it is deleted), so a scan reads no record it does not keep.
struct AttributeColumns {
    static constexpr qint64 Absent = NumberColumn::Absent;

    template <class T> using Column = std::vector<T, ColumnAllocator<T>>;

    ColumnBlock block; // first: the arrays below take their room from it
    std::vector<NumberColumn> numeric;
    std::vector<TextColumn> text;
    std::vector<Column<Record *>> toOne; // by the relationship's slot
    Column<Record *> records;
    quint32 size = 0;
    // Room every array has (so far) and, while the arrays are being moved to
    // a larger one insert by insert, that room and the next array to move.
    size_t room = 0;
    size_t growingTo = 0;
    size_t nextToGrow = 0;

    // The columns of a kind, each number column in its attribute's narrow
    // form.
    explicit AttributeColumns(const EntityDescription &ent)
        : AttributeColumns(ent.numericCount, ent.textCount, ent.toOneCount)
    {
        for (const auto &a : ent.attributes)
            if (a.type != AttributeType::Text)
                numeric[size_t(a.column)] = NumberColumn(&block, narrowForm(a.type));
    }
    // Number columns all 64-bit.
    AttributeColumns(int numericCount, int textCount, int toOneCount)
        : numeric(size_t(numericCount), NumberColumn(&block)),
          toOne(size_t(toOneCount), Column<Record *>(ColumnAllocator<Record *>(&block))),
          records(ColumnAllocator<Record *>(&block))
    {
        text.reserve(size_t(textCount));
        for (int i = 0; i < textCount; ++i)
            text.emplace_back(&block);
    }
    // The form a number column of type t begins in. Decimals stay 64-bit:
    // their double's bits have no exact narrower form.
    static NumberColumn::Form narrowForm(AttributeType t)
    {
        switch (t) {
        case AttributeType::Boolean:
            return NumberColumn::Form::Byte;
        case AttributeType::Integer:
            return NumberColumn::Form::Short;
        case AttributeType::Date:
            return NumberColumn::Form::Seconds;
        default:
            return NumberColumn::Form::Wide;
        }
    }
    // The arrays point into block.
    AttributeColumns(const AttributeColumns &) = delete;
    AttributeColumns &operator=(const AttributeColumns &) = delete;

    // A new slot for record with every value absent and no links.
    quint32 append(Record *record)
    {
        growAhead();
        for (auto &c : numeric)
            c.push_back(Absent);
        for (auto &c : text)
            c.appendAbsent();
        for (auto &c : toOne)
            c.push_back(nullptr);
        records.push_back(record);
        return size++;
    }
    // n more slots with every value absent and no record yet, filled in by
    // the load (one pass per array instead of one step per row).
    void grow(size_t n)
    {
        for (auto &c : numeric)
            c.appendAbsent(n);
        for (auto &c : text)
            c.appendAbsent(n);
        for (auto &c : toOne)
            extend(c, n, static_cast<Record *>(nullptr));
        extend(records, n, static_cast<Record *>(nullptr));
        size += quint32(n);
        room = std::max(room, size_t(size));
    }
    // n more slots whose values are not written yet: fillAbsent() writes
    // them. The parts of a load each fill their own rows, so the arrays'
    // fresh pages are first touched by those threads at once instead of all
    // by this one.
    void growUnfilled(size_t n)
    {
        for (auto &c : numeric)
            c.resize(c.size() + n);
        for (auto &c : text)
            c.appendUnfilled(n);
        for (auto &c : toOne)
            c.resize(c.size() + n);
        records.resize(records.size() + n);
        size += quint32(n);
        room = std::max(room, size_t(size));
    }
    // Slots [from, from + n): every value absent, no links and no record.
    void fillAbsent(size_t from, size_t n)
    {
        for (auto &c : numeric)
            c.fillAbsent(from, n);
        for (auto &c : text)
            c.fillAbsent(from, n);
        for (auto &c : toOne)
            std::fill_n(c.data() + from, n, nullptr);
        std::fill_n(records.data() + from, n, nullptr);
    }
    // Drops the slots from n on (grown but not filled).
    void truncate(quint32 n)
    {
        if (n >= size)
            return;
        for (auto &c : numeric)
            c.truncate(n);
        for (auto &c : text)
            c.truncate(n);
        for (auto &c : toOne)
            c.resize(n);
        records.resize(n);
        size = n;
    }
    // n more elements of value v, their pages mapped in one call (a load
    // fills a hundred thousand slots of every array at once).
    template <class T> static void extend(Column<T> &c, size_t n, T v)
    {
        c.reserve(c.size() + n);
        PageMemory::prefault(c.data() + c.size(), n * sizeof(T));
        c.resize(c.size() + n, v);
    }
    // Room for n slots; when that is much, in one block of large pages.
    void reserve(size_t n)
    {
        size_t bytes = 0;
        const auto need = [&](size_t capacity, size_t element) {
            if (n > capacity)
                bytes += (n - capacity) * element + alignof(std::max_align_t);
        };
        for (const auto &c : numeric)
            if (const size_t wanted = c.bytesWanted(n))
                bytes += wanted + alignof(std::max_align_t);
        for (const auto &c : text)
            need(c.capacity(), sizeof(quint32));
        for (const auto &c : toOne)
            need(c.capacity(), sizeof(Record *));
        need(records.capacity(), sizeof(Record *));
        block.prepare(bytes);
        for (auto &c : numeric)
            c.reserve(n);
        for (auto &c : text) {
            c.reserve(n);
            c.reserveTexts(n);
        }
        for (auto &c : toOne)
            c.reserve(n);
        records.reserve(n);
        room = std::max(room, n);
        if (growingTo <= room)
            growingTo = 0;
    }

    size_t arrayCount() const { return numeric.size() + text.size() + toOne.size() + 1; }
    // Room for n slots in array i (numeric, text, toOne, records in turn);
    // true when that moved its values (a released number column has none to
    // move).
    bool reserveArray(size_t i, size_t n)
    {
        const auto grow = [n](auto &c) {
            if (c.capacity() >= n)
                return false;
            c.reserve(n);
            return true;
        };
        if (i < numeric.size())
            return numeric[i].isReleased() ? (numeric[i].reserve(n), false) : grow(numeric[i]);
        i -= numeric.size();
        if (i < text.size())
            return grow(text[i]);
        i -= text.size();
        return i < toOne.size() ? grow(toOne[i]) : grow(records);
    }

private:
    // Inserts past the room a load reserved would move every array of the
    // kind at one insert (tens of megabytes at a large kind, a long stall).
    // Once the room left falls under a margin of at least one insert per
    // array, each insert moves one array to a room half as large again, so
    // every array has moved before the room runs out. Small arrays move at
    // once (little to copy), and so do all when too few inserts are left
    // before the room runs out (the arrays would move themselves anyway).
    // The room past the values is never written: it costs no memory until
    // used.
    void growAhead()
    {
        static constexpr size_t kSmall = 1024;
        const size_t arrays = arrayCount();
        if (growingTo == 0) {
            const size_t margin = std::max({size_t(64), arrays, room / 16});
            if (size_t(size) + margin < room)
                return;
            growingTo = std::max(room + room / 2, size_t(size) + 2 * margin);
            nextToGrow = 0;
        }
        const bool atOnce = room < kSmall || size_t(size) + arrays - nextToGrow > room;
        while (nextToGrow < arrays)
            if (reserveArray(nextToGrow++, growingTo) && !atOnce)
                break;
        if (nextToGrow == arrays) {
            room = growingTo;
            growingTo = 0;
        }
    }
};
