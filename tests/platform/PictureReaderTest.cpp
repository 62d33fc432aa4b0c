#include "platform/PictureReader.h"
#include "support/HostilePictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <sys/stat.h>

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

// What the decoder would hold while it works is judged before decoding:
// a JPEG whose coefficients it keeps whole (progressive, or a first scan
// without every component) by their bytes, any other format by the real
// bytes of its pixels (16-bit channels take twice as many). Each of these
// is within the caps of pixels and scans; a camera's baseline photo of 48
// megapixels, and the same files at a camera's size, are read.
TEST(PictureReaderTest, WhatTheDecoderWouldHoldIsJudgedBeforeDecoding)
{
    using namespace HostilePictures;
    using V = PictureReader::Verdict;
    struct Case {
        const char *name;
        QByteArray bytes;
        V verdict;
    };
    std::vector<Case> cases = {
        {"a baseline JPEG of three scans, a component each", multiScanBaseline(QSize(11584, 11584)),
         V::TooCostly},
        {"the same at a camera's size", multiScanBaseline(QSize(2000, 1500)), V::Fit},
        {"a progressive 8192 x 8192 of 8 empty scans", progressive(QSize(8192, 8192), 8), V::TooCostly},
        {"a progressive photo of 12 megapixels", progressive(QSize(4000, 3000), 10), V::Fit},
        {"a 16-bit RGBA PNG of 4096 x 4096", pngDeclaring(QSize(4096, 4096), 16, 6), V::TooCostly},
        {"an 8-bit RGB PNG of 4096 x 4096", pngDeclaring(QSize(4096, 4096), 8, 2), V::Fit},
        {"a baseline JPEG of 48 megapixels", declaring(QSize(8000, 6000)), V::Fit},
    };
    if (QImageReader::supportedImageFormats().contains("tiff")) {
        cases.push_back(
            {"a zip TIFF of 4096 x 4096, 16-bit RGBA", tiffDeclaring(QSize(4096, 4096)), V::TooCostly});
        cases.push_back({"a zip TIFF of 1000 x 1000, 16-bit RGBA", tiffDeclaring(QSize(1000, 1000)), V::Fit});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReader::Header header = PictureReader::inspect(c.bytes);
        EXPECT_EQ(header.verdict, c.verdict);
        if (c.verdict == V::Fit)
            continue;
        Decodings decodings;
        V why = V::Fit;
        EXPECT_TRUE(PictureReader::read(c.bytes, QSize(60, 60), &why).isNull());
        EXPECT_EQ(why, c.verdict);
        EXPECT_TRUE(decodings.sizes.empty());
    }
}

// A file is opened without blocking and read only when it is a regular file
// no larger than a photo can be: a named pipe or a folder is refused by its
// kind, a photo followed by zeros past the cap by its size; a photo with a
// few bytes after it reads as Qt reads it.
TEST(PictureReaderTest, AFileIsJudgedByItsKindAndSizeBeforeItIsRead)
{
    using V = PictureReader::Verdict;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray camera = encoded(photo(QSize(800, 600)), "jpeg");
    const auto writeFile = [&](const char *name, const QByteArray &bytes, qint64 size) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        if (size > bytes.size())
            EXPECT_TRUE(QFile::resize(path, size)); // zeros, sparse
        return path;
    };
    const QString padded = writeFile("padded.jpg", camera, PictureReader::kMostFileBytes + 1);
    const QString tail = writeFile("tail.jpg", camera, camera.size() + 4096);
    const struct {
        QString path;
        V verdict;
    } cases[] = {
        {fifo, V::NotAFile},
        {dir.path(), V::NotAFile},
        {padded, V::TooLargeFile},
        {dir.filePath(QStringLiteral("gone.jpg")), V::NoPicture},
        {tail, V::Fit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Decodings decodings;
        V why = V::NoPicture;
        const QImage read = PictureReader::read(c.path, QSize(60, 60), &why);
        EXPECT_EQ(why, c.verdict);
        EXPECT_EQ(read.isNull(), c.verdict != V::Fit);
        EXPECT_EQ(decodings.sizes.size(), c.verdict == V::Fit ? 1u : 0u);
        QFile file;
        EXPECT_EQ(PictureReader::open(file, c.path), c.verdict == V::Fit);
    }
    QImageReader qt(tail);
    qt.setScaledSize(QSize(800, 600).scaled(QSize(60, 60), Qt::KeepAspectRatioByExpanding));
    EXPECT_TRUE(PictureReader::read(tail, QSize(60, 60)) == qt.read());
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
