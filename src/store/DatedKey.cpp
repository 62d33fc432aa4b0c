#include "store/DatedKey.h"

#include <memory>

// LSD radix sort, 11 bits a pass; a pass in which every key has the same
// digit is skipped (dates of a store share their high bits).
void DatedKey::sort(std::vector<DatedKey> &keys)
{
    constexpr int Bits = 11;
    constexpr size_t Buckets = size_t(1) << Bits;
    const size_t n = keys.size();
    if (n < 2)
        return;
    // Passes go back and forth between the keys and a buffer left
    // unwritten until a pass fills it.
    const auto buffer = std::make_unique_for_overwrite<DatedKey[]>(n);
    DatedKey *from = keys.data(), *to = buffer.get();
    std::vector<size_t> count(Buckets);
    constexpr quint64 Sign = quint64(1) << 63;
    const auto pass = [&](auto digitOf) {
        std::fill(count.begin(), count.end(), 0);
        for (size_t i = 0; i < n; ++i)
            ++count[digitOf(from[i])];
        if (count[digitOf(from[0])] == n)
            return;
        size_t sum = 0;
        for (size_t &c : count) {
            const size_t here = c;
            c = sum;
            sum += here;
        }
        for (size_t i = 0; i < n; ++i)
            to[count[digitOf(from[i])]++] = from[i];
        std::swap(from, to);
    };
    for (int shift = 0; shift < 32; shift += Bits)
        pass([shift](const DatedKey &k) { return size_t((k.before >> shift) & (Buckets - 1)); });
    for (int shift = 0; shift < 64; shift += Bits)
        pass([shift](const DatedKey &k) {
            return size_t(((quint64(k.first) ^ Sign) >> shift) & (Buckets - 1));
        });
    if (from != keys.data())
        std::copy(from, from + n, keys.data());
}
