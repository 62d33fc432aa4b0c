#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QFile;

// The one way a photo is decoded: what its header declares is looked at
// first and a picture that would take too long or too much memory is
// refused before any decoding; the rest is decoded by Qt's reader at the
// size asked for (a JPEG decoder scales while it reads, at 1/2, 1/4 or
// 1/8). A JPEG's markers are walked too: a progressive picture costs a
// pass over all of it per scan, and thousands of scans in a small file
// would keep a reader busy for seconds; a file cut short is refused.
// What the decoder holds while it works is counted, not only the picture
// it hands back: a JPEG that is progressive, or whose first scan lacks a
// component, keeps every coefficient of the whole picture whatever the
// size asked for; any other format is decoded whole, at its real bytes a
// pixel (16-bit channels take twice as many). A file is opened without
// blocking, read only when it is a regular file of at most kMostFileBytes,
// and decoded from the file, never copied whole into memory first.
// Touches no store: safe on any thread (the photo roads call it off the
// window's thread).
class PictureReader
{
public:
    enum class Verdict {
        Fit,
        NoPicture,     // no file, or bytes no reader knows, or no size declared
        TooManyPixels, // the declared size, or the decoded one, is over the caps
        TooManyScans,  // a progressive JPEG over the scan caps
        CutShort,      // a JPEG whose data ends before its end marker
        TooCostly,     // what the decoder would hold is over kMostDecoderBytes
        NotAFile,      // a named pipe, a device, a folder: never opened for reading
        TooLargeFile,  // a file over kMostFileBytes
    };

    // What the header declares.
    struct Header {
        Verdict verdict = Verdict::NoPicture;
        QByteArray format;
        QSize size;
        // JPEG only: the frame's coding (progressive or not) and its scans.
        bool progressive = false;
        int scans = 0;
        // What decoding it holds besides the picture handed back: a
        // JPEG's coefficients kept whole (0 when it streams); any other
        // format's whole picture.
        qint64 decoderBytes = 0;
        // The bytes a pixel takes decoded (8 for 16-bit channels).
        int bytesPerPixel = 4;
    };
    // The header of the picture in `bytes`, judged against the caps below.
    // `format` names it where it is known (a guess loads every image
    // plugin: tens of milliseconds for a process's first picture).
    static Header inspect(const QByteArray &bytes, const QByteArray &format = {});
    // The same from a device open for reading (its head is read, and a
    // JPEG's markers walked in small pieces; it is left at its start).
    static Header inspect(QIODevice *device, const QByteArray &format = {});

    // Opens the file at `path` for reading without blocking (a named pipe
    // would hold open() until some writer came, a device forever) and only
    // when it is a regular file; `why` tells NotAFile (the file is left
    // closed), NoPicture for a file that cannot be opened, TooLargeFile
    // over kMostFileBytes (the file is left open).
    static bool open(QFile &file, const QString &path, Verdict *why = nullptr);

    // The picture in the file at `path` (or in `bytes`) scaled to cover
    // `cover` (aspect kept, not cut; a smaller picture comes whole; an
    // invalid `cover` asks for the whole picture); null when the header is
    // refused (`why` tells) or the decoding fails.
    static QImage read(const QString &path, const QSize &cover, Verdict *why = nullptr);
    static QImage read(const QByteArray &bytes, const QSize &cover, Verdict *why = nullptr);
    // The picture in `bytes` scaled to exactly `scaledTo` (invalid: whole),
    // within `mostDecodedMB` decoded; `upright` turns it by its Exif
    // orientation.
    static QImage readAt(const QByteArray &bytes, const QSize &scaledTo, Verdict *why = nullptr,
                         int mostDecodedMB = kMostDecodedMB, bool upright = false);
    // The same for bytes whose header was inspected (and found Fit).
    static QImage readAt(const QByteArray &bytes, const Header &header, const QSize &scaledTo, Verdict *why,
                         int mostDecodedMB = kMostDecodedMB, bool upright = false);
    static QImage readAt(QIODevice *device, const Header &header, const QSize &scaledTo, Verdict *why,
                         int mostDecodedMB = kMostDecodedMB, bool upright = false);
    // The size a picture of `size` is read at to cover `cover` (invalid
    // when it is read whole).
    static QSize coveringSize(const QSize &size, const QSize &cover);

    // Declared pixels of any picture (a 100-megapixel camera's fit).
    static constexpr qint64 kMostPixels = qint64(1) << 27;
    // A progressive JPEG's coefficients are held whole while it is read.
    static constexpr qint64 kMostProgressivePixels = qint64(1) << 26;
    // Scans of a JPEG (an encoder writes about ten for a progressive one).
    static constexpr int kMostScans = 64;
    // Pixels times scans of a progressive JPEG: each scan passes over the
    // whole picture (a 24-megapixel photo of 20 scans fits).
    static constexpr qint64 kMostScanWork = qint64(1) << 29;
    // The most a picture may take decoded, in megabytes.
    static constexpr int kMostDecodedMB = 64;
    // The most a decoder may hold while it works: a 32-megapixel
    // progressive photo (chroma halved both ways, as cameras write it)
    // fits; a baseline camera photo holds none of it, however large.
    static constexpr qint64 kMostDecoderBytes = qint64(96) << 20;
    // The largest photo file read (a 48-megapixel camera JPEG is a tenth).
    static constexpr qint64 kMostFileBytes = qint64(64) << 20;

    // Tests: called on the decoding thread just before each decoding, with
    // the size the header declared. An empty function ends the watching.
    using Watcher = std::function<void(const QSize &declared)>;
    static void watchDecoding(Watcher watcher);
};
