#include "platform/PictureReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <cstring>
#include <memory>

namespace
{
QMutex watcherLock;
std::shared_ptr<const PictureReader::Watcher> watcher;

struct Walk {
    bool progressive = false;
    int scans = 0;
    bool whole = false;
    bool tooManyScans = false;
};

// The frames and scans of a JPEG, from its markers: segments are skipped by
// their lengths (an Exif thumbnail inside one is not looked at), a scan's
// coded data by its next marker. Stops once the scans pass the cap.
Walk walkJpeg(const QByteArray &bytes)
{
    Walk out;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return out;
    qsizetype at = 2;
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            // Stray bytes between segments: the decoder skips to the next marker.
            const void *next = std::memchr(data + at, 0xFF, size_t(size - at));
            if (!next)
                return out;
            at = static_cast<const uchar *>(next) - data;
            continue;
        }
        const uchar marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9) {
            out.whole = true;
            return out;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00) {
            at += 2;
            continue;
        }
        if (at + 3 >= size)
            return out;
        const qsizetype length = qsizetype(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            return out;
        // Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            out.progressive =
                out.progressive || marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        if (++out.scans > PictureReader::kMostScans) {
            out.tooManyScans = true;
            return out;
        }
        // The coded data: 0xFF is followed by 0x00 (a stuffed byte) or a
        // restart marker inside it; any other marker ends it.
        while (true) {
            const void *next = std::memchr(data + at, 0xFF, size_t(size - at));
            if (!next)
                return out;
            at = static_cast<const uchar *>(next) - data;
            if (at + 1 >= size)
                return out;
            const uchar after = data[at + 1];
            if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
                at += 2;
                continue;
            }
            if (after == 0xFF) { // fill bytes before a marker
                ++at;
                continue;
            }
            break;
        }
    }
    return out;
}

} // namespace

PictureReader::Header PictureReader::inspect(const QByteArray &bytes, const QByteArray &format)
{
    Header out;
    QByteArray copy = bytes; // shared, not copied
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The two formats of nearly every photo are told by their first bytes:
    // a guess asks every image plugin (loading each the first time).
    QByteArray named = format;
    if (named.isEmpty() && bytes.startsWith("\xFF\xD8\xFF"))
        named = "jpeg";
    else if (named.isEmpty() && bytes.startsWith("\x89PNG\r\n\x1A\n"))
        named = "png";
    QImageReader reader(&buffer, named);
    out.format = reader.format();
    out.size = reader.size();
    if (out.format.isEmpty() || !out.size.isValid() || out.size.isEmpty())
        return out;
    const qint64 pixels = qint64(out.size.width()) * out.size.height();
    if (pixels > kMostPixels) {
        out.verdict = Verdict::TooManyPixels;
        return out;
    }
    if (out.format == "jpeg") {
        const Walk walk = walkJpeg(bytes);
        out.progressive = walk.progressive;
        out.scans = walk.scans;
        if (walk.tooManyScans || (walk.progressive && pixels * walk.scans > kMostScanWork)) {
            out.verdict = Verdict::TooManyScans;
            return out;
        }
        if (walk.progressive && pixels > kMostProgressivePixels) {
            out.verdict = Verdict::TooManyPixels;
            return out;
        }
        if (!walk.whole || walk.scans == 0) {
            out.verdict = Verdict::CutShort;
            return out;
        }
    }
    out.verdict = Verdict::Fit;
    return out;
}

QImage PictureReader::read(const QString &path, const QSize &cover, Verdict *why)
{
    if (why)
        *why = Verdict::NoPicture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    // Larger than any picture within the caps.
    if (file.size() > kMostPixels * 4) {
        if (why)
            *why = Verdict::TooManyPixels;
        return {};
    }
    return read(file.readAll(), cover, why);
}

QImage PictureReader::read(const QByteArray &bytes, const QSize &cover, Verdict *why)
{
    const Header header = inspect(bytes);
    if (why)
        *why = header.verdict;
    if (header.verdict != Verdict::Fit)
        return {};
    QSize scaled;
    if (cover.isValid() && !cover.isEmpty()) {
        const QSize covering =
            header.size.scaled(cover, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
        if (covering.width() < header.size.width() && covering.height() < header.size.height())
            scaled = covering;
    }
    return readAt(bytes, header, scaled, why, kMostDecodedMB, false);
}

QImage PictureReader::readAt(const QByteArray &bytes, const QSize &scaledTo, Verdict *why, int mostDecodedMB,
                             bool upright)
{
    const Header header = inspect(bytes);
    if (why)
        *why = header.verdict;
    if (header.verdict != Verdict::Fit)
        return {};
    return readAt(bytes, header, scaledTo, why, mostDecodedMB, upright);
}

QImage PictureReader::readAt(const QByteArray &bytes, const Header &header, const QSize &scaledTo,
                             Verdict *why, int mostDecodedMB, bool upright)
{
    // A JPEG is decoded at (about) the size asked for; any other format
    // whole, then scaled.
    const QSize decoded = header.format == "jpeg" && scaledTo.isValid() ? scaledTo : header.size;
    if (qint64(decoded.width()) * decoded.height() * 4 > qint64(mostDecodedMB) << 20) {
        if (why)
            *why = Verdict::TooManyPixels;
        return {};
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // Named, not guessed again.
    QImageReader reader(&buffer, header.format);
    if (upright)
        reader.setAutoTransform(true);
    if (scaledTo.isValid() && !scaledTo.isEmpty())
        reader.setScaledSize(scaledTo);
    std::shared_ptr<const Watcher> watching;
    {
        QMutexLocker locked(&watcherLock);
        watching = watcher;
    }
    if (watching)
        (*watching)(header.size);
    const QImage image = reader.read();
    if (image.isNull() && why)
        *why = Verdict::NoPicture;
    return image;
}

void PictureReader::watchDecoding(Watcher w)
{
    auto next = w ? std::make_shared<const Watcher>(std::move(w)) : nullptr;
    QMutexLocker locked(&watcherLock);
    watcher = std::move(next);
}
