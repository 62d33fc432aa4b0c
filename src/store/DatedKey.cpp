#include "store/DatedKey.h"

// LSD radix sort, 11 bits a pass; a pass in which every key has the same
// digit is skipped (dates of a store share their high bits).
void DatedKey::sort(std::vector<DatedKey> &keys)
{
    constexpr int Bits = 11;
    constexpr size_t Buckets = size_t(1) << Bits;
    const size_t n = keys.size();
    if (n < 2)
        return;
    std::vector<DatedKey> buffer(n);
    std::vector<size_t> count(Buckets);
    constexpr quint64 Sign = quint64(1) << 63;
    const auto pass = [&](auto digitOf) {
        std::fill(count.begin(), count.end(), 0);
        for (const DatedKey &k : keys)
            ++count[digitOf(k)];
        if (count[digitOf(keys.front())] == n)
            return;
        size_t sum = 0;
        for (size_t &c : count) {
            const size_t here = c;
            c = sum;
            sum += here;
        }
        for (const DatedKey &k : keys)
            buffer[count[digitOf(k)]++] = k;
        keys.swap(buffer);
    };
    for (int shift = 0; shift < 32; shift += Bits)
        pass([shift](const DatedKey &k) { return size_t((k.before >> shift) & (Buckets - 1)); });
    for (int shift = 0; shift < 64; shift += Bits)
        pass([shift](const DatedKey &k) {
            return size_t(((quint64(k.first) ^ Sign) >> shift) & (Buckets - 1));
        });
}
