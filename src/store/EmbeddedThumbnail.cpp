#include "store/EmbeddedThumbnail.h"

#include "platform/PictureReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <cmath>
#include <optional>

namespace
{
// Reads of a TIFF block in its own byte order; nothing outside it.
class Tiff
{
public:
    Tiff(const char *data, qsizetype size) : m_data(data), m_size(size)
    {
        if (size >= 8 && data[0] == 'I' && data[1] == 'I')
            m_little = true;
        else if (size >= 8 && data[0] == 'M' && data[1] == 'M')
            m_little = false;
        else
            m_size = 0;
        if (m_size && u16(2).value_or(0) != 42)
            m_size = 0;
    }
    bool valid() const { return m_size > 0; }
    qsizetype size() const { return m_size; }
    std::optional<quint32> u16(qint64 at) const
    {
        if (at < 0 || at + 2 > m_size)
            return std::nullopt;
        const auto b = reinterpret_cast<const uchar *>(m_data + at);
        return m_little ? quint32(b[0] | b[1] << 8) : quint32(b[0] << 8 | b[1]);
    }
    std::optional<quint32> u32(qint64 at) const
    {
        if (at < 0 || at + 4 > m_size)
            return std::nullopt;
        const auto b = reinterpret_cast<const uchar *>(m_data + at);
        return m_little ? quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24
                        : quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    }

private:
    const char *m_data;
    qsizetype m_size;
    bool m_little = true;
};

constexpr quint32 kThumbnailOffsetTag = 0x0201; // JPEGInterchangeFormat
constexpr quint32 kThumbnailLengthTag = 0x0202; // JPEGInterchangeFormatLength
constexpr quint32 kOrientationTag = 0x0112;

// The Exif block's TIFF data in the head of a JPEG file.
std::optional<std::pair<qsizetype, qsizetype>> exifBlock(const QByteArray &head)
{
    const auto byte = [&](qsizetype i) { return uchar(head.at(i)); };
    if (head.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    qsizetype at = 2;
    while (at + 4 <= head.size()) {
        if (byte(at) != 0xFF)
            return std::nullopt;
        const uchar marker = byte(at + 1);
        // The picture's data begins: no Exif block before it.
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        const qsizetype length = qsizetype(byte(at + 2)) << 8 | byte(at + 3);
        if (length < 2)
            return std::nullopt;
        const qsizetype body = at + 4, end = at + 2 + length;
        if (marker == 0xE1 && end <= head.size() && length >= 8 &&
            head.mid(body, 6) == QByteArray("Exif\0\0", 6))
            return std::make_pair(body + 6, end - body - 6);
        at = end;
    }
    return std::nullopt;
}

// The turn a JPEG reader gives a picture by its Exif orientation: mirrored
// first, then a quarter turn clockwise (a three-quarter turn is all three).
QImage turned(const QImage &image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone)
        return image;
    QImage out = image.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                                turn.testFlag(QImageIOHandler::TransformationFlip));
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        out = out.transformed(QTransform().rotate(90));
    return out;
}

} // namespace

QByteArray EmbeddedThumbnail::find(const QByteArray &head)
{
    const auto block = exifBlock(head);
    if (!block)
        return {};
    const Tiff tiff(head.constData() + block->first, block->second);
    if (!tiff.valid())
        return {};
    const auto ifd0 = tiff.u32(4);
    if (!ifd0)
        return {};
    const auto entries0 = tiff.u16(*ifd0);
    if (!entries0)
        return {};
    const auto ifd1 = tiff.u32(qint64(*ifd0) + 2 + 12 * qint64(*entries0));
    if (!ifd1 || *ifd1 == 0)
        return {};
    const auto entries1 = tiff.u16(*ifd1);
    if (!entries1)
        return {};
    std::optional<quint32> offset, length;
    for (quint32 i = 0; i < *entries1; ++i) {
        const qint64 entry = qint64(*ifd1) + 2 + 12 * qint64(i);
        const auto tag = tiff.u16(entry), type = tiff.u16(entry + 2);
        if (!tag || !type)
            return {};
        // A LONG (4) or, as some writers give it, a SHORT (3).
        const auto value = *type == 3 ? tiff.u16(entry + 8) : *type == 4 ? tiff.u32(entry + 8) : std::nullopt;
        if (*tag == kThumbnailOffsetTag)
            offset = value;
        else if (*tag == kThumbnailLengthTag)
            length = value;
    }
    if (!offset || !length || *length < 4 || qint64(*offset) + *length > tiff.size())
        return {};
    return head.mid(block->first + *offset, *length);
}

QImage EmbeddedThumbnail::read(const QString &path, const QSize &cover)
{
    if (!cover.isValid() || cover.isEmpty())
        return {};
    QFile file;
    if (!PictureReader::open(file, path))
        return {};
    const QByteArray head = file.read(kHeadBytes);
    QByteArray bytes = find(head);
    if (bytes.isEmpty())
        return {};
    // The picture's own header: its size as stored and the turn the
    // picture's own read gives it. The thumbnail is stored as the picture
    // is, unturned: it gets the same turn.
    file.seek(0);
    QImageReader picture(&file, "jpeg");
    const QSize full = picture.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    const QImageIOHandler::Transformations turn =
        picture.autoTransform() ? picture.transformation() : QImageIOHandler::TransformationNone;
    // Only what a camera writes: a small baseline JPEG, whole. Anything
    // else in an Exif block (a progressive picture of thousands of scans, a
    // huge one) is not decoded at all.
    const PictureReader::Header header = PictureReader::inspect(bytes, "jpeg");
    const QSize small = header.size;
    if (header.verdict != PictureReader::Verdict::Fit || header.progressive || header.scans > 4 ||
        small.width() > kMostSide || small.height() > kMostSide || small.width() > full.width() ||
        small.height() > full.height())
        return {};
    // Another shape is another picture (a letterboxed thumbnail, a picture
    // cut since).
    const double shape = double(full.width()) / full.height(),
                 smallShape = double(small.width()) / small.height();
    if (std::abs(shape - smallShape) > 0.02 * shape)
        return {};
    // Compared as stored: a quarter turn swaps the sides asked for.
    const QSize storedCover =
        turn.testFlag(QImageIOHandler::TransformationRotate90) ? cover.transposed() : cover;
    const QSize covering = full.scaled(storedCover, Qt::KeepAspectRatioByExpanding);
    if (small.width() < covering.width() || small.height() < covering.height())
        return {};
    QImage image = PictureReader::readAt(bytes, header, QSize(), nullptr);
    if (image.isNull() || image.size() != small)
        return {};
    image = turned(image, turn);
    if (image.size() != cover) {
        image = image.scaled(cover, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        image = image.copy((image.width() - cover.width()) / 2, (image.height() - cover.height()) / 2,
                           cover.width(), cover.height());
    }
    return image;
}

QByteArray EmbeddedThumbnail::withThumbnail(const QByteArray &jpeg, const QByteArray &thumbnail,
                                            int orientation)
{
    if (!jpeg.startsWith("\xFF\xD8") || !thumbnail.startsWith("\xFF\xD8"))
        return {};
    // Little-endian TIFF: header, IFD0 with the orientation, IFD1 with the
    // thumbnail's place, then the thumbnail.
    QByteArray tiff;
    const auto put16 = [&](quint32 v) { tiff.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    const auto put32 = [&](quint32 v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const auto entry = [&](quint32 tag, quint32 type, quint32 value) {
        put16(tag);
        put16(type);
        put32(1);
        put32(value);
    };
    constexpr quint32 ifd1 = 8 + 2 + 12 + 4;
    tiff.append("II", 2);
    put16(42);
    put32(8); // IFD0
    put16(1);
    entry(kOrientationTag, 3, quint32(orientation));
    put32(ifd1);
    put16(3);
    const quint32 data = ifd1 + 2 + 3 * 12 + 4;
    entry(0x0103, 3, 6); // JPEG compression
    entry(kThumbnailOffsetTag, 4, data);
    entry(kThumbnailLengthTag, 4, quint32(thumbnail.size()));
    put32(0);
    tiff.append(thumbnail);
    const qsizetype length = 2 + 6 + tiff.size();
    if (length > 0xFFFF)
        return {};
    QByteArray out = jpeg.left(2);
    out.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
    out.append("Exif\0\0", 6).append(tiff).append(jpeg.mid(2));
    return out;
}
