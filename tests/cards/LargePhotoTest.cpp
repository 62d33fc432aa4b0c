#include "cards/CardPhoto.h"
#include "cards/CardPictures.h"
#include "cards/ImageViewSelected.h"
#include "support/ScriptedAlerts.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtEndian>
#include <array>
#include <functional>
#include <gtest/gtest.h>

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

// A black PNG of this size, grey or RGB, a few megabytes on disk however
// large it is decoded: its rows are one run of zeros, written as deflate
// matches of 258 bytes (made here: the zeros themselves would take long to
// compress).
QByteArray blackPng(quint32 width, quint32 height, bool rgb)
{
    const quint64 total = quint64(height) * (1 + quint64(width) * (rgb ? 3 : 1)); // a filter byte a row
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

    QByteArray header = bigEndian(width) + bigEndian(height);
    header += char(8);             // bits a sample
    header += char(rgb ? 2 : 0);   // colour type
    header += QByteArray(3, '\0'); // compression, filter, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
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
};

std::vector<BroughtCase> broughtCases()
{
    return {
        {"camera.jpg", [] { return jpeg(QSize(6000, 4000), false); }, QSize(1024, 682), nullptr},
        {"wide.png", [] { return blackPng(6000, 4000, true); }, QSize(1024, 682), nullptr},
        {"huge.png", [] { return blackPng(20000, 20000, false); }, QSize(), "This picture is too large."},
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
// limit, then scaled. One larger still (20000 x 20000), a file cut short or
// one that is no picture is refused with its reason.
TEST_F(LargePhotoTest, FilesAreTakenScaledDownOrRefusedWithTheirReason)
{
    for (const BroughtCase &c : broughtCases()) {
        SCOPED_TRACE(c.name);
        const QString path = write(c);
        const CardPictures::Brought brought = CardPictures::readFile(path);
        if (c.kept.isValid()) {
            EXPECT_EQ(brought.picture.size(), c.kept);
            EXPECT_TRUE(brought.refusal.isEmpty()) << brought.detail.toStdString();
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
