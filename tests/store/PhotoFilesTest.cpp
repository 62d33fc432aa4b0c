/*
 * Tests the photo files kept beside the store: saving bytes under a name, finding, listing and
 * removing them, and reading them back as pictures. Most tests save through the fixture's helper
 * and go on with the name it returns, then check the result in the images folder itself. Which
 * folder that is depends on the state of the store, so the location test switches stores while it
 * runs. The reading tests make their pictures in memory, including a PNG header built by hand that
 * claims a huge size.
 */
#include "StoreFixture.h"

#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/IcloudManager.h"
#include "support/PhotoFilesForTests.h"

#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

class PhotoFilesTest : public StoreFixture
{
protected:
    // Returns the name the bytes were really stored under, which differs from the one asked for
    // when other bytes hold that name. A failed save fails the test with its message and gives an
    // empty name instead of reading an empty optional.
    QString saved(const QByteArray &bytes, const QString &name)
    {
        QString error;
        const auto stored = IcloudManager::saveImageWithData(bytes, name, &error);
        EXPECT_TRUE(stored) << error.toStdString();
        return stored.value_or(QString());
    }
    QString folder() { return IcloudManager::imageUrl(); }
};

TEST_F(PhotoFilesTest, SameBytesTwiceGiveOneFile)
{
    // The length is given because the bytes contain a NUL: 4 bytes of signature and 7 of text make
    // 11. Without it the array would end after the first three.
    const QByteArray tiff("II*\0photo-a", 11);
    const QString first = saved(tiff, QStringLiteral("01-02-2026 10:00:00.png"));
    EXPECT_EQ(FileManager::existPhotoData(tiff), first);
    EXPECT_EQ(saved(tiff, first), first);
    EXPECT_EQ(IcloudManager::listImageURL()->size(), 1);
    EXPECT_TRUE(FileManager::existPhotoData(QByteArray("other")).isNull());
}

TEST_F(PhotoFilesTest, DifferentBytesNeverOverwrite)
{
    const QString name = QStringLiteral("01-02-2026 10:00:00.png");
    EXPECT_EQ(saved("one", name), name);
    const QString second = saved("two", name);
    EXPECT_NE(second, name);
    EXPECT_TRUE(second.endsWith(QStringLiteral(".png")));
    EXPECT_EQ(fileBytes(folder() + QLatin1Char('/') + name), QByteArray("one"));
    EXPECT_EQ(fileBytes(folder() + QLatin1Char('/') + second), QByteArray("two"));
    // A third save under the taken name must also avoid the name the second one was given, so the
    // second file is read again afterwards.
    const QString third = saved("three", name);
    EXPECT_NE(third, second);
    EXPECT_EQ(fileBytes(folder() + QLatin1Char('/') + second), QByteArray("two"));
}

TEST_F(PhotoFilesTest, OnlyPlainNamesAreAccepted)
{
    QDir().mkpath(FileManager::appFolderURL());
    // This file lies where "../x" leads from the images folder. Its content, read again at the
    // end, shows that neither the save nor the removal got out.
    QFile outside(FileManager::appFolderURL() + QStringLiteral("/x"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("keep");
    outside.close();
    for (const QString &bad :
         {QString(), QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("."),
          QStringLiteral("a/b.png"), QStringLiteral("/tmp/x"), QStringLiteral(".hidden")}) {
        QString error;
        EXPECT_FALSE(IcloudManager::saveImageWithData("bytes", bad, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(IcloudManager::removeImage(bad)) << bad.toStdString();
    }
    EXPECT_EQ(fileBytes(FileManager::appFolderURL() + QStringLiteral("/x")), QByteArray("keep"));
}

TEST_F(PhotoFilesTest, AFailedWriteIsReported)
{
    // The parent folder must exist for the blocking file to be created. A folder cannot be made
    // where a file stands, so the save fails whatever rights the user running the test has.
    QDir().mkpath(FileManager::appFolderURL());
    QFile blocker(IcloudManager::localImagesUrl()); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(IcloudManager::saveImageWithData("bytes", QStringLiteral("p.png"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PhotoFilesTest, RemovedOnlyWhenNoContactOrCompanyNamesIt)
{
    const QString name = saved("face", QStringLiteral("face.png"));
    auto *person = store()->create<EntityContacts>();
    auto *company = store()->create<EntityCompany>();
    // Two records of different kinds name the same file, and the references go one by one: the
    // first by clearing the name, the second by deleting the record. The test never saves the
    // store in between, so the removal has to go by its unsaved state.
    person->setPhotoName(name);
    company->setPhotoName(name);
    EXPECT_FALSE(IcloudManager::removeImage(name));
    person->setPhotoName(QString());
    EXPECT_FALSE(IcloudManager::removeImage(name));
    store()->deleteRecord(company);
    EXPECT_TRUE(IcloudManager::removeImage(name));
    EXPECT_FALSE(QFileInfo::exists(folder() + QLatin1Char('/') + name));
    EXPECT_FALSE(IcloudManager::removeImage(name)); // already gone
}

TEST_F(PhotoFilesTest, FolderByStoreState)
{
    QTemporaryDir cloud;
    const QString local = FileManager::appFolderURL() + QStringLiteral("/Vantorel Images");
    EXPECT_EQ(IcloudManager::stateDB(), 1);
    EXPECT_EQ(IcloudManager::imageUrl(), local);

    // The variable is set before connecting, since the connection is expected to succeed with this
    // existing folder and to fail below with a missing one.
    qputenv("QUILLMATE_CLOUD_DIR", cloud.path().toUtf8());
    EXPECT_TRUE(IcloudManager::connectIcloud());
    EXPECT_EQ(IcloudManager::stateDB(), 0);
    saved("cloud", QStringLiteral("c.png"));
    EXPECT_TRUE(QFileInfo::exists(cloud.path() + QStringLiteral("/Documents/Vantorel Images/c.png")));

    // The cloud folder is still set here, yet photos of the sample store go to the local folder.
    StoreStacks::switchTo(StoreStacks::Sample);
    EXPECT_EQ(IcloudManager::stateDB(), -1);
    EXPECT_EQ(IcloudManager::imageUrl(), local);
    saved("sample", QStringLiteral("s.png"));
    EXPECT_TRUE(QFileInfo::exists(local + QStringLiteral("/s.png")));

    qputenv("QUILLMATE_CLOUD_DIR", (cloud.path() + QStringLiteral("/missing")).toUtf8());
    EXPECT_FALSE(IcloudManager::connectIcloud());
}

TEST_F(PhotoFilesTest, ListingAMissingFolderAnswersNothing)
{
    // No photo was saved in this test, so the folder is not there: the answer is an empty
    // optional, distinct from an empty list.
    EXPECT_FALSE(IcloudManager::listImageURL().has_value());
}

namespace
{
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char ch : bytes) {
        // Without the cast a byte such as 0x89 would be sign-extended where char is signed, and
        // would change the upper 24 bits too.
        crc ^= quint8(ch);
        // The subtraction turns the lowest bit into a mask: 1 gives all ones and applies the
        // polynomial, 0 gives zero and leaves just the shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 v)
{
    // PNG stores its numbers with the highest byte first: 40000 is 0x9c40 and becomes 00 00 9c 40.
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// Only the signature and the header of a PNG claiming width x height.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The checksum of a PNG chunk covers its type and data but not its length, so the type is part
    // of this array. The data is 4 + 4 + 5 = 13 bytes, the length written in front. The whole
    // result is 33 bytes, while 40000 x 40000 pixels of 4 bytes would take 6.4 GB.
    QByteArray ihdr = "IHDR" + bigEndian(width) + bigEndian(height);
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32Of(ihdr));
}

QByteArray pngOf(const QColor &color)
{
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}
} // namespace

TEST_F(PhotoFilesTest, ReadsOnlyPicturesInsideTheImagesFolder)
{
    const QString name = saved(pngOf(Qt::red), QStringLiteral("face.png"));
    const QImage face = PhotoFilesForTests::readPhoto(name);
    ASSERT_FALSE(face.isNull());
    EXPECT_EQ(face.size(), QSize(4, 3));
    EXPECT_EQ(PhotoFilesForTests::readPhoto(name, QSize(2, 2)).size(), QSize(2, 2));

    // Outside the folder, beside it and through a link out of it.
    QFile outside(FileManager::appFolderURL() + QStringLiteral("/x"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    // A real picture, so its refusal below is due to where it lies and not to its content; the
    // last check reads the same file by its path.
    outside.write(pngOf(Qt::blue));
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), folder() + QStringLiteral("/link.png")));
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("sub.png")));
    saved("no picture at all", QStringLiteral("text.png"));
    saved(pngHeader(40000, 40000), QStringLiteral("huge.png"));

    for (const QString &bad :
         {QStringLiteral("../x"), outside.fileName(), QStringLiteral("link.png"), QStringLiteral("sub.png"),
          QStringLiteral("text.png"), QStringLiteral("huge.png"), QStringLiteral("missing.png"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_TRUE(PhotoFilesForTests::readPhoto(bad).isNull());
    }
    EXPECT_TRUE(PhotoFilesForTests::readPictureFile(folder() + QStringLiteral("/huge.png")).isNull());
    EXPECT_FALSE(PhotoFilesForTests::readPictureFile(outside.fileName()).isNull()); // a file the user chose
}

TEST_F(PhotoFilesTest, AnOldTiffPhotoUnderAPngNameStillShows)
{
    QImage picture(5, 5, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no plugin for the format, and the test is then skipped.
    if (!picture.save(&buffer, "TIFF"))
        GTEST_SKIP() << "no TIFF image plugin installed";
    // The name ends in .png but the bytes are TIFF, so the reader has to go by the content.
    const QString name = saved(tiff, QStringLiteral("01-02-2020 10:00:00.png"));
    EXPECT_EQ(PhotoFilesForTests::readPhoto(name).size(), QSize(5, 5));
}

namespace
{
// A picture split in two: red then blue, across (wide) or down (tall).
QByteArray halvesOf(const QSize &size, const char *format)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // A square counts as wide. A 400 x 100 picture is red in columns 0 to 199, a 100 x 400 one in
    // rows 0 to 199.
    const bool wide = size.width() >= size.height();
    for (int y = 0; y < (wide ? size.height() : size.height() / 2); ++y)
        for (int x = 0; x < (wide ? size.width() / 2 : size.width()); ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, 95);
    return bytes;
}

bool near(const QColor &a, const QColor &b)
{
    // Leaves room for JPEG loss and for scaling. Pure red and pure blue differ by 255 in two
    // channels, so they cannot be confused.
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}
} // namespace

TEST_F(PhotoFilesTest, APhotoIsReadCoveringTheSizeAskedFor)
{
    struct Case {
        const char *name;
        QSize picture;
        const char *format;
        // The points keep away from the colour edge, where scaling mixes the halves. For 400 x 100
        // the covering size is 80 x 20; its middle columns 30 to 49 are kept, so the edge at 40
        // lands at 10, with 2 red and 17 blue. A cut from the left would be all red.
        QPoint redAt, blueAt; // in the 20 x 20 read
    };
    const Case cases[] = {
        {"a wide JPEG, its centre kept", {400, 100}, "JPEG", {2, 10}, {17, 10}},
        {"a tall PNG, its centre kept", {100, 400}, "PNG", {10, 2}, {10, 17}},
        {"a picture smaller than asked for", {8, 4}, "PNG", {2, 10}, {17, 10}},
        {"a square JPEG", {300, 300}, "JPEG", {3, 10}, {16, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = saved(halvesOf(c.picture, c.format), QStringLiteral("halves.img"));
        const QImage read = PhotoFilesForTests::readPhoto(name, QSize(20, 20));
        ASSERT_EQ(read.size(), QSize(20, 20));
        EXPECT_TRUE(near(read.pixelColor(c.redAt), Qt::red)) << read.pixelColor(c.redAt).name().toStdString();
        EXPECT_TRUE(near(read.pixelColor(c.blueAt), Qt::blue))
            << read.pixelColor(c.blueAt).name().toStdString();
        // Without a size the whole picture comes.
        EXPECT_EQ(PhotoFilesForTests::readPhoto(name).size(), c.picture);
        // Frees the name for the next case, whose different bytes would otherwise be stored under
        // another one.
        QFile::remove(folder() + QLatin1Char('/') + name);
    }
    // A picture too large to decode stays refused at any size asked for.
    const QString huge = saved(pngHeader(40000, 40000), QStringLiteral("huge.png"));
    EXPECT_TRUE(PhotoFilesForTests::readPhoto(huge, QSize(60, 60)).isNull());
}
