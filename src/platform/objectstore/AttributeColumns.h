#pragma once

#include <QString>
#include <limits>
#include <vector>

// The attribute values of every record of one kind, one array per attribute
// (a record is a slot across them): a list that reads a few fields of many
// records touches little memory. Numbers, Booleans and dates (UTC
// milliseconds) are 64-bit integers, decimals their double's bits; Absent
// marks a missing value. Texts are QStrings, a null QString when absent.
struct AttributeColumns {
    static constexpr qint64 Absent = std::numeric_limits<qint64>::min();

    std::vector<std::vector<qint64>> numeric;
    std::vector<std::vector<QString>> text;
    quint32 size = 0;

    AttributeColumns(int numericCount, int textCount) : numeric(size_t(numericCount)), text(size_t(textCount))
    {
    }

    // A new slot with every value absent.
    quint32 append()
    {
        for (auto &c : numeric)
            c.push_back(Absent);
        for (auto &c : text)
            c.emplace_back();
        return size++;
    }
    void reserve(size_t n)
    {
        for (auto &c : numeric)
            c.reserve(n);
        for (auto &c : text)
            c.reserve(n);
    }
};
