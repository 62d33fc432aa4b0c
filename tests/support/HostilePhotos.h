#pragma once

#include "HostilePictures.h"
#include "store/EmbeddedThumbnail.h"

#include <QImageReader>

#include <vector>

// The hostile photo files every photo road is tried with.
namespace HostilePictures
{
struct Case {
    const char *name;
    QByteArray bytes;
    // The size whose decoding is the hostile work: it must never be
    // decoded on the window's thread, and where `pictureShows` (a hostile
    // Exif thumbnail in a sound photo) never at all.
    QSize declared;
    bool pictureShows = false;
};

inline std::vector<Case> cases()
{
    const QByteArray camera = grainJpeg(QSize(800, 600));
    std::vector<Case> out = {
        {"progressive, 3000 scans", progressive(QSize(4096, 4096), 3000), QSize(4096, 4096)},
        {"progressive, 40 scans of 16 megapixels", progressive(QSize(4096, 4096), 40), QSize(4096, 4096)},
        {"a small file declaring 60000 x 60000", declaring(QSize(60000, 60000)), QSize(60000, 60000)},
        {"a PNG declaring 30000 x 30000", pngDeclaring(QSize(30000, 30000)), QSize(30000, 30000)},
        {"an Exif thumbnail of 4096 x 4096 in 800 scans",
         EmbeddedThumbnail::withThumbnail(baseline(QSize(8192, 8192)), progressive(QSize(4096, 4096), 800)),
         QSize(4096, 4096), true},
        {"an Exif thumbnail of 3000 x 3000",
         EmbeddedThumbnail::withThumbnail(baseline(QSize(6000, 6000)), baseline(QSize(3000, 3000))),
         QSize(3000, 3000), true},
        {"a camera's photo cut short", camera.left(camera.size() * 3 / 5), QSize(800, 600)},
        {"a progressive photo cut short", progressive(QSize(4096, 4096), 10).left(20000), QSize(4096, 4096)},
        // Within the caps of pixels and scans, over what the decoder holds.
        {"a baseline JPEG of three scans, a component each", multiScanBaseline(QSize(11584, 11584)),
         QSize(11584, 11584)},
        {"a progressive 8190 x 8190 of 8 empty scans", progressive(QSize(8190, 8190), 8), QSize(8190, 8190)},
        {"a 16-bit RGBA PNG of 4096 x 4096", pngDeclaring(QSize(4096, 4096), 16, 6), QSize(4096, 4096)},
    };
    if (QImageReader::supportedImageFormats().contains("tiff"))
        out.push_back(
            {"a zip TIFF of 4096 x 4096, 16-bit RGBA", tiffDeclaring(QSize(4096, 4096)), QSize(4096, 4096)});
    return out;
}
} // namespace HostilePictures
