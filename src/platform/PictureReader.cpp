#include "platform/PictureReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
QMutex watcherLock;
std::shared_ptr<const PictureReader::Watcher> watcher;

struct Component {
    int h = 1, v = 1;
};

struct Walk {
    bool progressive = false;
    int scans = 0;
    bool whole = false;
    bool tooManyScans = false;
    std::vector<Component> components;
    int firstScanComponents = 0;
};

// A device read in pieces, a byte at a time for the walk below.
class Pieces
{
public:
    explicit Pieces(QIODevice *device) : m_device(device) {}
    int get()
    {
        if (m_at == m_piece.size() && !fill())
            return -1;
        return uchar(m_piece[m_at++]);
    }
    bool skip(qint64 n)
    {
        while (n > 0) {
            if (m_at == m_piece.size() && !fill())
                return false;
            const qint64 step = std::min<qint64>(n, m_piece.size() - m_at);
            m_at += step;
            n -= step;
        }
        return true;
    }
    QByteArray take(qint64 n)
    {
        QByteArray out;
        while (out.size() < n) {
            if (m_at == m_piece.size() && !fill())
                break;
            const qint64 step = std::min<qint64>(n - out.size(), m_piece.size() - m_at);
            out.append(m_piece.constData() + m_at, step);
            m_at += step;
        }
        return out;
    }
    // Passes by every byte up to the next 0xFF, which is read next.
    bool toNextFF()
    {
        while (true) {
            if (m_at == m_piece.size() && !fill())
                return false;
            const void *next = std::memchr(m_piece.constData() + m_at, 0xFF, size_t(m_piece.size() - m_at));
            if (next) {
                m_at = static_cast<const char *>(next) - m_piece.constData();
                return true;
            }
            m_at = m_piece.size();
        }
    }

private:
    bool fill()
    {
        m_piece = m_device->read(64 * 1024);
        m_at = 0;
        return !m_piece.isEmpty();
    }
    QIODevice *m_device;
    QByteArray m_piece;
    qsizetype m_at = 0;
};

// The frames and scans of a JPEG, from its markers: segments are skipped by
// their lengths (an Exif thumbnail inside one is not looked at), a scan's
// coded data by its next marker. Stops once the scans pass the cap. The
// frame's components and the first scan's count are kept: what the decoder
// holds depends on them.
Walk walkJpeg(QIODevice *device)
{
    Walk out;
    Pieces in(device);
    if (in.get() != 0xFF || in.get() != 0xD8)
        return out;
    int pending = -1; // the marker that ended a scan's data
    while (true) {
        int marker = pending;
        pending = -1;
        if (marker < 0) {
            if (!in.toNextFF()) // stray bytes between segments: the decoder skips them
                return out;
            in.get();
            marker = in.get();
            while (marker == 0xFF) // fill bytes
                marker = in.get();
            if (marker < 0)
                return out;
        }
        if (marker == 0xD9) {
            out.whole = true;
            return out;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00)
            continue;
        const int hi = in.get(), lo = in.get();
        if (hi < 0 || lo < 0)
            return out;
        const qint64 length = qint64(hi) << 8 | lo;
        if (length < 2)
            return out;
        // Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame && marker != 0xDA) {
            if (!in.skip(length - 2))
                return out;
            continue;
        }
        const QByteArray body = in.take(length - 2);
        if (body.size() < length - 2)
            return out;
        const auto *b = reinterpret_cast<const uchar *>(body.constData());
        if (frame) {
            out.progressive =
                out.progressive || marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            if (body.size() >= 6 && out.components.empty())
                for (int i = 0; i < b[5] && 6 + 3 * i + 2 < body.size(); ++i)
                    out.components.push_back(
                        {std::max(1, b[6 + 3 * i + 1] >> 4), std::max(1, b[6 + 3 * i + 1] & 0x0F)});
            continue;
        }
        if (++out.scans > PictureReader::kMostScans) {
            out.tooManyScans = true;
            return out;
        }
        if (out.scans == 1 && !body.isEmpty())
            out.firstScanComponents = b[0];
        // The coded data: 0xFF is followed by 0x00 (a stuffed byte) or a
        // restart marker inside it; any other marker ends it.
        while (pending < 0) {
            if (!in.toNextFF())
                return out;
            in.get();
            int after = in.get();
            while (after == 0xFF) // fill bytes before a marker
                after = in.get();
            if (after < 0)
                return out;
            if (after != 0x00 && !(after >= 0xD0 && after <= 0xD7))
                pending = after;
        }
    }
}

// The bytes of coefficients a JPEG decoder keeps for the whole picture:
// each component's blocks at its sampling, 64 coefficients of two bytes.
qint64 coefficientBytes(const QSize &size, const std::vector<Component> &components)
{
    int hMax = 1, vMax = 1;
    for (const Component &c : components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    qint64 blocks = 0;
    for (const Component &c : components) {
        const qint64 across = (qint64(size.width()) * c.h + 8 * hMax - 1) / (8 * hMax);
        const qint64 down = (qint64(size.height()) * c.v + 8 * vMax - 1) / (8 * vMax);
        blocks += across * down;
    }
    return blocks * 64 * 2;
}

int bytesPerPixelOf(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 4;
    return std::max(4, int(QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8);
}

void tell(PictureReader::Verdict *why, PictureReader::Verdict verdict)
{
    if (why)
        *why = verdict;
}

} // namespace

bool PictureReader::open(QFile &file, const QString &path, Verdict *why)
{
    tell(why, Verdict::NoPicture);
    if (path.isEmpty())
        return false;
    // Opened so that nothing blocks; only a regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        tell(why, Verdict::NotAFile);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (st.st_size > kMostFileBytes) {
        tell(why, Verdict::TooLargeFile);
        return false;
    }
    if (st.st_size <= 0)
        return false;
    tell(why, Verdict::Fit);
    return true;
}

PictureReader::Header PictureReader::inspect(const QByteArray &bytes, const QByteArray &format)
{
    QByteArray copy = bytes; // shared, not copied
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return inspect(&buffer, format);
}

PictureReader::Header PictureReader::inspect(QIODevice *device, const QByteArray &format)
{
    Header out;
    if (!device || !device->isOpen() || !device->seek(0))
        return out;
    // The two formats of nearly every photo are told by their first bytes:
    // a guess asks every image plugin (loading each the first time).
    const QByteArray head = device->peek(8);
    QByteArray named = format;
    if (named.isEmpty() && head.startsWith("\xFF\xD8\xFF"))
        named = "jpeg";
    else if (named.isEmpty() && head.startsWith("\x89PNG\r\n\x1A\n"))
        named = "png";
    QImage::Format pixels = QImage::Format_Invalid;
    {
        QImageReader reader(device, named);
        out.format = reader.format();
        out.size = reader.size();
        if (out.format != "jpeg")
            pixels = reader.imageFormat();
    }
    device->seek(0);
    if (out.format.isEmpty() || !out.size.isValid() || out.size.isEmpty())
        return out;
    const qint64 area = qint64(out.size.width()) * out.size.height();
    if (area > kMostPixels) {
        out.verdict = Verdict::TooManyPixels;
        return out;
    }
    if (out.format == "jpeg") {
        const Walk walk = walkJpeg(device);
        device->seek(0);
        out.progressive = walk.progressive;
        out.scans = walk.scans;
        if (walk.tooManyScans || (walk.progressive && area * walk.scans > kMostScanWork)) {
            out.verdict = Verdict::TooManyScans;
            return out;
        }
        if (walk.progressive && area > kMostProgressivePixels) {
            out.verdict = Verdict::TooManyPixels;
            return out;
        }
        // A progressive picture, or one whose first scan leaves out a
        // component, is gathered whole before any row comes out.
        if (walk.progressive ||
            (walk.firstScanComponents > 0 && walk.firstScanComponents < int(walk.components.size())))
            out.decoderBytes = coefficientBytes(out.size, walk.components);
        if (out.decoderBytes > kMostDecoderBytes) {
            out.verdict = Verdict::TooCostly;
            return out;
        }
        if (!walk.whole || walk.scans == 0) {
            out.verdict = Verdict::CutShort;
            return out;
        }
    } else {
        // Decoded whole whatever size is asked for.
        out.bytesPerPixel = bytesPerPixelOf(pixels);
        out.decoderBytes = area * out.bytesPerPixel;
        if (out.decoderBytes > kMostDecoderBytes) {
            out.verdict = Verdict::TooCostly;
            return out;
        }
    }
    out.verdict = Verdict::Fit;
    return out;
}

QSize PictureReader::coveringSize(const QSize &size, const QSize &cover)
{
    if (!cover.isValid() || cover.isEmpty() || !size.isValid())
        return {};
    const QSize covering = size.scaled(cover, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
    if (covering.width() < size.width() && covering.height() < size.height())
        return covering;
    return {};
}

QImage PictureReader::read(const QString &path, const QSize &cover, Verdict *why)
{
    QFile file;
    Verdict opened = Verdict::NoPicture;
    if (!open(file, path, &opened)) {
        tell(why, opened);
        return {};
    }
    const Header header = inspect(&file);
    tell(why, header.verdict);
    if (header.verdict != Verdict::Fit)
        return {};
    return readAt(&file, header, coveringSize(header.size, cover), why, kMostDecodedMB, false);
}

QImage PictureReader::read(const QByteArray &bytes, const QSize &cover, Verdict *why)
{
    const Header header = inspect(bytes);
    tell(why, header.verdict);
    if (header.verdict != Verdict::Fit)
        return {};
    return readAt(bytes, header, coveringSize(header.size, cover), why, kMostDecodedMB, false);
}

QImage PictureReader::readAt(const QByteArray &bytes, const QSize &scaledTo, Verdict *why, int mostDecodedMB,
                             bool upright)
{
    const Header header = inspect(bytes);
    tell(why, header.verdict);
    if (header.verdict != Verdict::Fit)
        return {};
    return readAt(bytes, header, scaledTo, why, mostDecodedMB, upright);
}

QImage PictureReader::readAt(const QByteArray &bytes, const Header &header, const QSize &scaledTo,
                             Verdict *why, int mostDecodedMB, bool upright)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readAt(&buffer, header, scaledTo, why, mostDecodedMB, upright);
}

QImage PictureReader::readAt(QIODevice *device, const Header &header, const QSize &scaledTo, Verdict *why,
                             int mostDecodedMB, bool upright)
{
    // A JPEG is decoded at (about) the size asked for; any other format
    // whole, then scaled.
    const bool jpeg = header.format == "jpeg";
    const QSize decoded = jpeg && scaledTo.isValid() ? scaledTo : header.size;
    const qint64 bytes = qint64(decoded.width()) * decoded.height() * (jpeg ? 4 : header.bytesPerPixel);
    if (bytes > qint64(mostDecodedMB) << 20 || header.decoderBytes > kMostDecoderBytes) {
        tell(why, Verdict::TooManyPixels);
        return {};
    }
    if (!device || !device->seek(0)) {
        tell(why, Verdict::NoPicture);
        return {};
    }
    // Named, not guessed again.
    QImageReader reader(device, header.format);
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
    if (image.isNull())
        tell(why, Verdict::NoPicture);
    return image;
}

void PictureReader::watchDecoding(Watcher w)
{
    auto next = w ? std::make_shared<const Watcher>(std::move(w)) : nullptr;
    QMutexLocker locked(&watcherLock);
    watcher = std::move(next);
}
