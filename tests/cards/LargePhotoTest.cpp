#include "cards/CardPhoto.h"
#include "cards/CardPictures.h"
#include "cards/ImageViewSelected.h"
#include "cards/ScaledPngReader.h"
#include "platform/PictureReader.h"
#include "platform/contacts/VCardReader.h"
#include "store/IcloudManager.h"
#include "store/PhotoReader.h"
#include "support/PhotoFilesForTests.h"
#include "support/ScriptedAlerts.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
quint32 crc32(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32(typed));
}

// Deflate bits, least significant first; Huffman codes go in from their
// most significant bit.
struct Bits {
    QByteArray bytes;
    quint32 buffer = 0;
    int count = 0;
    void put(quint32 value, int n)
    {
        buffer |= value << count;
        count += n;
        while (count >= 8) {
            bytes.append(char(buffer & 0xFF));
            buffer >>= 8;
            count -= 8;
        }
    }
    void code(quint32 value, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            put((value >> i) & 1, 1);
    }
    void flush()
    {
        if (count > 0)
            put(0, 8 - count);
    }
};

enum class PngKind { Grey, Rgb, Palette };

// The one colour of a palette PNG made here.
constexpr QRgb kPaletteColour = 0xFFE0801F;

// The signature and the header of a PNG of this size, 8 bits a sample.
QByteArray pngHeader(quint32 width, quint32 height, PngKind kind, bool interlaced)
{
    QByteArray header = bigEndian(width) + bigEndian(height);
    header += char(8); // bits a sample
    header += char(kind == PngKind::Grey ? 0 : kind == PngKind::Rgb ? 2 : 3);
    header += QByteArray(2, '\0'); // compression, filter
    header += char(interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
}

// The bytes a PNG's picture data inflates to: a filter byte a row, of each
// of the seven passes when interlaced.
quint64 pngDataSize(quint32 width, quint32 height, int channels, bool interlaced)
{
    if (!interlaced)
        return quint64(height) * (1 + quint64(width) * channels);
    struct Pass {
        quint32 x, y, dx, dy;
    };
    quint64 total = 0;
    for (const Pass &p : {Pass{0, 0, 8, 8}, Pass{4, 0, 8, 8}, Pass{0, 4, 4, 8}, Pass{2, 0, 4, 4},
                          Pass{0, 2, 2, 4}, Pass{1, 0, 2, 2}, Pass{0, 1, 1, 2}}) {
        const quint64 w = width > p.x ? (width - p.x + p.dx - 1) / p.dx : 0;
        const quint64 h = height > p.y ? (height - p.y + p.dy - 1) / p.dy : 0;
        if (w && h)
            total += h * (1 + w * channels);
    }
    return total;
}

// A one-colour PNG of this size (black, or kPaletteColour for a palette
// one), a few megabytes on disk however large it is decoded: its data is
// one run of zeros, written as deflate matches of 258 bytes (made here:
// the zeros themselves would take long to compress).
QByteArray flatPng(quint32 width, quint32 height, PngKind kind, bool interlaced = false)
{
    const quint64 total = pngDataSize(width, height, kind == PngKind::Rgb ? 3 : 1, interlaced);
    Bits bits;
    bits.put(1, 1);     // the last block
    bits.put(1, 2);     // fixed Huffman codes
    bits.code(0x30, 8); // literal 0
    quint64 left = total - 1;
    for (; left >= 258; left -= 258) {
        bits.code(0xC5, 8); // length 258
        bits.code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        bits.code(0x30, 8);
    bits.code(0, 7); // end of block
    bits.flush();
    const quint32 adler = (quint32(total % 65521) << 16) | 1;
    const QByteArray zlib = QByteArray("\x78\x01", 2) + bits.bytes + bigEndian(adler);

    QByteArray palette;
    if (kind == PngKind::Palette)
        palette = chunk("PLTE", QByteArray(1, char(qRed(kPaletteColour))) + char(qGreen(kPaletteColour)) +
                                    char(qBlue(kPaletteColour)));
    return pngHeader(width, height, kind, interlaced) + palette + chunk("IDAT", zlib) +
           chunk("IEND", QByteArray());
}

QByteArray jpeg(const QSize &size, bool noise)
{
    QImage picture(size, QImage::Format_Grayscale8);
    picture.fill(120);
    if (noise)
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.scanLine(y)[x] = uchar((x * 7919 + y * 104729) % 251);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "JPEG", 90));
    return bytes;
}

struct BroughtCase {
    const char *name;
    std::function<QByteArray()> bytes;
    QSize kept;          // invalid: refused
    const char *refusal; // the title told
    QRgb colour = 0;     // of every pixel kept, when not 0
};

std::vector<BroughtCase> broughtCases()
{
    return {
        {"camera.jpg", [] { return jpeg(QSize(6000, 4000), false); }, QSize(1024, 682), nullptr},
        {"wide.png", [] { return flatPng(6000, 4000, PngKind::Rgb); }, QSize(1024, 682), nullptr,
         qRgb(0, 0, 0)},
        // Over the decoding limit whole: read row by row.
        {"huge.png", [] { return flatPng(20000, 20000, PngKind::Grey); }, QSize(1024, 1024), nullptr,
         qRgb(0, 0, 0)},
        {"tall.png", [] { return flatPng(8000, 9000, PngKind::Palette); }, QSize(910, 1024), nullptr,
         kPaletteColour},
        // Adam7 needs the whole picture.
        {"interlaced.png", [] { return flatPng(20000, 20000, PngKind::Grey, true); }, QSize(),
         "This picture is too large."},
        {"cut.png",
         [] {
             const QByteArray b = flatPng(8000, 9000, PngKind::Palette);
             return b.left(b.size() / 3);
         },
         QSize(), "This picture could not be read."},
        {"small.jpg", [] { return jpeg(QSize(300, 200), true); }, QSize(300, 200), nullptr},
        {"cut.jpg",
         [] {
             const QByteArray b = jpeg(QSize(300, 200), true);
             return b.left(b.size() * 2 / 3);
         },
         QSize(), "This picture could not be read."},
        {"notes.jpg", [] { return QByteArray("a shopping list, not a picture\n"); }, QSize(),
         "This file is not a picture."},
    };
}
} // namespace

class LargePhotoTest : public ::testing::Test
{
protected:
    QString write(const BroughtCase &c)
    {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes());
        return path;
    }
    QTemporaryDir dir;
};

// A large picture is taken scaled down to what a well keeps: a JPEG is
// decoded at that size (the 6000 x 4000 camera picture is over the photo
// files' decoding limit whole), another picture whole within a larger
// limit, then scaled, a PNG larger still (20000 x 20000) row by row. An
// interlaced PNG that large, a file cut short or one that is no picture is
// refused with its reason.
TEST_F(LargePhotoTest, FilesAreTakenScaledDownOrRefusedWithTheirReason)
{
    for (const BroughtCase &c : broughtCases()) {
        SCOPED_TRACE(c.name);
        const QString path = write(c);
        const CardPictures::Brought brought = CardPictures::readFile(path);
        if (c.kept.isValid()) {
            EXPECT_EQ(brought.picture.size(), c.kept);
            EXPECT_TRUE(brought.refusal.isEmpty()) << brought.detail.toStdString();
            if (c.colour) {
                const QImage kept = brought.picture.convertToFormat(QImage::Format_RGB32);
                int unlike = 0;
                for (int y = 0; y < kept.height(); ++y)
                    for (int x = 0; x < kept.width(); ++x)
                        unlike += kept.pixel(x, y) != c.colour;
                EXPECT_EQ(unlike, 0);
            }
        } else {
            EXPECT_TRUE(brought.picture.isNull());
            EXPECT_EQ(brought.refusal, QString::fromUtf8(c.refusal));
            EXPECT_TRUE(brought.detail.contains(QString::fromUtf8(c.name))) << brought.detail.toStdString();
        }
    }
    // A clipboard's picture is kept at the same size.
    EXPECT_EQ(CardPictures::fitted(QImage(3000, 1500, QImage::Format_RGB32)).size(), QSize(1024, 512));
    EXPECT_EQ(CardPictures::fitted(QImage(30, 15, QImage::Format_RGB32)).size(), QSize(30, 15));
}

// The image readers' allocation limit is one for the whole process: a read
// that set its own would refuse, on another thread at the same moment, a
// picture that thread's limit allows. Each read keeps its limit to itself.
TEST_F(LargePhotoTest, PictureReadsLeaveTheProcessWideLimitAlone)
{
    const QString path =
        write({"wide.png", [] { return flatPng(600, 400, PngKind::Rgb); }, QSize(), nullptr});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    const struct {
        const char *name;
        std::function<bool()> read;
    } reads[] = {
        {"a picture brought to a card", [&] { return !CardPictures::readFile(path).picture.isNull(); }},
        {"a photo file shown",
         [&] { return !PhotoFilesForTests::readPictureFile(path, QSize(60, 60)).isNull(); }},
        {"a card's photo imported",
         [&] {
             return !VCardReader::read(
                         "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Roe;Rick;;;\r\nPHOTO:data:image/png;base64," +
                         png.toBase64() + "\r\nEND:VCARD\r\n")
                         .contacts.value(0)
                         .imageData.isEmpty();
         }},
    };
    const int before = QImageReader::allocationLimit();
    for (const auto &r : reads) {
        SCOPED_TRACE(r.name);
        QImageReader::setAllocationLimit(300);
        EXPECT_TRUE(r.read());
        EXPECT_EQ(QImageReader::allocationLimit(), 300);
    }
    QImageReader::setAllocationLimit(before);
}

// Pasted or dropped on the well, each file is shown and its picture kept
// as the photo's bytes, or the user is told why not and nothing changes.
TEST_F(LargePhotoTest, TheWellTakesOrTellsForAPasteAndADrop)
{
    QWidget card;
    auto *well = new ImageViewSelected(&card);
    well->setImageNamed(QStringLiteral("nophoto-contact_info"));
    CardPhoto photo;
    QString photoName;
    photo.bindWell(well, [&](const QString &name) { photoName = name; });
    well->setEditable(true);
    for (const BroughtCase &c : broughtCases()) {
        const QString path = write(c);
        for (const bool drop : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (drop ? " dropped" : " pasted"));
            well->setImageNamed(QStringLiteral("add_photo"));
            photo.load(QString());
            photoName.clear();
            // A file that is no picture by its header is refused while it
            // hovers (the platform shows it): it is never dropped.
            const bool hoverRefuses = QString::fromUtf8(c.name) == QLatin1String("notes.jpg");
            ScriptedAlerts alerts;
            if (!c.kept.isValid() && !(drop && hoverRefuses))
                alerts.answer(QStringLiteral("OK"));
            auto *data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(path)});
            if (drop) {
                // Let in while it hovers (a picture by its header) or not.
                QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(well, &enter);
                EXPECT_EQ(enter.isAccepted(), !hoverRefuses);
                if (enter.isAccepted()) {
                    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(well, &event);
                }
                delete data;
                QCoreApplication::processEvents(); // the refusal is told after the drop
            } else {
                QApplication::clipboard()->setMimeData(data);
                well->paste();
            }
            // Read off the UI thread.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !well->isBusy(); }, 60000));
            if (c.kept.isValid()) {
                EXPECT_TRUE(alerts.shown().isEmpty());
                EXPECT_TRUE(well->imageName().isEmpty());
                EXPECT_EQ(well->image().size(), c.kept);
                EXPECT_FALSE(photoName.isEmpty());
                QImage kept;
                ASSERT_TRUE(kept.loadFromData(photo.pending()));
                EXPECT_EQ(kept.size(), c.kept);
            } else {
                if (!(drop && hoverRefuses)) {
                    ASSERT_EQ(alerts.shown().size(), 1);
                    EXPECT_EQ(alerts.shown()[0].title, QString::fromUtf8(c.refusal));
                }
                EXPECT_EQ(well->imageName(), QStringLiteral("add_photo"));
                EXPECT_FALSE(photo.hasPending());
                EXPECT_TRUE(photoName.isEmpty());
            }
        }
    }
}

namespace
{
struct PngKindCase {
    const char *name;
    QImage::Format format; // the picture saved as PNG in it
    int depth;             // and the PNG's bits a sample and colour type
    int colourType;
    QRgb left, right; // the colours of its halves
    QRgb mean;        // of the whole
};
} // namespace

// The row reader takes every kind of PNG: each kept pixel is the mean of
// the pixels it covers (a transparent one's colour counts for nothing).
TEST_F(LargePhotoTest, ThePngRowReaderAveragesEveryKindOfPng)
{
    const QRgb a = qRgb(200, 100, 50), b = qRgb(20, 40, 240), grey = qRgb(200, 200, 200),
               dark = qRgb(40, 40, 40);
    const std::vector<PngKindCase> cases = {
        {"rgb", QImage::Format_RGB32, 8, 2, a, b, qRgb(110, 70, 145)},
        {"rgb 16-bit", QImage::Format_RGBX64, 16, 2, a, b, qRgb(110, 70, 145)},
        {"rgba 16-bit", QImage::Format_RGBA64, 16, 6, a, qRgba(20, 40, 240, 0), qRgba(200, 100, 50, 128)},
        {"rgba", QImage::Format_ARGB32, 8, 6, qRgba(200, 100, 50, 100), qRgba(20, 40, 240, 200),
         qRgba(80, 60, 177, 150)},
        {"palette", QImage::Format_Indexed8, 8, 3, a, b, qRgb(110, 70, 145)},
        {"grey", QImage::Format_Grayscale8, 8, 0, grey, dark, qRgb(120, 120, 120)},
        {"grey 16-bit", QImage::Format_Grayscale16, 16, 0, grey, dark, qRgb(120, 120, 120)},
        {"1-bit palette", QImage::Format_Mono, 1, 3, qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)},
    };
    for (const PngKindCase &c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(40, 30, QImage::Format_ARGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                picture.setPixel(x, y, x < 20 ? c.left : c.right);
        const QString path = dir.filePath(QStringLiteral("kind.png"));
        // Qt's own conversion to a palette would dither to its own colours.
        QImage saved = picture.convertToFormat(c.format, {c.left, c.right}, Qt::ThresholdDither);
        if (c.format != QImage::Format_Indexed8 && c.format != QImage::Format_Mono)
            saved = picture.convertToFormat(c.format);
        ASSERT_TRUE(saved.save(path, "PNG"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(int(bytes.at(24)), c.depth);
        EXPECT_EQ(int(bytes.at(25)), c.colourType);

        const ScaledPngReader::Result halves = ScaledPngReader::read(path, QSize(4, 3));
        ASSERT_EQ(halves.outcome, ScaledPngReader::Outcome::Read) << halves.error.toStdString();
        ASSERT_EQ(halves.picture.size(), QSize(4, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const QRgb half = x < 2 ? c.left : c.right;
                EXPECT_EQ(halves.picture.pixel(x, y), qAlpha(half) ? half : 0) << x << "," << y;
            }
        const ScaledPngReader::Result whole = ScaledPngReader::read(path, QSize(1, 1));
        ASSERT_EQ(whole.picture.size(), QSize(1, 1));
        EXPECT_EQ(whole.picture.pixel(0, 0), c.mean);
    }
}

// What the row reader does not read: an interlaced PNG (Adam7 needs the
// whole picture), one over a gigapixel, one cut short, one that is no PNG.
TEST_F(LargePhotoTest, ThePngRowReaderTellsWhatItDoesNotRead)
{
    using Outcome = ScaledPngReader::Outcome;
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray smallPng;
    QBuffer buffer(&smallPng);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&buffer, "PNG"));
    const struct {
        const char *name;
        QByteArray bytes;
        Outcome outcome;
    } cases[] = {
        {"interlaced", flatPng(16, 16, PngKind::Grey, true), Outcome::Interlaced},
        // Read no further than its header.
        {"gigapixels", pngHeader(40000, 30000, PngKind::Grey, false) + chunk("IDAT", QByteArray(16, '\0')),
         Outcome::TooManyPixels},
        {"cut", smallPng.left(smallPng.size() - 20), Outcome::CutShort},
        {"no png", QByteArray("a shopping list, not a picture\n"), Outcome::Unreadable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const ScaledPngReader::Result read = ScaledPngReader::read(path, QSize(4, 3));
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_TRUE(read.picture.isNull());
        if (c.outcome == Outcome::Unreadable)
            EXPECT_FALSE(read.error.isEmpty()); // libpng's reason
    }
}

namespace
{
// A well editing a card, its photo rules bound; the name each new photo
// gets.
struct EditingWell {
    QWidget card;
    QPointer<ImageViewSelected> well = new ImageViewSelected(&card);
    CardPhoto photo;
    QStringList names;
    EditingWell()
    {
        well->setImageNamed(QStringLiteral("nophoto-contact_info"));
        photo.bindWell(well, [this](const QString &name) { names << name; });
        well->setEditable(true);
    }
    void paste(const QString &path)
    {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        QApplication::clipboard()->setMimeData(data);
        well->paste();
    }
    // Every reading started has ended and what it sent is handled.
    static void settle()
    {
        PhotoReader::shared().waitForReads();
        QCoreApplication::processEvents();
    }
};
} // namespace

// A named pipe or a device pasted, dropped or chosen is refused by its kind
// before it is opened (opening a pipe waits for a writer, for good), and a
// file larger than any photo is refused before it is read; the well's
// reader is free for the next picture. Asked while a drop hovers, neither
// looks like a picture.
TEST_F(LargePhotoTest, APipeADeviceOrAFileLargerThanAnyPhotoIsRefusedUnread)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString padded =
        write({"padded.jpg", [] { return jpeg(QSize(300, 200), true); }, QSize(), nullptr});
    ASSERT_TRUE(QFile::resize(padded, PictureReader::kMostFileBytes + 1)); // zeros after the photo, sparse
    const struct {
        QString path;
        const char *refusal;
        const char *detail;
    } cases[] = {
        {fifo, "This file is not a picture.", "“fifo.jpg”"},
        {QStringLiteral("/dev/zero"), "This file is not a picture.", "“zero”"},
        {dir.path(), "This file is not a picture.", ""},
        {padded, "This picture could not be read.", "“padded.jpg” is too large to read."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const CardPictures::Brought read = CardPictures::readFile(c.path);
        EXPECT_TRUE(read.picture.isNull());
        EXPECT_EQ(read.refusal, QString::fromUtf8(c.refusal));
        EXPECT_TRUE(read.detail.contains(QString::fromUtf8(c.detail))) << read.detail.toStdString();
        EXPECT_FALSE(CardPictures::looksLikePicture(c.path));
        // Through a well, then a sound picture after it.
        EditingWell w;
        ScriptedAlerts alerts;
        alerts.answer(QStringLiteral("OK"));
        w.paste(c.path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.well->isBusy(); }, 60000));
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown()[0].title, QString::fromUtf8(c.refusal));
        EXPECT_TRUE(w.names.isEmpty());
        const QString small =
            write({"small.jpg", [] { return jpeg(QSize(300, 200), true); }, QSize(), nullptr});
        w.paste(small);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.well->isBusy(); }, 60000));
        EXPECT_EQ(w.well->image().size(), QSize(300, 200));
    }
}

// A paste returns at once, the well busy; the picture comes from a worker
// thread, scaled as before.
TEST_F(LargePhotoTest, APastedPictureIsReadOffTheUiThread)
{
    const QString path =
        write({"big.png", [] { return flatPng(6000, 4000, PngKind::Rgb); }, QSize(), nullptr});
    EditingWell w;
    w.paste(path);
    EXPECT_TRUE(w.well->isBusy());
    EXPECT_EQ(w.well->imageName(), QStringLiteral("add_photo")) << "nothing shown before it is read";
    EXPECT_TRUE(w.names.isEmpty());
    EXPECT_FALSE(w.photo.hasPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.well->isBusy(); }, 60000));
    EXPECT_TRUE(w.well->imageName().isEmpty());
    EXPECT_EQ(w.well->image().size(), QSize(1024, 682));
    EXPECT_EQ(w.names.size(), 1);
    EXPECT_TRUE(w.photo.hasPending());
}

// A picture still being read when the well moves on is dropped: the well
// never shows it and the card never takes it.
TEST_F(LargePhotoTest, APictureReadTooLateIsDropped)
{
    const QString big =
        write({"big.png", [] { return flatPng(6000, 4000, PngKind::Rgb); }, QSize(), nullptr});
    const QString small = write({"small.jpg", [] { return jpeg(QSize(300, 200), true); }, QSize(), nullptr});
    const struct {
        const char *name;
        std::function<void(EditingWell &)> moveOn;
        QSize shown; // the picture the well ends with, invalid: a registry picture
    } cases[] = {
        // The panel showing another record sets its picture.
        {"another record",
         [](EditingWell &w) { w.well->setImageNamed(QStringLiteral("nophoto-contact_info")); }, QSize()},
        {"editing ended", [](EditingWell &w) { w.well->setEditable(false); }, QSize()},
        {"the photo removed", [](EditingWell &w) { w.well->clickButtonDelete(); }, QSize()},
        {"another paste", [&](EditingWell &w) { w.paste(small); }, QSize(300, 200)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditingWell w;
        w.paste(big);
        ASSERT_TRUE(w.well->isBusy());
        c.moveOn(w);
        EditingWell::settle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.well->isBusy(); }, 60000));
        if (c.shown.isValid()) {
            EXPECT_EQ(w.well->image().size(), c.shown);
            EXPECT_EQ(w.names.size(), 1);
        } else {
            EXPECT_FALSE(w.well->imageName().isEmpty());
            EXPECT_FALSE(w.photo.hasPending());
            for (const QString &name : std::as_const(w.names))
                EXPECT_TRUE(name.isEmpty()) << "only a removal, no photo";
        }
    }
    // The card closed meanwhile: its reading stops and nothing arrives.
    auto w = std::make_unique<EditingWell>();
    w->paste(big);
    w.reset();
    EditingWell::settle();
}
