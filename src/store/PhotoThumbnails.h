#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Small pictures of the large photo files, kept in the app's cache folder
// across launches: a camera's picture takes tens of milliseconds to decode
// even at an eighth of its size, its thumbnail a fraction of one. One file
// per photo (by its real path); it holds the photo's fingerprint (size,
// times of change, inode and the bytes of its head and tail), so a photo
// replaced or changed since never shows the old picture, and a checksum, so
// a damaged file is never shown. Anything wrong with a kept thumbnail is
// only a miss: the photo is read again. Photo files themselves are never
// touched here. Safe on any thread.
class PhotoThumbnails
{
public:
    // The picture of the photo file at `path` (a real path) scaled and cut
    // to cover `cover` as IcloudManager::readPictureFile would, from its
    // kept thumbnail; nullopt when none is kept for the file as it is now,
    // the kept one is damaged, or it is too small for `cover`.
    static std::optional<QImage> read(const QString &path, const QSize &cover);
    // The thumbnail of the photo at `path`: the kept one when it is sound,
    // else the photo decoded at the thumbnail's size and kept. A null
    // picture when the file gives none (nothing is kept then).
    static QImage make(const QString &path);
    // make() in two halves, for a reader that shows the picture before it
    // keeps it: the thumbnail (the kept one, or the photo decoded at the
    // thumbnail's size), then its keeping on the worker of makeLater.
    struct Made {
        QImage thumbnail;
        QByteArray fingerprint; // empty: nothing to keep
    };
    static Made decode(const QString &path);
    static void keepLater(const QString &path, const Made &made);
    // make() on a worker of low priority, for a file worth it (over
    // kWorthBytes); for a photo file just written.
    static void makeLater(const QString &path);
    // Drops the thumbnail of the photo at `path` (its file was removed).
    static void drop(const QString &path);
    // Loads the decoder of the thumbnails beside the window, once a process
    // (its plugin's loading would fall on the first photo shown).
    static void prepareReading();

    // The picture covering `cover` made from a thumbnail make() gave;
    // nullopt when the thumbnail would have to be enlarged for it.
    static std::optional<QImage> serve(const QImage &thumbnail, const QSize &cover);
    // `picture` scaled and cut to cover `cover`, centred.
    static QImage covering(const QImage &picture, const QSize &cover);
    // Blocks until makeLater's and keepLater's work is done (tests, benches).
    static void waitForMaking();

    // Where they are kept (in the cache folder of QStandardPaths).
    static QString folder();
    // The file that keeps the thumbnail of the photo at `path`.
    static QString fileOf(const QString &path);

    // A thumbnail covers this many pixels on each side (the photo wells'
    // 60 points at up to three device pixels each), its proportions kept.
    static constexpr int kSide = 180;
    // Smaller photo files read faster than a thumbnail is looked up and
    // are not kept.
    static constexpr qint64 kWorthBytes = 128 * 1024;
    // A kept file larger than this is damaged.
    static constexpr qint64 kMostFileBytes = 1024 * 1024;

private:
    // What tells the photo file apart from any other, or from itself before
    // a change; empty when it cannot be read.
    static QByteArray fingerprintOf(const QString &path);
    static std::optional<QImage> kept(const QString &path, const QByteArray &fingerprint);
    static bool keep(const QString &path, const QByteArray &fingerprint, const QImage &thumbnail);
};
