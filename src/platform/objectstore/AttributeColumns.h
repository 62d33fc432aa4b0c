#pragma once

#include "platform/objectstore/PageMemory.h"
#include "platform/objectstore/TextColumn.h"

#include <QString>
#include <limits>
#include <vector>

class Record;

// The attribute values of every record of one kind, one array per attribute
// (a record is a slot across them): a list that reads a few fields of many
// records touches little memory. Numbers, Booleans and dates (UTC
// milliseconds) are 64-bit integers, decimals their double's bits; Absent
// marks a missing value. Texts are TextColumns (a null QString when absent).
// To-one links are kept the same way, and so is each slot's record (nullptr
// once it is deleted), so a scan reads no record it does not keep.
struct AttributeColumns {
    static constexpr qint64 Absent = std::numeric_limits<qint64>::min();

    std::vector<std::vector<qint64>> numeric;
    std::vector<TextColumn> text;
    std::vector<std::vector<Record *>> toOne; // by the relationship's slot
    std::vector<Record *> records;
    quint32 size = 0;

    AttributeColumns(int numericCount, int textCount, int toOneCount)
        : numeric(size_t(numericCount)), text(size_t(textCount)), toOne(size_t(toOneCount))
    {
    }

    // A new slot for record with every value absent and no links.
    quint32 append(Record *record)
    {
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
            extend(c, n, Absent);
        for (auto &c : text)
            c.appendAbsent(n);
        for (auto &c : toOne)
            extend(c, n, static_cast<Record *>(nullptr));
        extend(records, n, static_cast<Record *>(nullptr));
        size += quint32(n);
    }
    // Drops the slots from n on (grown but not filled).
    void truncate(quint32 n)
    {
        if (n >= size)
            return;
        for (auto &c : numeric)
            c.resize(n);
        for (auto &c : text)
            c.truncate(n);
        for (auto &c : toOne)
            c.resize(n);
        records.resize(n);
        size = n;
    }
    // n more elements of value v, their pages mapped in one call (a load
    // fills a hundred thousand slots of every array at once).
    template <class T> static void extend(std::vector<T> &c, size_t n, T v)
    {
        c.reserve(c.size() + n);
        PageMemory::prefault(c.data() + c.size(), n * sizeof(T));
        c.resize(c.size() + n, v);
    }
    void reserve(size_t n)
    {
        for (auto &c : numeric)
            c.reserve(n);
        for (auto &c : text) {
            c.reserve(n);
            c.reserveTexts(n);
        }
        for (auto &c : toOne)
            c.reserve(n);
        records.reserve(n);
    }
};
