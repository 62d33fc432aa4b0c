#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The small picture a camera puts in a JPEG file's Exif block (its IFD1
// thumbnail, commonly 160 x 120). A camera's picture takes tens of
// milliseconds to decode even at an eighth of its size; its thumbnail reads
// in well under one, from the file's first 64 KB. It stands in only while
// the picture itself is read, and only where it plainly is that picture:
// the same proportions and at least the size asked for; turned as the
// picture's own read turns it (its Exif orientation).
class EmbeddedThumbnail
{
public:
    // The thumbnail of the JPEG file at `path`, scaled and cut to cover
    // `cover` as the picture itself would be; a null picture when the file
    // has none fit to stand in.
    static QImage read(const QString &path, const QSize &cover);
    // The thumbnail's JPEG bytes found in the head of a JPEG file (empty
    // when there is none); never reads outside `head`.
    static QByteArray find(const QByteArray &head);
    // `jpeg` with an Exif block holding `thumbnail` (JPEG bytes) and the
    // Exif orientation (1 to 8, 1 upright) put after its start marker, as a
    // camera writes it (tests and benches make their camera files with it).
    // Empty when either is no JPEG or the thumbnail does not fit in one
    // block.
    static QByteArray withThumbnail(const QByteArray &jpeg, const QByteArray &thumbnail, int orientation = 1);

    // The longest side of a thumbnail read (cameras write 160 x 120).
    static constexpr int kMostSide = 640;
    // An Exif block is one segment: at most this much of a file is read.
    static constexpr qint64 kHeadBytes = 64 * 1024 + 64;
};
