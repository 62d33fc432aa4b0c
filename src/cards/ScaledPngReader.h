#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

// Reads a PNG row by row and area-averages it down to a smaller size, so a
// picture too large to decode whole (Qt's reader cannot scale while it
// reads a PNG) is taken holding only a few rows and the result.
class ScaledPngReader
{
public:
    // The most pixels read (2^30, about a gigapixel): a larger file would
    // keep the app busy for long, and no camera makes one.
    static constexpr qint64 kMostPixels = qint64(1) << 30;
    // The longest side libpng accepts (its own default limit).
    static constexpr quint32 kMostSide = 1000000;

    enum class Outcome {
        Read,
        // Adam7 spreads every row over seven passes: it needs the whole
        // picture in memory, so it is not read.
        Interlaced,
        TooManyPixels,
        CutShort,
        Unreadable,
        // Stopped by the caller before the end.
        Stopped,
    };
    struct Result {
        Outcome outcome = Outcome::Unreadable;
        // Opaque: RGB32; with alpha (an alpha channel or a transparent
        // colour): ARGB32. Null unless read.
        QImage picture;
        // libpng's reason when unreadable.
        QString error;
    };

    // The PNG file at path scaled to `size` (each side at most the
    // picture's), each output pixel the mean of the pixels it covers.
    // Reading stops between rows once `stop` is set (from another thread).
    static Result read(const QString &path, const QSize &size, const std::atomic_bool *stop = nullptr);
};
