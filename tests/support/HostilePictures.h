#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSize>
#include <QtEndian>
#include <vector>

// Pictures made by hand whose headers ask for far more work than their
// bytes suggest, as a hostile or broken file does, and the size each one
// declares (a reader that decodes one tells that size to its watcher).
namespace HostilePictures
{
inline void put16(QByteArray &b, int v)
{
    b.append(char(v >> 8 & 0xFF)).append(char(v & 0xFF));
}

inline void segment(QByteArray &b, uchar marker, const QByteArray &body)
{
    b.append(char(0xFF)).append(char(marker));
    put16(b, int(body.size()) + 2);
    b.append(body);
}

// A grey JPEG's start: quantisation of ones, one DC code ('0' for a zero
// difference) and one AC code ('0' for `acSymbol`), and the frame.
inline QByteArray greyFrame(uchar sof, const QSize &size, uchar acSymbol)
{
    QByteArray b("\xFF\xD8", 2);
    QByteArray dqt(1, 0);
    dqt.append(QByteArray(64, 1));
    segment(b, 0xDB, dqt);
    QByteArray frame(1, 8);
    put16(frame, size.height());
    put16(frame, size.width());
    frame.append(char(1)).append(char(1)).append(char(0x11)).append(char(0));
    segment(b, sof, frame);
    QByteArray counts(16, 0);
    counts[0] = 1;
    QByteArray dht;
    dht.append(char(0x00)).append(counts).append(char(0));
    dht.append(char(0x10)).append(counts).append(char(acSymbol));
    segment(b, 0xC4, dht);
    return b;
}

inline void scanHeader(QByteArray &b, int ss, int se)
{
    QByteArray sos;
    sos.append(char(1)).append(char(1)).append(char(0x00));
    sos.append(char(ss)).append(char(se)).append(char(0));
    segment(b, 0xDA, sos);
}

inline qint64 blocksOf(const QSize &size)
{
    return qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
}

// A baseline grey picture of mid grey: two bits a block.
inline QByteArray baseline(const QSize &size)
{
    QByteArray b = greyFrame(0xC0, size, 0x00);
    scanHeader(b, 0, 63);
    b.append(QByteArray((blocksOf(size) * 2 + 7) / 8, 0));
    b.append("\xFF\xD9", 2);
    return b;
}

// A progressive grey picture of `scans` scans: a DC scan, then AC scans of
// a few bytes each (runs of 32767 empty blocks), each of which a decoder
// passes over every block for.
inline QByteArray progressive(const QSize &size, int scans)
{
    QByteArray b = greyFrame(0xC2, size, 0xE0);
    scanHeader(b, 0, 0);
    b.append(QByteArray((blocksOf(size) + 7) / 8, 0));
    // EOB14 ('0') with its 14 bits all ones: a run of 32767 blocks.
    QByteArray ac;
    {
        std::vector<bool> bits;
        for (qint64 left = blocksOf(size); left > 0; left -= 32767) {
            bits.push_back(false);
            bits.insert(bits.end(), 14, true);
        }
        while (bits.size() % 8)
            bits.push_back(true);
        for (size_t i = 0; i < bits.size(); i += 8) {
            uchar byte = 0;
            for (size_t j = 0; j < 8; ++j)
                byte = uchar(byte << 1 | (bits[i + j] ? 1 : 0));
            ac.append(char(byte));
            if (byte == 0xFF)
                ac.append(char(0));
        }
    }
    for (int i = 1; i < scans; ++i) {
        scanHeader(b, 1, 63);
        b.append(ac);
    }
    b.append("\xFF\xD9", 2);
    return b;
}

// A baseline JPEG whose header declares `size`, with a few bytes of data.
inline QByteArray declaring(const QSize &size)
{
    QByteArray b = greyFrame(0xC0, size, 0x00);
    scanHeader(b, 0, 63);
    b.append(QByteArray(4096, 0));
    b.append("\xFF\xD9", 2);
    return b;
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// A PNG whose header declares `size` (and whose data is one empty block),
// of `depth` bits a channel and PNG colour type `colour` (2 RGB, 6 RGBA).
inline QByteArray pngDeclaring(const QSize &size, int depth = 8, int colour = 2)
{
    QByteArray b("\x89PNG\r\n\x1A\n", 8);
    const auto chunk = [&](const char *type, const QByteArray &body) {
        QByteArray length(4, 0);
        qToBigEndian(quint32(body.size()), length.data());
        b.append(length);
        const QByteArray typed = QByteArray(type, 4) + body;
        b.append(typed);
        QByteArray crc(4, 0);
        qToBigEndian(crc32(typed), crc.data());
        b.append(crc);
    };
    QByteArray ihdr(13, 0);
    qToBigEndian(quint32(size.width()), ihdr.data());
    qToBigEndian(quint32(size.height()), ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(colour);
    chunk("IHDR", ihdr);
    chunk("IDAT", QByteArray("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", {});
    return b;
}

// A baseline JPEG of three components, each coded in a scan of its own
// (every block "DC 0, EOB"): a decoder must keep every coefficient of the
// whole picture until the last scan, whatever size it is asked for.
inline QByteArray multiScanBaseline(const QSize &size)
{
    QByteArray b("\xFF\xD8", 2);
    QByteArray dqt(1, 0);
    dqt.append(QByteArray(64, 1));
    segment(b, 0xDB, dqt);
    QByteArray frame(1, 8);
    put16(frame, size.height());
    put16(frame, size.width());
    frame.append(char(3));
    for (int c = 1; c <= 3; ++c)
        frame.append(char(c)).append(char(0x11)).append(char(0));
    segment(b, 0xC0, frame);
    QByteArray counts(16, 0);
    counts[0] = 1;
    QByteArray dht;
    dht.append(char(0x00)).append(counts).append(char(0));
    dht.append(char(0x10)).append(counts).append(char(0x00));
    segment(b, 0xC4, dht);
    for (int c = 1; c <= 3; ++c) {
        QByteArray sos;
        sos.append(char(1)).append(char(c)).append(char(0x00));
        sos.append(char(0)).append(char(63)).append(char(0));
        segment(b, 0xDA, sos);
        b.append(QByteArray((blocksOf(size) * 2 + 7) / 8, 0));
    }
    b.append("\xFF\xD9", 2);
    return b;
}

// A little-endian TIFF whose header declares `size` of four 16-bit
// channels, zip coded, with a strip of a few bytes.
inline QByteArray tiffDeclaring(const QSize &size)
{
    QByteArray b("II*\0", 4);
    const auto put16le = [](QByteArray &to, quint32 v) {
        to.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF));
    };
    const auto put32le = [&](QByteArray &to, quint32 v) {
        put16le(to, v & 0xFFFF);
        put16le(to, v >> 16);
    };
    put32le(b, 8);
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    const int entries = 11;
    const quint32 afterIfd = 8 + 2 + entries * 12 + 4;
    const quint32 bitsAt = afterIfd, dataAt = afterIfd + 8;
    const Entry ifd[entries] = {
        {256, 4, 1, quint32(size.width())},  // ImageWidth
        {257, 4, 1, quint32(size.height())}, // ImageLength
        {258, 3, 4, bitsAt},                 // BitsPerSample: 16 x 4
        {259, 3, 1, 8},                      // Compression: zip
        {262, 3, 1, 2},                      // Photometric: RGB
        {273, 4, 1, dataAt},                 // StripOffsets
        {277, 3, 1, 4},                      // SamplesPerPixel
        {278, 4, 1, quint32(size.height())}, // RowsPerStrip
        {279, 4, 1, 8},                      // StripByteCounts
        {284, 3, 1, 1},                      // PlanarConfiguration: chunky
        {338, 3, 1, 2},                      // ExtraSamples: unassociated alpha
    };
    put16le(b, entries);
    for (const Entry &e : ifd) {
        put16le(b, e.tag);
        put16le(b, e.type);
        put32le(b, e.count);
        if (e.type == 3 && e.count == 1) {
            put16le(b, e.value);
            put16le(b, 0);
        } else {
            put32le(b, e.value);
        }
    }
    put32le(b, 0);
    for (int i = 0; i < 4; ++i)
        put16le(b, 16);
    b.append("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);
    return b;
}

// A camera's kind of JPEG: grain all over, far larger than its header.
inline QByteArray grainJpeg(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator grain(11);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, grain.generate() | 0xFF000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(picture);
    return bytes;
}

} // namespace HostilePictures
