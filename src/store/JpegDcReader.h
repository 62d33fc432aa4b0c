#pragma once

#include <QImage>
#include <QString>

#include <cstddef>

// A baseline JPEG read at an eighth of its width and height, pixel for pixel
// what the JPEG library gives at that scale (its 1x1 and 2x2 transforms,
// its upsampling and colour conversion), in about half the time where the
// process has a second core.
//
// At an eighth the transforms cost nothing: the time is the decoding of the
// scan's codes, one after another, which the library does on one thread. A
// scan without restart markers cannot be cut where its blocks begin, as
// nothing says where they begin. So a second thread begins in the middle of
// the scan at a byte, decoding as if a block began there; Huffman codes soon
// fall into step with the true ones. The first thread decodes from the start,
// and once it begins a unit of blocks exactly where the second thread began
// one, every bit after is decoded alike: the second thread's half is kept,
// its DC values moved by the difference of the two threads' running values.
// Where the threads never meet the first one decodes on alone.
class JpegDcReader
{
public:
    struct Options {
        // Threads to decode with: 0 asks the process's cores; 1 decodes alone.
        int threads = 0;
        // Where the second thread begins, as a fraction of the scan's bytes
        // (tests move it).
        double split = 0.5;
        // Pictures of more pixels at an eighth are not read (0: no limit).
        qint64 maxPixels = 0;
    };

    // The picture at an eighth (width and height rounded up), or a null
    // image where this reader does not read the file: not a baseline or
    // extended Huffman-coded JPEG of 8-bit grey or YCbCr samples with the
    // chroma sampled 4:4:4, 4:2:2 or 4:2:0, or anything in the scan the
    // library would warn of (a bad code, data cut short, a restart out of
    // place). The caller then reads it the usual way, which gives what the
    // library makes of such a file.
    static QImage read(const uchar *bytes, size_t size, const Options &options);
    static QImage read(const uchar *bytes, size_t size) { return read(bytes, size, Options()); }
    static QImage read(const QString &path, const Options &options);
    static QImage read(const QString &path);

    // The size at an eighth as read() would give it, from the header alone;
    // invalid where read() would not read the file.
    static QSize eighthSize(const uchar *bytes, size_t size);
};
