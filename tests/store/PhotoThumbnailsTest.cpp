/*
 * Checks that the thumbnail kept on disk for a large photo is served only while it matches the
 * photo file. Each test starts from one two-coloured photo saved through IcloudManager, and waits
 * for its thumbnail before looking at the kept file. A table of cases then changes the photo, the
 * kept file or the size asked for and compares read() with the expected hit or miss; the colours
 * at the left and right edges tell one picture from another. The other tests cover the image
 * readers' process-wide limit, small and removed photos, and files that hold no picture.
 */
#include "StoreFixture.h"
#include "support/PhotoFilesForTests.h"
#include "support/TwoHalvesPhoto.h"

#include "store/IcloudManager.h"
#include "store/PhotoThumbnails.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <functional>

namespace
{
// In place, the file is truncated and keeps its inode; otherwise QSaveFile writes a temporary file
// and renames it over the path, which then names a new file. False on a failed open, a short write
// or a failed commit.
bool writePhoto(const QString &path, const QByteArray &bytes, bool inPlace)
{
    if (inPlace) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    QSaveFile f(path);
    // Without commit() the temporary file is discarded and the old photo stays.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}
} // namespace

class PhotoThumbnailsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Has to come before the save below, whose thumbnail it would otherwise delete.
        QDir(PhotoThumbnails::folder()).removeRecursively();
        photoBytes = twoHalves(Qt::red, Qt::blue);
        // A photo too small to be worth a thumbnail would leave the tests with nothing kept to
        // read.
        ASSERT_GT(photoBytes.size(), PhotoThumbnails::kWorthBytes);
        const auto stored = IcloudManager::saveImageWithData(photoBytes, QStringLiteral("photo.png"));
        // A fatal failure leaves SetUp before the dereference below, and gtest then skips the test
        // body.
        ASSERT_TRUE(stored);
        PhotoThumbnails::waitForMaking();
        path = IcloudManager::photoPath(*stored);
        ASSERT_FALSE(path.isEmpty());
    }
    QString kept() const { return PhotoThumbnails::fileOf(path); }

    QByteArray photoBytes;
    QString path;
};

// What is read from a kept thumbnail: the photo's own picture, or nothing
// (the photo is read again) whenever the thumbnail may not be the file's
// picture as it is now.
TEST_F(PhotoThumbnailsTest, AKeptThumbnailServesOnlyTheFileAsItIs)
{
    struct Case {
        const char *name;
        // Runs just after a good thumbnail was kept. A failed ASSERT inside it leaves only the
        // lambda, so the loop's own checks still run.
        std::function<void(const QString &photo, const QString &kept)> change;
        QSize asked;
        bool hit;
    };
    const auto bytesOf = [](const QString &file) { return fileBytes(file); };
    const auto put = [](const QString &file, const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const Case cases[] = {
        {"kept for the file as it is", [](const QString &, const QString &) {}, {60, 60}, true},
        {"at the largest side kept", [](const QString &, const QString &) {}, {180, 180}, true},
        {"a size it would have to be enlarged for",
         [](const QString &, const QString &) {},
         {400, 400},
         false},
        {"none kept", [](const QString &, const QString &k) { QFile::remove(k); }, {60, 60}, false},
        {"the photo replaced by another of its name",
         [](const QString &p, const QString &) {
             ASSERT_TRUE(writePhoto(p, twoHalves(Qt::blue, Qt::red), false));
         },
         {60, 60},
         false},
        {"the photo written over in place, the same size at once",
         [](const QString &p, const QString &) {
             // Neither the path nor the inode shows this change.
             ASSERT_TRUE(writePhoto(p, twoHalves(Qt::blue, Qt::red), true));
         },
         {60, 60},
         false},
        {"the kept file cut short",
         [&](const QString &, const QString &k) { put(k, bytesOf(k).left(bytesOf(k).size() / 2)); },
         {60, 60},
         false},
        {"a byte of the kept picture changed",
         [&](const QString &, const QString &k) {
             QByteArray b = bytesOf(k);
             // Exclusive-or with a nonzero value gives a different byte whatever was there, and
             // the file's length stays the same, unlike in the case cut short.
             b[b.size() - 20] = char(b[b.size() - 20] ^ 0x55);
             put(k, b);
         },
         {60, 60},
         false},
        {"junk in the kept file",
         [&](const QString &, const QString &k) { put(k, QByteArray(5000, 'x')); },
         {60, 60},
         false},
        {"an empty kept file",
         [&](const QString &, const QString &k) { put(k, QByteArray()); },
         {60, 60},
         false},
        {"another photo's thumbnail in its place",
         [&](const QString &p, const QString &k) {
             const QString other = QFileInfo(p).path() + QStringLiteral("/other.png");
             ASSERT_TRUE(writePhoto(other, twoHalves(Qt::blue, Qt::red), false));
             PhotoThumbnails::make(other);
             // QFile::copy() refuses to overwrite, so the old thumbnail has to go first.
             QFile::remove(k);
             ASSERT_TRUE(QFile::copy(PhotoThumbnails::fileOf(other), k));
         },
         {60, 60},
         false},
        {"a folder where the kept file was",
         [](const QString &, const QString &k) {
             // mkpath() cannot make a folder where a file of that name stands.
             QFile::remove(k);
             QDir().mkpath(k);
         },
         {60, 60},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the red and blue photo back, as the case before may have swapped its halves.
        ASSERT_TRUE(writePhoto(path, photoBytes, false));
        // Clears a folder left at the kept path by a case; a plain file there is not touched and
        // is left to make().
        QDir(kept()).removeRecursively();
        const QImage made = PhotoThumbnails::make(path);
        // The shorter side is 180, so a square of 180 needs no enlarging while one of 400 would.
        ASSERT_EQ(made.size(), QSize(240, 180));
        ASSERT_TRUE(QFileInfo(kept()).isFile());
        c.change(path, kept());
        // Taken after the change, so the later comparison catches writes by read() and not the
        // case's own.
        const QByteArray photoNow = fileBytes(path);
        const auto read = PhotoThumbnails::read(path, c.asked);
        EXPECT_EQ(read.has_value(), c.hit);
        if (read) {
            ASSERT_EQ(read->size(), c.asked);
            // For 60 by 60 these are the pixels (2, 30) and (57, 30), one well inside each half.
            EXPECT_TRUE(closeTo(read->pixelColor(2, c.asked.height() / 2), Qt::red));
            EXPECT_TRUE(closeTo(read->pixelColor(c.asked.width() - 3, c.asked.height() / 2), Qt::blue));
        }
        // The photo itself is never touched.
        EXPECT_EQ(fileBytes(path), photoNow);
        // make() then reads the file as it is now and keeps it: the next
        // read serves that picture.
        const QImage again = PhotoThumbnails::make(path);
        ASSERT_FALSE(again.isNull());
        // Read from the photo itself, because the left half is blue in the cases that swapped it
        // and red in the others.
        const QColor left = PhotoFilesForTests::readPictureFile(path, QSize(60, 60)).pixelColor(2, 30);
        EXPECT_TRUE(closeTo(again.pixelColor(2, 90), left));
        // With a folder in the way make() still has to return the picture, but need not have kept
        // it.
        if (!QFileInfo(kept()).isDir()) {
            const auto next = PhotoThumbnails::read(path, QSize(60, 60));
            ASSERT_TRUE(next);
            EXPECT_TRUE(closeTo(next->pixelColor(2, 30), left));
        }
    }
}

// The image readers' allocation limit is one for the whole process: a kept
// thumbnail's read leaves it as it was, so a photo read meanwhile on
// another thread is not refused as too large.
TEST_F(PhotoThumbnailsTest, AKeptThumbnailsReadLeavesTheReadersLimitAlone)
{
    const int before = QImageReader::allocationLimit();
    // Has to be a hit: a miss might return before any image is decoded, and the limit would go
    // untested.
    ASSERT_TRUE(PhotoThumbnails::read(path, QSize(60, 60)));
    EXPECT_EQ(QImageReader::allocationLimit(), before);
}

TEST_F(PhotoThumbnailsTest, MadeWhenALargePhotoIsWrittenAndDroppedWithItsFile)
{
    // SetUp wrote the photo: its thumbnail was made beside the caller.
    ASSERT_TRUE(QFileInfo(kept()).isFile());
    EXPECT_TRUE(PhotoThumbnails::read(path, QSize(60, 60)));
    // Nothing is written beside the photos.
    EXPECT_EQ(QDir(IcloudManager::imageUrl()).entryList(QDir::Files),
              QStringList{QStringLiteral("photo.png")});
    // A small photo file reads faster than a thumbnail: none is made.
    QImage small(40, 40, QImage::Format_RGB32);
    // One flat colour compresses to very few bytes, which keeps the file small.
    small.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    const auto smallName = IcloudManager::saveImageWithData(png, QStringLiteral("small.png"));
    ASSERT_TRUE(smallName);
    // Without the wait, a thumbnail still being made would go unnoticed by the check below.
    PhotoThumbnails::waitForMaking();
    EXPECT_FALSE(QFileInfo::exists(PhotoThumbnails::fileOf(IcloudManager::photoPath(*smallName))));
    // Removing the photo file drops its thumbnail.
    ASSERT_TRUE(IcloudManager::removeImage(QStringLiteral("photo.png")));
    // There is no wait before this check: the thumbnail has to be gone by the time removeImage()
    // returns.
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_FALSE(PhotoThumbnails::read(path, QSize(60, 60)));
}

TEST_F(PhotoThumbnailsTest, AFileThatGivesNoPictureKeepsNothing)
{
    const QString junk = QFileInfo(path).path() + QStringLiteral("/junk.png");
    // 307200 bytes of one letter: large like a photo, but with nothing an image reader can decode.
    ASSERT_TRUE(writePhoto(junk, QByteArray(300 * 1024, 'j'), false));
    EXPECT_TRUE(PhotoThumbnails::make(junk).isNull());
    EXPECT_FALSE(QFileInfo::exists(PhotoThumbnails::fileOf(junk)));
    EXPECT_FALSE(PhotoThumbnails::read(junk, QSize(60, 60)));
    EXPECT_TRUE(PhotoThumbnails::make(QFileInfo(path).path() + QStringLiteral("/missing.png")).isNull());
}
