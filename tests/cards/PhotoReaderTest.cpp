#include "store/PhotoReader.h"
#include "store/StoreFixture.h"
#include "support/DecodingsSeen.h"
#include "support/HostilePictures.h"
#include "support/TwoHalvesPhoto.h"

#include "store/IcloudManager.h"
#include "store/PhotoThumbnails.h"

#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QSaveFile>
#include <QTest>

// A reader just made (the app's first open after a launch): it has read
// nothing yet.
class PhotoReaderTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        QDir(PhotoThumbnails::folder()).removeRecursively();
        reader().waitForReads();
        reader().clear();
        const auto stored =
            IcloudManager::saveImageWithData(twoHalves(Qt::red, Qt::blue), QStringLiteral("big.png"));
        ASSERT_TRUE(stored);
        name = *stored;
        PhotoThumbnails::waitForMaking();
        reader().clear();
    }
    void TearDown() override
    {
        reader().waitForReads();
        QTest::qWait(0);
        reader().clear();
        StoreFixture::TearDown();
    }
    static PhotoReader &reader() { return PhotoReader::shared(); }
    QString kept() const { return PhotoThumbnails::fileOf(IcloudManager::photoPath(name)); }
    // The picture a read on the worker hands over.
    QImage readOnWorker() { return readOnWorker(name); }
    static QImage readOnWorker(const QString &photo)
    {
        QImage got;
        bool came = false;
        reader().read(photo, QSize(60, 60), [&](const QImage &picture) {
            got = picture;
            came = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return came; }, 10000));
        return got;
    }
    static void expectHalves(const QImage &picture)
    {
        ASSERT_EQ(picture.size(), QSize(60, 60));
        EXPECT_TRUE(closeTo(picture.pixelColor(2, 30), Qt::red));
        EXPECT_TRUE(closeTo(picture.pixelColor(57, 30), Qt::blue));
    }

    QString name;
};

TEST_F(PhotoReaderTest, ALargePhotoWithItsThumbnailKeptShowsAtOnce)
{
    ASSERT_TRUE(QFileInfo(kept()).isFile());
    const auto now = reader().now(name, QSize(60, 60));
    ASSERT_TRUE(now);
    expectHalves(*now);
    EXPECT_TRUE(reader().idle());
}

TEST_F(PhotoReaderTest, WithoutASoundThumbnailThePhotoIsReadOnTheWorkerAndItsThumbnailKept)
{
    struct Case {
        const char *name;
        QByteArray keptBytes; // empty: none kept
    };
    const Case cases[] = {{"none kept", {}}, {"a damaged one", QByteArray(2000, '\x07')}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reader().clear();
        QFile::remove(kept());
        if (!c.keptBytes.isEmpty()) {
            QFile f(kept());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.keptBytes);
        }
        // Never a wrong or garbled picture: nothing at once, the photo
        // itself from the worker.
        EXPECT_FALSE(reader().now(name, QSize(60, 60)));
        expectHalves(readOnWorker());
        // The next launch finds its thumbnail (kept once the picture was
        // handed over).
        PhotoThumbnails::waitForMaking();
        reader().clear();
        const auto now = reader().now(name, QSize(60, 60));
        ASSERT_TRUE(now);
        expectHalves(*now);
    }
}

TEST_F(PhotoReaderTest, APhotoReplacedSinceItsThumbnailShowsTheNewPicture)
{
    ASSERT_TRUE(reader().now(name, QSize(60, 60)));
    reader().clear();
    QSaveFile f(IcloudManager::photoPath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(twoHalves(Qt::green, Qt::yellow));
    ASSERT_TRUE(f.commit());
    EXPECT_FALSE(reader().now(name, QSize(60, 60)));
    const QImage read = readOnWorker();
    EXPECT_TRUE(closeTo(read.pixelColor(2, 30), Qt::green));
    EXPECT_TRUE(closeTo(read.pixelColor(57, 30), Qt::yellow));
}

TEST_F(PhotoReaderTest, APictureAnEditorJustWroteIsKeptAsIt)
{
    QImage written(800, 600, QImage::Format_RGB32);
    written.fill(Qt::magenta);
    reader().remember(name, QSize(60, 60), written);
    const auto now = reader().now(name, QSize(60, 60));
    ASSERT_TRUE(now);
    EXPECT_EQ(now->size(), QSize(60, 60));
    EXPECT_EQ(now->pixelColor(30, 30), QColor(Qt::magenta));
}

// However small its file, a photo is decoded on the worker, never where it
// is asked for: 14 KB may declare 16 megapixels in a thousand scans (that
// one is refused by its header). What was read is kept in memory.
TEST_F(PhotoReaderTest, ASmallFileIsReadOnTheWorkerToo)
{
    QImage flat(40, 30, QImage::Format_RGB32);
    flat.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "PNG");
    struct Case {
        const char *name;
        QByteArray bytes;
        bool shows;
    };
    const Case cases[] = {
        {"a small PNG", png, true},
        {"a small progressive JPEG of a thousand scans",
         HostilePictures::progressive(QSize(1024, 1024), 1000), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = IcloudManager::saveImageWithData(c.bytes, QStringLiteral("small.png"));
        ASSERT_TRUE(stored);
        ASSERT_LE(QFileInfo(IcloudManager::photoPath(*stored)).size(), PhotoThumbnails::kWorthBytes);
        reader().clear();
        DecodingsSeen seen;
        EXPECT_FALSE(reader().now(*stored, QSize(60, 60)));
        const QImage read = readOnWorker(*stored);
        EXPECT_EQ(read.isNull(), !c.shows);
        EXPECT_EQ(seen.onWindowThread(), 0);
        const auto kept = reader().now(*stored, QSize(60, 60));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->isNull(), !c.shows);
        ASSERT_TRUE(IcloudManager::removeImage(*stored));
    }
}

// A panel reads its photo ahead while it builds its rows: a read asked for
// meanwhile gets that picture, and one asked for after it came finds it
// kept; a kept thumbnail is simply kept at once.
TEST_F(PhotoReaderTest, AReadAheadIsJoinedOrKept)
{
    struct Case {
        const char *name;
        bool thumbnailKept;
        bool askedWhileReading;
    };
    const Case cases[] = {
        {"asked for while it reads", false, true},
        {"asked for after it came", false, false},
        {"its thumbnail kept", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoThumbnails::waitForMaking();
        reader().clear();
        if (!c.thumbnailKept)
            QFile::remove(kept());
        reader().readAhead(name, QSize(60, 60));
        EXPECT_EQ(reader().idle(), c.thumbnailKept);
        if (c.askedWhileReading) {
            expectHalves(readOnWorker());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([] { return reader().idle(); }, 10000));
            const auto now = reader().now(name, QSize(60, 60));
            ASSERT_TRUE(now);
            expectHalves(*now);
        }
        EXPECT_TRUE(reader().idle());
    }
    // No photo, or a name without a file: nothing to read.
    for (const QString &none : {QString(), QStringLiteral("no-such-file.png")}) {
        reader().readAhead(none, QSize(60, 60));
        EXPECT_TRUE(reader().idle());
    }
}
