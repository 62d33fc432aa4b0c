#include "cards/CardPictures.h"

#include "cards/ScaledPngReader.h"
#include "platform/PictureReader.h"

#include "platform/Alert.h"
#include "platform/Localization.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QMutex>
#include <algorithm>
#include <deque>

namespace CardPictures
{

namespace
{
QSize fittedSize(const QSize &size)
{
    if (size.width() <= kLongestSide && size.height() <= kLongestSide)
        return size;
    return size.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Another program's encoded picture, within the caps and scaled as read.
QImage fittedBytes(const QByteArray &encoded)
{
    const PictureReader::Header header = PictureReader::inspect(encoded);
    if (header.verdict != PictureReader::Verdict::Fit)
        return {};
    const QSize kept = fittedSize(header.size);
    return fitted(PictureReader::readAt(encoded, header, kept != header.size ? kept : QSize(), nullptr,
                                        kDecodeLimitMB));
}

Brought tooLarge(const QString &name, const QSize &size)
{
    Brought out;
    out.refusal = QMLocalized("This picture is too large.");
    out.detail = QMLocalized("“%1” is %2 × %3 pixels.").arg(name).arg(size.width()).arg(size.height());
    return out;
}

// A PNG too large to decode whole, read row by row at the size kept. An
// interlaced one would need the whole picture, one over a gigapixel too
// long: both stay too large.
Brought readLargePng(const QString &path, const QString &name, const QSize &size,
                     const std::atomic_bool *stop)
{
    const ScaledPngReader::Result read = ScaledPngReader::read(path, fittedSize(size), stop);
    Brought out;
    switch (read.outcome) {
    case ScaledPngReader::Outcome::Read:
        out.picture = read.picture;
        break;
    case ScaledPngReader::Outcome::Interlaced:
    case ScaledPngReader::Outcome::TooManyPixels:
        return tooLarge(name, size);
    case ScaledPngReader::Outcome::CutShort:
        out.refusal = QMLocalized("This picture could not be read.");
        out.detail = QMLocalized("“%1” is cut short.").arg(name);
        break;
    case ScaledPngReader::Outcome::Unreadable:
        out.refusal = QMLocalized("This picture could not be read.");
        out.detail = QStringLiteral("“%1”: %2").arg(name, read.error);
        break;
    case ScaledPngReader::Outcome::Stopped:
        break;
    }
    return out;
}
} // namespace

Brought readFile(const QString &path, const std::atomic_bool *stop)
{
    Brought out;
    const QString name = QFileInfo(path).fileName();
    const auto notAPicture = [&] {
        out.refusal = QMLocalized("This file is not a picture.");
        out.detail = QStringLiteral("“%1”").arg(name);
        return out;
    };
    // The kind of file first, opened without blocking: a named pipe or a
    // device would hold the reader in open() or read() for good.
    QFile file;
    PictureReader::Verdict why = PictureReader::Verdict::NoPicture;
    if (!PictureReader::open(file, path, &why)) {
        if (why != PictureReader::Verdict::TooLargeFile)
            return notAPicture();
        out.refusal = QMLocalized("This picture could not be read.");
        out.detail = QMLocalized("“%1” is too large to read.").arg(name);
        return out;
    }
    // What its header declares, and what decoding it would hold, before
    // any decoding (PictureReader): a JPEG of thousands of scans, one whose
    // coefficients would be held whole, one cut short is refused.
    const PictureReader::Header header = PictureReader::inspect(&file);
    const QSize size = header.size;
    switch (header.verdict) {
    case PictureReader::Verdict::Fit:
        break;
    case PictureReader::Verdict::TooManyPixels:
    case PictureReader::Verdict::TooCostly:
        // A decoder that cannot scale while it reads (PNG, TIFF) decodes
        // the whole picture first: a larger PNG is read row by row.
        if (header.format == "png")
            return readLargePng(path, name, size, stop);
        return tooLarge(name, size);
    case PictureReader::Verdict::TooManyScans:
        return tooLarge(name, size);
    case PictureReader::Verdict::CutShort:
        out.refusal = QMLocalized("This picture could not be read.");
        out.detail = QMLocalized("“%1” is cut short.").arg(name);
        return out;
    default:
        return notAPicture();
    }
    // Decoded from the file at the size kept (a JPEG decoder scales while
    // it reads); a camera's picture stands as it was taken.
    const QSize kept = fittedSize(size);
    out.picture =
        PictureReader::readAt(&file, header, kept != size ? kept : QSize(), &why, kDecodeLimitMB, true);
    if (!out.picture.isNull())
        return out;
    if (why == PictureReader::Verdict::TooManyPixels)
        return tooLarge(name, size);
    out.refusal = QMLocalized("This picture could not be read.");
    out.detail = QStringLiteral("“%1”").arg(name);
    return out;
}

Source sourceOf(const QMimeData *data, QUrl *file)
{
    Source out;
    if (!data)
        return out;
    const QUrl url = firstFileUrl(data);
    if (url.isValid()) {
        if (!acceptsFile(url)) {
            out.refused.refusal = QMLocalized("This file is not a picture.");
            out.refused.detail = QStringLiteral("“%1”").arg(url.fileName());
            return out;
        }
        if (file)
            *file = url;
        out.file = url;
        return out;
    }
    if (!data->hasImage())
        return out;
    // Another program's picture comes as encoded bytes, decoded later;
    // one of this program's is a picture already.
    QStringList formats = data->formats();
    std::stable_partition(formats.begin(), formats.end(),
                          [](const QString &f) { return f == QLatin1String("image/png"); });
    for (const QString &format : std::as_const(formats))
        if (format.startsWith(QLatin1String("image/")) &&
            QImageReader::supportedMimeTypes().contains(format.toLatin1())) {
            out.encoded = data->data(format);
            if (!out.encoded.isEmpty())
                return out;
        }
    out.picture = qvariant_cast<QImage>(data->imageData());
    return out;
}

Brought bring(const Source &source, const std::atomic_bool *stop)
{
    if (!source.refused.refusal.isEmpty())
        return source.refused;
    Brought out;
    if (source.file.isValid())
        out = readFile(source.file.toLocalFile(), stop);
    else
        out.picture = source.encoded.isEmpty() ? fitted(source.picture) : fittedBytes(source.encoded);
    storedBytes(out.picture);
    return out;
}

QByteArray storedBytes(const QImage &picture)
{
    if (picture.isNull())
        return QByteArray();
    static QMutex lock;
    static std::deque<std::pair<qint64, QByteArray>> recent;
    constexpr size_t kKept = 4;
    const qint64 key = picture.cacheKey();
    {
        QMutexLocker locked(&lock);
        for (const auto &[kept, bytes] : recent)
            if (kept == key)
                return bytes;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return QByteArray();
    QMutexLocker locked(&lock);
    recent.emplace_front(key, bytes);
    if (recent.size() > kKept)
        recent.pop_back();
    return bytes;
}

Brought fromData(const QMimeData *data, QUrl *file)
{
    return bring(sourceOf(data, file));
}

QImage fitted(const QImage &picture)
{
    const QSize kept = fittedSize(picture.size());
    if (picture.isNull() || kept == picture.size())
        return picture;
    return picture.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool looksLikePicture(const QString &path)
{
    // Asked while a drop hovers, on the window's thread: a pipe or a device
    // is never opened.
    QFile file;
    if (!PictureReader::open(file, path))
        return false;
    QImageReader reader(&file);
    return reader.canRead();
}

void tellRefused(const Brought &brought, QWidget *parent)
{
    if (brought.refusal.isEmpty())
        return;
    Alert::run(brought.refusal, brought.detail, {QMLocalized("OK")}, parent);
}

bool acceptsFile(const QUrl &url)
{
    return url.isLocalFile() && !url.toLocalFile().endsWith(QLatin1String(".pdf"));
}

QUrl firstFileUrl(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QUrl();
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url;
    return QUrl();
}

} // namespace CardPictures
