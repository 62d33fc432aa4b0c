#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// The one way a photo is decoded: what its header declares is looked at
// first and a picture that would take too long or too much memory is
// refused before any decoding; the rest is decoded by Qt's reader at the
// size asked for (a JPEG decoder scales while it reads, at 1/2, 1/4 or
// 1/8). A JPEG's markers are walked too: a progressive picture costs a
// pass over all of it per scan, and thousands of scans in a small file
// would keep a reader busy for seconds; a file cut short is refused.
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
    };

    // What the header declares.
    struct Header {
        Verdict verdict = Verdict::NoPicture;
        QByteArray format;
        QSize size;
        // JPEG only: the frame's coding (progressive or not) and its scans.
        bool progressive = false;
        int scans = 0;
    };
    // The header of the picture in `bytes`, judged against the caps below.
    // `format` names it where it is known (a guess loads every image
    // plugin: tens of milliseconds for a process's first picture).
    static Header inspect(const QByteArray &bytes, const QByteArray &format = {});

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

    // Tests: called on the decoding thread just before each decoding, with
    // the size the header declared. An empty function ends the watching.
    using Watcher = std::function<void(const QSize &declared)>;
    static void watchDecoding(Watcher watcher);
};
