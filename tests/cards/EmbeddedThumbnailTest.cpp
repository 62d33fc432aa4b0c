// The camera's thumbnail in a JPEG file's Exif block: found where it is,
// never read outside the file's head, and standing in for the picture only
// where it plainly is that picture.

#include "store/EmbeddedThumbnail.h"
#include "platform/PictureReader.h"
#include "store/IcloudManager.h"
#include "support/HostilePictures.h"
#include "support/PhotoFilesForTests.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace
{
QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// Left half red, right half blue: which picture was read shows in its colours.
QImage halves(int width, int height, QColor left = Qt::red, QColor right = Qt::blue)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(right);
    QPainter(&image).fillRect(0, 0, width / 2, height, left);
    return image;
}

class EmbeddedThumbnailTest : public ::testing::Test
{
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("photo-%1.jpg").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    int files = 0;
};

TEST_F(EmbeddedThumbnailTest, ACamerasThumbnailStandsInAtTheSizeAsked)
{
    // The picture green and yellow, its thumbnail red and blue: what is read
    // is the thumbnail.
    const QByteArray thumbnail = jpeg(halves(160, 120));
    const QByteArray file =
        EmbeddedThumbnail::withThumbnail(jpeg(halves(1600, 1200, Qt::green, Qt::yellow)), thumbnail);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(EmbeddedThumbnail::find(file.left(EmbeddedThumbnail::kHeadBytes)), thumbnail);
    const QString path = write(file);
    // The picture itself still reads whole.
    EXPECT_EQ(QImage(path).size(), QSize(1600, 1200));

    const QImage well = EmbeddedThumbnail::read(path, QSize(60, 60));
    ASSERT_EQ(well.size(), QSize(60, 60));
    EXPECT_GT(qRed(well.pixel(5, 30)), 200);
    EXPECT_GT(qBlue(well.pixel(55, 30)), 200);
    EXPECT_EQ(EmbeddedThumbnail::read(path, QSize(120, 120)).size(), QSize(120, 120));
}

TEST_F(EmbeddedThumbnailTest, NoThumbnailStandsInWhereItIsNotPlainlyThePicture)
{
    const QByteArray picture = jpeg(halves(1600, 1200));
    const QByteArray small = jpeg(halves(160, 120));
    struct Case {
        const char *what;
        QByteArray file;
        QSize cover;
    };
    const Case cases[] = {
        {"no Exif block", picture, {60, 60}},
        {"smaller than the well on a dense screen",
         EmbeddedThumbnail::withThumbnail(picture, small),
         {180, 180}},
        {"another shape (letterboxed)",
         EmbeddedThumbnail::withThumbnail(picture, jpeg(halves(160, 90))),
         {60, 60}},
        {"larger than the picture", EmbeddedThumbnail::withThumbnail(jpeg(halves(80, 60)), small), {30, 30}},
        {"no JPEG thumbnail",
         EmbeddedThumbnail::withThumbnail(picture, QByteArray("\xFF\xD8junk", 6)),
         {60, 60}},
        {"no size asked", EmbeddedThumbnail::withThumbnail(picture, small), {}},
        // Not what a camera writes: never decoded.
        {"a progressive thumbnail",
         EmbeddedThumbnail::withThumbnail(HostilePictures::baseline(QSize(1600, 1200)),
                                          HostilePictures::progressive(QSize(160, 120), 3)),
         {60, 60}},
        {"a thumbnail of 4096 x 4096 in 800 scans",
         EmbeddedThumbnail::withThumbnail(HostilePictures::baseline(QSize(8192, 8192)),
                                          HostilePictures::progressive(QSize(4096, 4096), 800)),
         {60, 60}},
        {"a baseline thumbnail of 3000 x 3000",
         EmbeddedThumbnail::withThumbnail(HostilePictures::baseline(QSize(6000, 6000)),
                                          HostilePictures::baseline(QSize(3000, 3000))),
         {60, 60}},
        {"a thumbnail cut short",
         EmbeddedThumbnail::withThumbnail(picture, small.left(small.size() - 200)),
         {60, 60}},
    };
    int decoded = 0;
    PictureReader::watchDecoding([&decoded](const QSize &) { ++decoded; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.isEmpty());
        EXPECT_TRUE(EmbeddedThumbnail::read(write(c.file), c.cover).isNull());
    }
    PictureReader::watchDecoding({});
    EXPECT_EQ(decoded, 0);
    EXPECT_TRUE(EmbeddedThumbnail::read(dir.filePath(QStringLiteral("gone.jpg")), {60, 60}).isNull());
}

// Four colours, one to a quarter: where each ends up shows the turn.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::blue);
    p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::green);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::black);
    return image;
}

// The colour of each quarter, as the nearest of the four.
std::vector<QColor> quarterColours(const QImage &image)
{
    std::vector<QColor> out;
    for (const auto &[fx, fy] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}}) {
        const QColor c = image.pixelColor(image.width() * fx / 4, image.height() * fy / 4);
        QColor best;
        int bestDistance = INT_MAX;
        for (const QColor k : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green), QColor(Qt::black)}) {
            const int d =
                std::abs(c.red() - k.red()) + std::abs(c.green() - k.green()) + std::abs(c.blue() - k.blue());
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        out.push_back(best);
    }
    return out;
}

// A turned photo (a phone held upright): its thumbnail stands in turned
// exactly as the picture's own read turns the picture (or leaves it), for
// each of the eight Exif orientations; the size asked for may be of any
// shape.
TEST_F(EmbeddedThumbnailTest, AThumbnailIsTurnedAsThePictureIs)
{
    const QByteArray picture = jpeg(quarters(1600, 1200));
    const QByteArray thumbnail = jpeg(quarters(160, 120));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = write(EmbeddedThumbnail::withThumbnail(picture, thumbnail, orientation));
        for (const QSize cover : {QSize(60, 60), QSize(60, 80), QSize(80, 60)}) {
            SCOPED_TRACE(cover.width() * 1000 + cover.height());
            const QImage shown = EmbeddedThumbnail::read(path, cover);
            ASSERT_EQ(shown.size(), cover);
            EXPECT_EQ(quarterColours(shown),
                      quarterColours(PhotoFilesForTests::readPictureFile(path, cover)));
        }
    }
}

// Cut or bent Exif blocks: nothing found, nothing read outside the bytes.
TEST_F(EmbeddedThumbnailTest, ABrokenExifBlockGivesNothing)
{
    const QByteArray good = EmbeddedThumbnail::withThumbnail(jpeg(halves(320, 240)), jpeg(halves(160, 120)));
    ASSERT_FALSE(EmbeddedThumbnail::find(good).isEmpty());
    // Cut anywhere inside the block (the thumbnail's end included).
    const qsizetype blockEnd = 4 + ((qsizetype(uchar(good[4])) << 8) | uchar(good[5]));
    for (qsizetype at = 0; at < blockEnd; at += 7)
        EXPECT_TRUE(EmbeddedThumbnail::find(good.left(at)).isEmpty()) << "cut at " << at;
    // Offsets pointing past the block: the IFD0 place, the IFD1 place, the
    // thumbnail's offset and length (little-endian TIFF after "Exif\0\0";
    // IFD0 holds one entry, the orientation, and IFD1 begins at 26).
    const qsizetype tiff = 4 + 2 + 6, ifd1 = tiff + 26;
    for (const qsizetype field : {tiff + 4, tiff + 22, ifd1 + 2 + 12 + 8, ifd1 + 2 + 24 + 8}) {
        QByteArray bent = good;
        bent[field + 3] = char(0x7F);
        EXPECT_TRUE(EmbeddedThumbnail::find(bent).isEmpty()) << "field at " << field;
    }
    // A segment length below its own two bytes, and a block too large for a segment.
    QByteArray zero = good;
    zero[4] = zero[5] = 0;
    EXPECT_TRUE(EmbeddedThumbnail::find(zero).isEmpty());
    EXPECT_TRUE(EmbeddedThumbnail::withThumbnail(jpeg(halves(320, 240)),
                                                 QByteArray("\xFF\xD8", 2) + QByteArray(70000, 'x'))
                    .isEmpty());
}
} // namespace
