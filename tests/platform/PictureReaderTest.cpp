#include "platform/PictureReader.h"
#include "support/HostilePictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

namespace
{
QByteArray encoded(const QImage &picture, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// A photo with something in it: bands of colour over grain.
QImage photo(const QSize &size)
{
    QImage picture = QImage::fromData(HostilePictures::grainJpeg(size)).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 3; ++x)
            picture.setPixel(x, y, y % 64 < 32 ? 0xFFFF0000u : 0xFF00FF00u);
    return picture;
}

// Counts the decodings while it lives.
struct Decodings {
    Decodings()
    {
        PictureReader::watchDecoding([this](const QSize &declared) { sizes.push_back(declared); });
    }
    ~Decodings() { PictureReader::watchDecoding({}); }
    std::vector<QSize> sizes;
};
} // namespace

// What a header declares decides before any decoding: a picture over the
// caps of pixels or of a progressive JPEG's scans (alone or times its
// pixels), or a JPEG cut short, is refused and never decoded; a photo as
// cameras and encoders write it is read.
TEST(PictureReaderTest, AHeaderOverTheCapsIsRefusedBeforeAnyDecoding)
{
    using HostilePictures::progressive;
    using V = PictureReader::Verdict;
    const QByteArray camera = encoded(photo(QSize(800, 600)), "jpeg");
    const struct Case {
        const char *name;
        QByteArray bytes;
        V verdict;
        bool progressive;
    } cases[] = {
        {"a camera's JPEG", camera, V::Fit, false},
        {"a progressive JPEG as encoders write it", encoded(photo(QSize(800, 600)), "jpeg", true), V::Fit,
         true},
        {"a PNG", encoded(photo(QSize(300, 200)), "png"), V::Fit, false},
        {"40 scans of a megapixel", progressive(QSize(1024, 1024), 40), V::Fit, true},
        {"3000 scans", progressive(QSize(4096, 4096), 3000), V::TooManyScans, true},
        {"a few more scans than any encoder writes", progressive(QSize(64, 64), 65), V::TooManyScans, true},
        {"40 scans of 16 megapixels", progressive(QSize(4096, 4096), 40), V::TooManyScans, true},
        {"a progressive 80 megapixels", progressive(QSize(10000, 8000), 3), V::TooManyPixels, true},
        {"a JPEG declaring 60000 x 60000", HostilePictures::declaring(QSize(60000, 60000)), V::TooManyPixels,
         false},
        {"a PNG declaring 30000 x 30000", HostilePictures::pngDeclaring(QSize(30000, 30000)),
         V::TooManyPixels, false},
        {"a JPEG cut short", camera.left(camera.size() / 2), V::CutShort, false},
        {"a progressive JPEG cut short", progressive(QSize(1024, 1024), 10).left(1500), V::CutShort, true},
        {"no picture", QByteArray("a shopping list, not a picture\n"), V::NoPicture, false},
        {"nothing", QByteArray(), V::NoPicture, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReader::Header header = PictureReader::inspect(c.bytes);
        EXPECT_EQ(header.verdict, c.verdict);
        if (c.verdict != V::NoPicture) {
            EXPECT_EQ(header.progressive, c.progressive);
        }
        Decodings decodings;
        V why = V::Fit;
        const QImage read = PictureReader::read(c.bytes, QSize(60, 60), &why);
        EXPECT_EQ(why, c.verdict);
        EXPECT_EQ(read.isNull(), c.verdict != V::Fit);
        EXPECT_EQ(decodings.sizes.size(), c.verdict == V::Fit ? 1u : 0u);
    }
}

// Scans are counted from the markers only: a scan's coded data holding
// 0xFF bytes (stuffed) and an Exif block holding a
// whole JPEG of its own, count as one scan each.
TEST(PictureReaderTest, ScansAreCountedFromTheMarkers)
{
    using HostilePictures::progressive;
    for (const int scans : {1, 2, 10, 64}) {
        SCOPED_TRACE(scans);
        EXPECT_EQ(PictureReader::inspect(progressive(QSize(300, 200), scans)).scans, scans);
    }
    const QByteArray camera = encoded(photo(QSize(640, 480)), "jpeg");
    const PictureReader::Header header = PictureReader::inspect(camera);
    EXPECT_EQ(header.scans, 1);
    EXPECT_FALSE(header.progressive);
    // A JPEG in an APP1 segment after the start of image.
    QByteArray inner = progressive(QSize(64, 64), 200);
    QByteArray withSegment = camera.left(2);
    withSegment.append("\xFF\xE1", 2);
    HostilePictures::put16(withSegment, int(inner.size()) + 2);
    withSegment.append(inner).append(camera.mid(2));
    const PictureReader::Header outer = PictureReader::inspect(withSegment);
    EXPECT_EQ(outer.verdict, PictureReader::Verdict::Fit);
    EXPECT_EQ(outer.scans, 1);
}

// For an ordinary photo the reader gives exactly what Qt's reader gives at
// the same scaled size.
TEST(PictureReaderTest, AnOrdinaryPhotoReadsAsQtsReaderReadsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct File {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"camera.jpg", encoded(photo(QSize(1600, 1200)), "jpeg")},
        {"progressive.jpg", encoded(photo(QSize(1200, 1600)), "jpeg", true)},
        {"scan.png", encoded(photo(QSize(500, 300)), "png")},
        // Photo files keep the name they were given, whatever their bytes.
        {"named.png", encoded(photo(QSize(900, 600)), "jpeg")},
        {"small.jpg", encoded(photo(QSize(40, 30)), "jpeg")},
    };
    const QSize covers[] = {{60, 60}, {180, 180}, {400, 100}, {}};
    for (const File &f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        for (const QSize &cover : covers) {
            SCOPED_TRACE(testing::Message()
                         << f.name << " covering " << cover.width() << "x" << cover.height());
            QImageReader qt(path);
            const QSize full = qt.size();
            const QSize covering =
                cover.isValid() ? full.scaled(cover, Qt::KeepAspectRatioByExpanding) : full;
            if (covering.width() < full.width() && covering.height() < full.height())
                qt.setScaledSize(covering);
            const QImage expected = qt.read();
            ASSERT_FALSE(expected.isNull());
            const QImage read = PictureReader::read(path, cover);
            EXPECT_EQ(read.size(), expected.size());
            EXPECT_TRUE(read == expected);
        }
    }
    EXPECT_TRUE(PictureReader::read(dir.filePath(QStringLiteral("gone.jpg")), QSize(60, 60)).isNull());
}
