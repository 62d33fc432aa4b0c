#include "store/JpegDcReader.h"

#include "platform/objectstore/HostTuning.h"
#include "platform/objectstore/PageMemory.h"
#include "platform/ThreadPriority.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace
{

// Zigzag position to natural position; the 16 after the end take a run
// past the last coefficient (damaged data) to the last, as the library does.
constexpr int kNatural[64 + 16] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
                                   40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
                                   29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
                                   47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

constexpr int kLookBits = 11;

int extend(int v, int s)
{
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

struct Huffman {
    bool present = false;
    // By the next kLookBits bits: the code's length (0: longer) and symbol.
    struct Look {
        uint8_t length;
        uint8_t symbol;
    };
    Look look[1 << kLookBits];
    // For AC codes: where a code, its coefficient's bits and the run before
    // it all lie within kLookBits, their length (0: not so), the run and the
    // coefficient.
    struct Fast {
        int16_t value;
        uint8_t run;
        uint8_t length;
    };
    Fast fast[1 << kLookBits];
    // For AC codes of a block whose values are not kept: the codes (with
    // their coefficients' bits) that lie wholly within kLookBits, taken
    // together: their bits (0: not even one), how far they move through the
    // block, and whether the last ends it.
    struct Skip {
        uint8_t length;
        uint8_t advance;
        uint8_t ends;
    };
    Skip skip[1 << kLookBits];
    // Canonical decoding of the longer codes: the largest code of each
    // length (-1: none) and where its symbols begin.
    int32_t maxCode[18];
    int32_t offset[17];
    uint8_t values[256];
    int count = 0;

    bool build(const uint8_t *counts, const uint8_t *symbols, int n, bool dc)
    {
        count = n;
        std::memcpy(values, symbols, size_t(n));
        std::memset(look, 0, sizeof look);
        std::memset(fast, 0, sizeof fast);
        std::memset(skip, 0, sizeof skip);
        int32_t code = 0;
        int k = 0;
        for (int l = 1; l <= 16; ++l) {
            const int c = counts[l - 1];
            offset[l] = k - code;
            for (int i = 0; i < c; ++i, ++k, ++code) {
                if (code >= (int32_t(1) << l))
                    return false; // more codes of this length than there is room for
                if (l <= kLookBits) {
                    const int first = code << (kLookBits - l);
                    for (int j = 0; j < (1 << (kLookBits - l)); ++j)
                        look[first + j] = {uint8_t(l), values[k]};
                }
            }
            maxCode[l] = c ? code - 1 : -1;
            code <<= 1;
        }
        maxCode[17] = INT32_MAX;
        if (dc) {
            for (int i = 0; i < n; ++i)
                if (values[i] > 15)
                    return false;
        } else {
            for (int i = 0; i < (1 << kLookBits); ++i) {
                const int l = look[i].length;
                const int run = look[i].symbol >> 4, s = look[i].symbol & 15;
                if (l == 0 || s == 0 || l + s > kLookBits)
                    continue;
                const int bits = (i >> (kLookBits - l - s)) & ((1 << s) - 1);
                fast[i] = {int16_t(extend(bits, s)), uint8_t(run), uint8_t(l + s)};
            }
            for (int i = 0; i < (1 << kLookBits); ++i) {
                int used = 0, advance = 0;
                bool ends = false;
                while (!ends && advance < 64) {
                    // The code at bit `used`: its bits padded with ones (an
                    // unknown bit must not make a shorter code look whole).
                    const int rest = kLookBits - used;
                    const int at = ((i << used) & ((1 << kLookBits) - 1)) | ((1 << used) - 1);
                    const Look &e = look[at];
                    if (e.length == 0 || e.length > rest)
                        break;
                    const int run = e.symbol >> 4, size = e.symbol & 15;
                    if (e.length + size > rest)
                        break;
                    used += e.length + size;
                    if (size)
                        advance += run + 1;
                    else if (run == 15)
                        advance += 16;
                    else
                        ends = true;
                }
                skip[i] = {uint8_t(used), uint8_t(advance), uint8_t(ends)};
            }
        }
        present = true;
        return true;
    }
};

struct Component {
    int id = 0;
    int h = 1, v = 1;
    int quant = 0;
    int dcTable = 0, acTable = 0;
};

// What the header says, and where the scan's codes begin.
struct Frame {
    int width = 0, height = 0;
    int components = 0;
    Component comp[3];
    int hMax = 1, vMax = 1;
    // Per table, in natural order, as the library keeps them (16 bits).
    int16_t quant[4][64] = {};
    bool quantPresent[4] = {};
    Huffman dc[4], ac[4];
    int restartInterval = 0;
    size_t scanStart = 0;
    bool jfif = false;
    bool adobe = false;

    int mcusPerRow = 0, mcuRows = 0;
    int blocksPerMcu = 0;
    int blockComponent[6] = {};
    // Whether the chroma is read with the 2x2 transform (4:2:0).
    bool chroma2x2 = false;
    int outWidth() const { return (width + 7) / 8; }
    int outHeight() const { return (height + 7) / 8; }
    qint64 mcus() const { return qint64(mcusPerRow) * mcuRows; }
};

uint16_t be16(const uchar *p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

bool parseHeader(const uchar *data, size_t size, Frame &f)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t i = 2;
    bool frame = false;
    while (true) {
        // Fill bytes may precede a marker.
        if (i >= size || data[i] != 0xFF)
            return false;
        while (i < size && data[i] == 0xFF)
            ++i;
        if (i >= size)
            return false;
        const uchar marker = data[i++];
        if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            return false; // nothing of a picture before its scan
        if (i + 2 > size)
            return false;
        const size_t length = be16(data + i);
        if (length < 2 || i + length > size)
            return false;
        const uchar *p = data + i + 2;
        const size_t n = length - 2;
        switch (marker) {
        case 0xC0: // baseline
        case 0xC1: { // extended, Huffman
            if (frame || n < 6)
                return false;
            frame = true;
            if (p[0] != 8)
                return false;
            f.height = be16(p + 1);
            f.width = be16(p + 3);
            f.components = p[5];
            if (f.width == 0 || f.height == 0 || (f.components != 1 && f.components != 3) ||
                n != size_t(6 + 3 * f.components))
                return false;
            for (int c = 0; c < f.components; ++c) {
                Component &k = f.comp[c];
                k.id = p[6 + 3 * c];
                k.h = p[7 + 3 * c] >> 4;
                k.v = p[7 + 3 * c] & 15;
                k.quant = p[8 + 3 * c];
                if (k.h < 1 || k.h > 4 || k.v < 1 || k.v > 4 || k.quant > 3)
                    return false;
            }
            break;
        }
        case 0xC2:
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return false; // progressive, lossless, hierarchical, arithmetic
        case 0xC4: { // Huffman tables
            size_t at = 0;
            while (at < n) {
                if (at + 17 > n)
                    return false;
                const int cls = p[at] >> 4, id = p[at] & 15;
                if (cls > 1 || id > 3)
                    return false;
                int total = 0;
                for (int l = 0; l < 16; ++l)
                    total += p[at + 1 + l];
                if (total > 256 || at + 17 + size_t(total) > n)
                    return false;
                Huffman &h = cls == 0 ? f.dc[id] : f.ac[id];
                if (!h.build(p + at + 1, p + at + 17, total, cls == 0))
                    return false;
                at += 17 + size_t(total);
            }
            break;
        }
        case 0xDB: { // quantisation tables
            size_t at = 0;
            while (at < n) {
                const int precision = p[at] >> 4, id = p[at] & 15;
                if (precision > 1 || id > 3)
                    return false;
                const size_t bytes = precision ? 128 : 64;
                if (at + 1 + bytes > n)
                    return false;
                for (int k = 0; k < 64; ++k) {
                    const int q = precision ? be16(p + at + 1 + 2 * k) : p[at + 1 + k];
                    // Kept as the library's transforms keep them: 16 bits, signed.
                    f.quant[id][kNatural[k]] = int16_t(uint16_t(q));
                }
                f.quantPresent[id] = true;
                at += 1 + bytes;
            }
            break;
        }
        case 0xDD: // restart interval
            if (n != 2)
                return false;
            f.restartInterval = be16(p);
            break;
        case 0xE0:
            if (n >= 5 && std::memcmp(p, "JFIF\0", 5) == 0)
                f.jfif = true;
            break;
        case 0xEE:
            if (n >= 5 && std::memcmp(p, "Adobe", 5) == 0)
                f.adobe = true;
            break;
        case 0xDA: { // the scan
            if (!frame || n < 1)
                return false;
            const int ns = p[0];
            if (ns != f.components || n != size_t(4 + 2 * ns))
                return false; // components in scans of their own
            for (int c = 0; c < ns; ++c) {
                Component &k = f.comp[c];
                if (p[1 + 2 * c] != k.id)
                    return false;
                k.dcTable = p[2 + 2 * c] >> 4;
                k.acTable = p[2 + 2 * c] & 15;
                if (k.dcTable > 3 || k.acTable > 3 || !f.dc[k.dcTable].present || !f.ac[k.acTable].present ||
                    !f.quantPresent[k.quant])
                    return false;
            }
            const uchar *s = p + 1 + 2 * ns;
            if (s[0] != 0 || s[1] != 63 || s[2] != 0)
                return false; // not a sequential scan
            f.scanStart = i + length;
            return true;
        }
        default:
            break; // application data, comments, ...
        }
        i += length;
    }
}

// Sampling this reader knows, and the shape of a unit of blocks (an MCU).
bool layOut(Frame &f)
{
    if (f.components == 1) {
        // One component alone is read block by block, whatever its factors.
        f.hMax = f.vMax = 1;
        f.mcusPerRow = (f.width + 7) / 8;
        f.mcuRows = (f.height + 7) / 8;
        f.blocksPerMcu = 1;
        f.blockComponent[0] = 0;
        return true;
    }
    // RGB samples (said so by an Adobe marker or by the components' names)
    // are left to the library.
    if (f.adobe || (!f.jfif && f.comp[0].id == 'R' && f.comp[1].id == 'G' && f.comp[2].id == 'B'))
        return false;
    const Component &y = f.comp[0];
    for (int c = 1; c < 3; ++c)
        if (f.comp[c].h != 1 || f.comp[c].v != 1)
            return false;
    if (!((y.h == 1 && y.v == 1) || (y.h == 2 && y.v == 1) || (y.h == 2 && y.v == 2)))
        return false;
    f.hMax = y.h;
    f.vMax = y.v;
    f.chroma2x2 = y.h == 2 && y.v == 2;
    f.mcusPerRow = (f.width + 8 * f.hMax - 1) / (8 * f.hMax);
    f.mcuRows = (f.height + 8 * f.vMax - 1) / (8 * f.vMax);
    int b = 0;
    for (int i = 0; i < y.h * y.v; ++i)
        f.blockComponent[b++] = 0;
    f.blockComponent[b++] = 1;
    f.blockComponent[b++] = 2;
    f.blocksPerMcu = b;
    return true;
}

// The post-transform limit of the library: a sample's offset from mid-grey,
// masked to 10 bits, clamped within the nominal range and wrapped beyond it.
inline uchar idctLimit(int64_t x)
{
    const int v = int(x & 1023);
    return v < 128 ? uchar(v + 128) : v < 512 ? 255 : v < 896 ? 0 : uchar(v - 896);
}

inline int64_t descale(int64_t x, int n)
{
    return (x + (int64_t(1) << (n - 1))) >> n;
}

inline uchar dcSample(int dc, int16_t q)
{
    const int z = int(int16_t(dc)) * int(q);
    return idctLimit(descale(z, 3));
}

// The 2x2 transform of a chroma block, without its DC value: its AC
// coefficients give each of the two rows a term E added to 4 × DC × q in the
// first column, and a term T. The DC value enters later (the second thread
// learns it last).
struct ChromaTerms {
    int64_t e[2];
    int64_t t[2];
};

constexpr int64_t kF0720 = 5906, kF0850 = 6967, kF1272 = 10426, kF3624 = 29692;

ChromaTerms chromaTerms(const int16_t *coef, const int16_t *q)
{
    int32_t ws[2][8] = {};
    int64_t e0 = 0;
    for (const int col : {0, 1, 3, 5, 7}) {
        const auto z = [&](int row) { return int64_t(int(coef[row * 8 + col]) * int(q[row * 8 + col])); };
        const int64_t odd = z(7) * -kF0720 + z(5) * kF0850 + z(3) * -kF1272 + z(1) * kF3624;
        if (col == 0) {
            e0 = odd;
            continue;
        }
        const int64_t even = z(0) * (int64_t(1) << 15);
        ws[0][col] = int32_t(descale(even + odd, 13));
        ws[1][col] = int32_t(descale(even - odd, 13));
    }
    ChromaTerms out;
    out.e[0] = descale(e0, 13);
    out.e[1] = descale(-e0, 13);
    for (int r = 0; r < 2; ++r)
        out.t[r] = int64_t(ws[r][7]) * -kF0720 + int64_t(ws[r][5]) * kF0850 + int64_t(ws[r][3]) * -kF1272 +
                   int64_t(ws[r][1]) * kF3624;
    return out;
}

// The four samples of a chroma block (row by row).
void chromaSamples(int dc, int16_t q, const ChromaTerms &t, uchar out[4])
{
    const int64_t z = int64_t(int(int16_t(dc)) * int(q));
    for (int r = 0; r < 2; ++r) {
        const int64_t first = int64_t(int32_t(z * 4 + t.e[r])) * (int64_t(1) << 15);
        out[r * 2] = idctLimit(descale(first + t.t[r], 20));
        out[r * 2 + 1] = idctLimit(descale(first - t.t[r], 20));
    }
}

// The library's YCbCr to RGB tables.
struct ColourTables {
    int crR[256], cbB[256];
    int64_t crG[256], cbG[256];
    ColourTables()
    {
        constexpr int scale = 16;
        const auto fix = [](double x) { return int64_t(x * (1 << scale) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int64_t x = i - 128;
            crR[i] = int((fix(1.40200) * x + (1 << 15)) >> scale);
            cbB[i] = int((fix(1.77200) * x + (1 << 15)) >> scale);
            crG[i] = -fix(0.71414) * x;
            cbG[i] = -fix(0.34414) * x + (1 << 15);
        }
    }
};

const ColourTables &colours()
{
    static const ColourTables tables;
    return tables;
}

inline uchar clamp255(int v)
{
    return uchar(std::clamp(v, 0, 255));
}

inline QRgb rgbOf(int y, int cb, int cr, const ColourTables &t)
{
    return qRgb(clamp255(y + t.crR[cr]), clamp255(y + int((t.cbG[cb] + t.crG[cr]) >> 16)), clamp255(y + t.cbB[cb]));
}

// Reads the scan's bits, its stuffed bytes taken out. Past a marker (or the
// end of the file) it gives zeros, counted apart: a decoder that uses them
// has run out of data.
struct BitReader {
    const uchar *data = nullptr;
    size_t pos = 0, end = 0;
    uint64_t acc = 0; // the next bits, from the top
    int bits = 0;
    uint64_t loaded = 0; // data bytes put into acc
    uint64_t padded = 0; // zero bytes put in past a marker
    bool atMarker = false;
    // A byte of the file whose place among the data bytes is wanted.
    size_t watch = SIZE_MAX;
    uint64_t loadedAtWatch = UINT64_MAX;

    uint64_t position() const { return (loaded + padded) * 8 - uint64_t(bits); }
    bool ranOut() const { return position() > loaded * 8; }

    // Tops the bits up to at least 57 (zeros past a marker).
    inline void refill()
    {
        if (pos + 8 <= end && !atMarker) [[likely]] {
            uint64_t v;
            std::memcpy(&v, data + pos, 8);
            // No 0xFF among the eight: they are all data.
            if ((((~v) - 0x0101010101010101ULL) & v & 0x8080808080808080ULL) == 0) [[likely]] {
                const int n = (64 - bits) / 8;
                v = __builtin_bswap64(v);
                const int filled = bits + 8 * n;
                const uint64_t keep = filled == 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> filled);
                acc |= (v >> bits) & keep;
                if (watch - pos < size_t(n)) [[unlikely]]
                    loadedAtWatch = loaded + (watch - pos);
                pos += size_t(n);
                loaded += uint64_t(n);
                bits = filled;
                return;
            }
        }
        refillByBytes();
    }

    [[gnu::noinline]] void refillByBytes()
    {
        while (bits <= 56) {
            if (atMarker) {
                const int n = (64 - bits) / 8;
                padded += uint64_t(n);
                bits += 8 * n;
                return;
            }
            if (pos + 8 <= end) {
                uint64_t v;
                std::memcpy(&v, data + pos, 8);
                // No 0xFF among the eight: they are all data.
                if ((((~v) - 0x0101010101010101ULL) & v & 0x8080808080808080ULL) == 0) {
                    const int n = (64 - bits) / 8;
                    v = __builtin_bswap64(v);
                    const int filled = bits + 8 * n;
                    const uint64_t keep = filled == 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> filled);
                    acc |= (v >> bits) & keep;
                    if (watch >= pos && watch < pos + size_t(n))
                        loadedAtWatch = loaded + (watch - pos);
                    pos += size_t(n);
                    loaded += uint64_t(n);
                    bits = filled;
                    continue;
                }
            }
            if (pos >= end) {
                atMarker = true;
                continue;
            }
            const size_t at = pos;
            uchar b = data[pos];
            if (b == 0xFF) {
                size_t q = pos + 1;
                while (q < end && data[q] == 0xFF)
                    ++q;
                if (q >= end || data[q] != 0x00) {
                    atMarker = true; // pos stays at the marker
                    continue;
                }
                pos = q + 1;
            } else {
                ++pos;
            }
            if (at == watch)
                loadedAtWatch = loaded;
            acc |= uint64_t(b) << (56 - bits);
            bits += 8;
            ++loaded;
        }
    }

    // The marker the reader stopped at, or 0.
    uchar marker() const
    {
        if (!atMarker || pos >= end)
            return 0;
        size_t q = pos;
        while (q < end && data[q] == 0xFF)
            ++q;
        return q < end ? data[q] : 0;
    }

    // Drops the bits left and steps over the marker it stopped at; false
    // where it is not at one.
    bool skipMarker()
    {
        if (!atMarker || pos >= end)
            return false;
        while (pos < end && data[pos] == 0xFF)
            ++pos;
        if (pos >= end)
            return false;
        ++pos;
        acc = 0;
        bits = 0;
        padded = 0;
        atMarker = false;
        return true;
    }

    // Drops the bits left and goes on from the next byte of the file.
    void resumeAt(size_t at)
    {
        acc = 0;
        bits = 0;
        atMarker = false;
        pos = std::min(at, end);
    }

    uint32_t take(int n)
    {
        const uint32_t v = uint32_t(acc >> (64 - n));
        acc <<= n;
        bits -= n;
        return v;
    }
};

// Decodes one symbol from the bits at the top of acc, or -1 for a code no
// table has.
inline int decodeSymbol(uint64_t &acc, int &bits, const Huffman &h)
{
    const Huffman::Look &e = h.look[acc >> (64 - kLookBits)];
    if (e.length) {
        acc <<= e.length;
        bits -= e.length;
        return e.symbol;
    }
    const uint32_t top = uint32_t(acc >> 48);
    for (int l = kLookBits + 1; l <= 16; ++l) {
        const int32_t code = int32_t(top >> (16 - l));
        if (code <= h.maxCode[l]) {
            const int at = h.offset[l] + code;
            if (at < 0 || at >= h.count)
                return -1;
            acc <<= l;
            bits -= l;
            return h.values[at];
        }
    }
    return -1;
}

// The decoding of the scan, one unit of blocks (an MCU) at a time: its DC
// values, and for chroma read 2x2 the terms of its other coefficients.
struct McuDecoder {
    const Frame &f;
    BitReader r;
    int32_t pred[3] = {0, 0, 0};

    explicit McuDecoder(const Frame &frame)
        : f(frame)
    {
    }

    // False on a code no table has.
    bool decode(int32_t *dc, ChromaTerms *terms)
    {
        // The bits in locals, kept in registers; the reader's own fields
        // are brought up to date around each refill.
        uint64_t acc = r.acc;
        int bits = r.bits;
        const auto fill = [&] {
            if (bits < 32) [[unlikely]] {
                r.acc = acc;
                r.bits = bits;
                r.refill();
                acc = r.acc;
                bits = r.bits;
            }
        };
        const auto take = [&](int n) {
            const uint32_t v = uint32_t(acc >> (64 - n));
            acc <<= n;
            bits -= n;
            return v;
        };
        bool good = true;
        for (int b = 0; b < f.blocksPerMcu && good; ++b) {
            const int c = f.blockComponent[b];
            const Component &k = f.comp[c];
            fill();
            const int s = decodeSymbol(acc, bits, f.dc[k.dcTable]);
            if (s < 0) {
                good = false;
                break;
            }
            const int diff = s ? extend(int(take(s)), s) : 0;
            pred[c] = int32_t(uint32_t(pred[c]) + uint32_t(diff));
            dc[b] = pred[c];
            const Huffman &ac = f.ac[k.acTable];
            if (c > 0 && f.chroma2x2) {
                int16_t coef[64];
                std::memset(coef, 0, sizeof coef);
                good = keepCoefficients(acc, bits, ac, coef, fill);
                *terms++ = chromaTerms(coef, f.quant[k.quant]);
            } else {
                good = skipCoefficients(acc, bits, ac, fill);
            }
        }
        r.acc = acc;
        r.bits = bits;
        return good;
    }

    // Steps over a block's AC coefficients, several codes at a time where
    // they lie within the look-ahead. (The block ends where it would one
    // code at a time: at the end code, or once its 63 are passed.)
    template <class Fill> static bool skipCoefficients(uint64_t &acc, int &bits, const Huffman &ac, const Fill &fill)
    {
        int i = 1;
        while (i < 64) {
            fill();
            const Huffman::Skip &k = ac.skip[acc >> (64 - kLookBits)];
            if (k.length && (k.ends ? i + k.advance < 64 : i + k.advance <= 64)) {
                acc <<= k.length;
                bits -= k.length;
                if (k.ends)
                    return true;
                i += k.advance;
                continue;
            }
            const int rs = decodeSymbol(acc, bits, ac);
            if (rs < 0)
                return false;
            const int run = rs >> 4, size = rs & 15;
            if (size) {
                acc <<= size;
                bits -= size;
                i += run + 1;
            } else if (run == 15) {
                i += 16;
            } else {
                return true;
            }
        }
        return true;
    }

    // A block's AC coefficients, kept in natural order.
    template <class Fill>
    static bool keepCoefficients(uint64_t &acc, int &bits, const Huffman &ac, int16_t *coef, const Fill &fill)
    {
        for (int i = 1; i < 64; ++i) {
            fill();
            const Huffman::Fast &e = ac.fast[acc >> (64 - kLookBits)];
            if (e.length) {
                i += e.run;
                acc <<= e.length;
                bits -= e.length;
                coef[kNatural[i]] = e.value;
                continue;
            }
            const int rs = decodeSymbol(acc, bits, ac);
            if (rs < 0)
                return false;
            const int run = rs >> 4, size = rs & 15;
            if (size) {
                i += run;
                const uint32_t v = uint32_t(acc >> (64 - size));
                acc <<= size;
                bits -= size;
                coef[kNatural[i]] = int16_t(extend(int(v), size));
            } else {
                if (run != 15)
                    break;
                i += 15;
            }
        }
        return true;
    }
};

// Writes one MCU's samples into the picture.
struct Painter {
    const Frame &f;
    QImage &image;
    const ColourTables &t = colours();

    void paint(qint64 mcu, const int32_t *dc, const ChromaTerms *terms) const
    {
        const int mx = int(mcu % f.mcusPerRow), my = int(mcu / f.mcusPerRow);
        const int w = f.outWidth(), h = f.outHeight();
        if (f.components == 1) {
            if (mx < w && my < h)
                image.scanLine(my)[mx] = dcSample(dc[0], f.quant[f.comp[0].quant][0]);
            return;
        }
        const int16_t qy = f.quant[f.comp[0].quant][0];
        const int16_t *qb = f.quant[f.comp[1].quant], *qr = f.quant[f.comp[2].quant];
        const int nY = f.hMax * f.vMax;
        const int x0 = mx * f.hMax, y0 = my * f.vMax;
        uchar cb[4], cr[4];
        if (f.chroma2x2) {
            chromaSamples(dc[nY], qb[0], terms[0], cb);
            chromaSamples(dc[nY + 1], qr[0], terms[1], cr);
        }
        const uchar cb1 = f.chroma2x2 ? 0 : dcSample(dc[nY], qb[0]);
        const uchar cr1 = f.chroma2x2 ? 0 : dcSample(dc[nY + 1], qr[0]);
        for (int by = 0; by < f.vMax; ++by) {
            const int y = y0 + by;
            if (y >= h)
                break;
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int bx = 0; bx < f.hMax; ++bx) {
                const int x = x0 + bx;
                if (x >= w)
                    break;
                const int luma = dcSample(dc[by * f.hMax + bx], qy);
                const int at = by * 2 + bx;
                line[x] = f.chroma2x2 ? rgbOf(luma, cb[at], cr[at], t) : rgbOf(luma, cb1, cr1, t);
            }
        }
    }
};

struct FreeRoom {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Room = std::unique_ptr<T[], FreeRoom>;

// Room for a count of plain values, not yet written. A large room asked
// for is laid on the system's large pages where their faults are dear (see
// HostTuning): on such a machine a 5 MB file is read into ordinary pages in
// ten times the time. (The second thread's units, of which it fills an
// unknown part, take ordinary pages, mapped a run at a time as it goes.)
template <class T> Room<T> roomFor(qint64 n, bool large = false)
{
    const size_t bytes = size_t(std::max<qint64>(n, 1)) * sizeof(T);
    if (!large || bytes < PageMemory::kLargePage / 2)
        return Room<T>(static_cast<T *>(std::malloc(bytes)));
    const size_t size = PageMemory::roundUp(bytes, PageMemory::kLargePage);
    auto *memory = static_cast<T *>(std::aligned_alloc(PageMemory::kLargePage, size));
    HostTuning::adviseHugePages(memory, size);
    return Room<T>(memory);
}

// The second thread's work: units of blocks decoded from a byte in the
// middle of the scan, as if one began there, with DC values counted from
// zero. After a code no table has it begins again at the next byte, a new
// chain: what it decoded before cannot be where the first thread meets it,
// or the scan itself holds that bad code.
struct Speculation {
    const Frame &f;
    qint64 capacity;
    size_t start = 0; // the byte it began at
    Room<uint64_t> at;       // per unit: where it begins, in bits from start
    Room<uint8_t> opens;     // per unit: 1 where a chain begins
    Room<int32_t> dc;        // per unit: blocksPerMcu values
    Room<ChromaTerms> terms; // per unit: two, for 4:2:0
    std::atomic<qint64> published{0};
    std::atomic<qint64> needed{-1}; // once met: how many units to decode
    std::atomic<qint64> lastBad{-1}; // the unit last found bad
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    int firstRestart = -1; // the number of the restart marker it began after

    Speculation(const Frame &frame, qint64 units)
        : f(frame)
        , capacity(units)
        , at(roomFor<uint64_t>(units))
        , opens(roomFor<uint8_t>(units))
        , dc(roomFor<int32_t>(units * frame.blocksPerMcu))
        , terms(frame.chroma2x2 ? roomFor<ChromaTerms>(units * 2) : nullptr)
    {
    }

    bool ready() const { return at && opens && dc && (terms || !f.chroma2x2); }

    void run(const uchar *data, size_t end)
    {
        McuDecoder d(f);
        d.r.data = data;
        d.r.pos = start;
        d.r.end = end;
        qint64 n = 0;
        bool open = true;
        int sinceRestart = 0;
        int nextRestart = (firstRestart + 1) & 7;
        const qint64 prefaultStep = 4096;
        while (n < capacity && !stop.load(std::memory_order_relaxed)) {
            const qint64 want = needed.load(std::memory_order_acquire);
            if (want >= 0 && n >= want)
                break;
            if (n % prefaultStep == 0) {
                const qint64 m = std::min(prefaultStep, capacity - n);
                PageMemory::prefault(at.get() + n, size_t(m) * sizeof(uint64_t));
                PageMemory::prefault(dc.get() + n * f.blocksPerMcu, size_t(m * f.blocksPerMcu) * sizeof(int32_t));
                if (terms)
                    PageMemory::prefault(terms.get() + n * 2, size_t(m * 2) * sizeof(ChromaTerms));
            }
            if (f.restartInterval && sinceRestart == f.restartInterval) {
                d.r.refill();
                if (d.r.marker() == 0xD9 && !d.r.ranOut())
                    break; // the end of the scan
                if (d.r.marker() != 0xD0 + nextRestart || d.r.ranOut() || !d.r.skipMarker()) {
                    if (!resync(d, n))
                        break;
                    open = true;
                    sinceRestart = 0;
                    continue;
                }
                nextRestart = (nextRestart + 1) & 7;
                sinceRestart = 0;
                d.pred[0] = d.pred[1] = d.pred[2] = 0;
            }
            const uint64_t begins = d.r.position();
            if (!d.decode(dc.get() + n * f.blocksPerMcu, terms ? terms.get() + n * 2 : nullptr)) {
                lastBad.store(n, std::memory_order_release);
                if (!resync(d, n))
                    break;
                open = true;
                sinceRestart = 0;
                continue;
            }
            if (d.r.ranOut())
                break; // the scan ended within this unit
            at[n] = begins;
            opens[n] = open ? 1 : 0;
            open = false;
            ++sinceRestart;
            ++n;
            published.store(n, std::memory_order_release);
        }
        done.store(true, std::memory_order_release);
    }

    // Begins a new chain after a bad code, at the next byte. (The bits
    // dropped were counted among the data, so places stay comparable with
    // the first thread's.) Where restarts are used it began just after a
    // restart marker, in step with the scan from its first bit: a bad code
    // or a restart out of place is the scan's own, and it ends.
    bool resync(McuDecoder &d, qint64 n)
    {
        d.pred[0] = d.pred[1] = d.pred[2] = 0;
        if (n >= capacity || f.restartInterval)
            return false;
        d.r.resumeAt(d.r.pos);
        return d.r.pos < d.r.end;
    }
};

} // namespace

namespace
{

// A scan shorter than this is decoded by one thread: a thread's start and
// the meeting cost more than half of its decoding.
constexpr size_t kWorthSplitting = 192 * 1024;

bool prepared(const uchar *data, size_t size, Frame &f)
{
    return parseHeader(data, size, f) && layOut(f);
}

// Where the second thread begins: a data byte (neither 0xFF nor the byte
// after one) at about the fraction asked of the scan; where restarts are
// used, just after the first restart marker from there. 0 where none is.
size_t splitPoint(const Frame &f, const uchar *data, size_t end, double split, int *restartNumber)
{
    const size_t scan = end - f.scanStart;
    size_t p = f.scanStart + size_t(double(scan) * std::clamp(split, 0.0, 1.0));
    if (f.restartInterval) {
        while (p + 1 < end && !(data[p] == 0xFF && data[p + 1] >= 0xD0 && data[p + 1] <= 0xD7))
            ++p;
        if (p + 1 >= end)
            return 0;
        *restartNumber = data[p + 1] - 0xD0;
        return p + 2;
    }
    while (p < end && p > f.scanStart && (data[p] == 0xFF || data[p - 1] == 0xFF))
        ++p;
    return p < end && p > f.scanStart ? p : 0;
}

// Stops and waits for the second thread, whatever way the reading ends.
struct Beside {
    std::unique_ptr<Speculation> work;
    std::thread thread;
    ~Beside() { end(); }
    void end()
    {
        if (work)
            work->stop.store(true, std::memory_order_relaxed);
        join();
    }
    // Waits for it to decode what it was asked to.
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
};

// Just past the scan's end marker (or the end of the bytes): nothing after
// it is the picture's. Phones append other pictures there (a depth map, a
// second size); the scan's own bytes hold no 0xFF 0xD9, stuffed as they are.
size_t endOfScan(const uchar *data, size_t size, size_t from)
{
    const uchar *p = data + from;
    const uchar *const end = data + size;
    while (p < end) {
        p = static_cast<const uchar *>(std::memchr(p, 0xFF, size_t(end - p)));
        if (!p || p + 1 >= end)
            break;
        if (p[1] == 0xD9)
            return size_t(p + 2 - data);
        ++p;
    }
    return size;
}

QImage decodeScan(const uchar *data, size_t whole, const Frame &f, const JpegDcReader::Options &o)
{
    const size_t size = endOfScan(data, whole, f.scanStart);
    const int w = f.outWidth(), h = f.outHeight();
    if (o.maxPixels > 0 && qint64(w) * h > o.maxPixels)
        return {};
    // Every block takes two bits at least (its DC code, its end code): a
    // scan too short for its blocks is cut short, whatever its header says,
    // and no room is made for it.
    const qint64 total = f.mcus();
    const qint64 scanBits = qint64(size - f.scanStart) * 8;
    if (scanBits / (2 * f.blocksPerMcu) < total)
        return {};
    QImage image(w, h, f.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    PageMemory::prefault(image.bits(), size_t(image.sizeInBytes()));
    const Painter painter{f, image};

    Beside beside;
    const int threads = o.threads > 0 ? o.threads : QThread::idealThreadCount();
    if (threads >= 2 && total >= 16 && (o.threads > 0 || size - f.scanStart >= kWorthSplitting)) {
        int restartNumber = -1;
        if (const size_t at = splitPoint(f, data, size, o.split, &restartNumber)) {
            auto work = std::make_unique<Speculation>(f, total);
            if (work->ready()) {
                work->start = at;
                work->firstRestart = restartNumber;
                Speculation *s = work.get();
                try {
                    beside.thread = std::thread([s, data, size] {
                        // Only a processor no one else wants: a panel made
                        // while its photo is read is not slowed, and the
                        // first thread never waits for this one.
                        ThreadPriority::lowerToSpareTime();
                        s->run(data, size);
                    });
                    beside.work = std::move(work);
                } catch (const std::system_error &) {
                    // No thread: one decodes it all.
                }
            }
        }
    }

    McuDecoder d(f);
    d.r.data = data;
    d.r.pos = f.scanStart;
    d.r.end = size;
    Speculation *s = beside.work.get();
    if (s)
        d.r.watch = s->start;
    // Past this many bits beyond the second thread's start without meeting
    // it, it is stopped.
    const uint64_t giveUp = std::max<uint64_t>(uint64_t(size - f.scanStart), 4096) * 2;
    int32_t dc[6];
    ChromaTerms terms[2];
    int sinceRestart = 0, nextRestart = 0;
    // Once met: the second thread's unit metUnit is this scan's unit met,
    // and its DC values are moved by offset.
    qint64 met = -1, metUnit = -1, need = -1;
    int32_t offset[3] = {0, 0, 0};
    qint64 j = 0; // the second thread's first unit not behind this one
    for (qint64 m = 0; m < total; ++m) {
        if (f.restartInterval && sinceRestart == f.restartInterval) {
            d.r.refill();
            if (d.r.ranOut() || d.r.marker() != 0xD0 + nextRestart || !d.r.skipMarker())
                return {};
            nextRestart = (nextRestart + 1) & 7;
            sinceRestart = 0;
            d.pred[0] = d.pred[1] = d.pred[2] = 0;
        }
        if (s && met < 0) {
            d.r.refill();
            if (d.r.loadedAtWatch != UINT64_MAX && d.r.position() >= d.r.loadedAtWatch * 8) {
                const uint64_t local = d.r.position() - d.r.loadedAtWatch * 8;
                const qint64 seen = s->published.load(std::memory_order_acquire);
                while (j < seen && s->at[j] < local)
                    ++j;
                if (j < seen && s->at[j] == local) {
                    met = m;
                    metUnit = j;
                    need = metUnit + (total - m);
                    s->needed.store(need, std::memory_order_release);
                    if (!f.restartInterval) {
                        // Its running DC values began from zero where its
                        // chain began. (Where restarts are used it began at
                        // one, and both count from zero after each.)
                        const int32_t *before = s->opens[metUnit] ? nullptr : s->dc.get() + (metUnit - 1) * f.blocksPerMcu;
                        for (int k = 0; k < f.blocksPerMcu; ++k) {
                            const int c = f.blockComponent[k];
                            offset[c] = int32_t(uint32_t(d.pred[c]) - uint32_t(before ? before[k] : 0));
                        }
                    }
                } else if ((j >= seen && s->done.load(std::memory_order_acquire)) || local > giveUp) {
                    beside.end();
                    s = nullptr;
                }
            }
        }
        // Met: both go on to the end, this thread from the meeting and the
        // other from where it is. Its units are taken once it has them all;
        // a thread it shares a processor with, or a busy machine, then never
        // makes this one wait.
        if (met >= 0 && s->published.load(std::memory_order_acquire) >= need) {
            // A bad code after the meeting is the scan's own.
            if (s->lastBad.load(std::memory_order_acquire) >= metUnit)
                return {};
            for (qint64 u = m; u < total; ++u) {
                const int32_t *from = s->dc.get() + (metUnit + u - met) * f.blocksPerMcu;
                for (int k = 0; k < f.blocksPerMcu; ++k)
                    dc[k] = int32_t(uint32_t(from[k]) + uint32_t(offset[f.blockComponent[k]]));
                painter.paint(u, dc, s->terms ? s->terms.get() + (metUnit + u - met) * 2 : nullptr);
            }
            return image;
        }
        if (!d.decode(dc, terms))
            return {};
        painter.paint(m, dc, terms);
        ++sinceRestart;
    }
    return d.r.ranOut() ? QImage() : image;
}

} // namespace

QImage JpegDcReader::read(const uchar *bytes, size_t size, const Options &options)
{
    // Its tables take some 150 KB: not on a worker's stack.
    const auto f = std::make_unique<Frame>();
    if (!bytes || !prepared(bytes, size, *f))
        return {};
    return decodeScan(bytes, size, *f, options);
}

QImage JpegDcReader::read(const QString &path, const Options &options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size < 4 || size > (qint64(1) << 31))
        return {};
    // Read, not mapped: a file cut short by another program while it is
    // mapped would end the process.
    const auto bytes = roomFor<uchar>(size + 8, true);
    if (!bytes)
        return {};
    PageMemory::prefault(bytes.get(), size_t(size));
    if (file.read(reinterpret_cast<char *>(bytes.get()), size) != size)
        return {};
    return read(bytes.get(), size_t(size), options);
}

QImage JpegDcReader::read(const QString &path)
{
    return read(path, Options());
}

QSize JpegDcReader::eighthSize(const uchar *bytes, size_t size)
{
    const auto f = std::make_unique<Frame>();
    if (!bytes || !prepared(bytes, size, *f))
        return {};
    return QSize(f->outWidth(), f->outHeight());
}
