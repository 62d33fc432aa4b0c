#pragma once

#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <vector>

// A row's sort key of two numbers, ordered by a date first and then by a
// second number: for the lists a second date, held as how far it lies
// before the first (ascending then), for the dashboard a title's rank. The
// keys are 16 bytes, and a stable radix sort orders a million of them
// without a comparison.
struct DatedKey {
    qint64 first;
    quint32 before; // the second number: first - second, plus Slack, for dates
    quint32 row;    // what the key is for; not compared

    // The second date lies less than a second after the first (a due date
    // within the last second of its day is after that day's end) and at
    // most a day or two before it; one more than 49 days before it would
    // order as the farthest that can be held.
    static constexpr qint64 Slack = 1000;
    static DatedKey of(qint64 first, qint64 second, quint32 row)
    {
        const qint64 before = first - second + Slack;
        return {first, quint32(std::clamp<qint64>(before, 0, std::numeric_limits<quint32>::max())), row};
    }
    bool sameDates(const DatedKey &o) const { return first == o.first && before == o.before; }

    // Stable sort by (first ascending, before ascending): keys that tie keep
    // their order.
    static void sort(std::vector<DatedKey> &keys);
};
static_assert(sizeof(DatedKey) == 16);
