// The camera's thumbnail in a JPEG file's Exif block: found where it is,
// never read outside the file's head, and standing in for the picture only
// where it plainly is that picture.

#include "cards/EmbeddedThumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(EmbeddedThumbnail::read(write(c.file), c.cover).isNull());
    }
    EXPECT_TRUE(EmbeddedThumbnail::read(dir.filePath(QStringLiteral("gone.jpg")), {60, 60}).isNull());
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
    // thumbnail's offset and length (little-endian TIFF after "Exif\0\0").
    const qsizetype tiff = 4 + 2 + 6;
    for (const qsizetype field : {tiff + 4, tiff + 10, tiff + 14 + 2 + 12 + 8, tiff + 14 + 2 + 24 + 8}) {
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
