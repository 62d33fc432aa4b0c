#include "cards/CardPictures.h"

#include "cards/ScaledPngReader.h"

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
// Whether a JPEG file's scan ends: its end marker follows the first start
// of scan outside the header segments (an embedded thumbnail's lies inside
// one). A file cut short, an interrupted copy, would otherwise decode with
// its lower part grey.
bool jpegIsWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const auto at = [&](qsizetype i) { return i < bytes.size() ? quint8(bytes.at(i)) : 0; };
    qsizetype i = 2; // after the start of image
    while (i + 3 < bytes.size()) {
        if (at(i) != 0xFF)
            return false;
        const quint8 marker = at(i + 1);
        if (marker == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (marker == 0xD9)
            return true;
        const qsizetype length = (at(i + 2) << 8) | at(i + 3);
        if (marker == 0xDA) {
            // Entropy-coded data never holds 0xFF 0xD9 (its 0xFF bytes are stuffed).
            return bytes.indexOf(QByteArrayView("\xFF\xD9", 2), i + 2 + length) >= 0;
        }
        i += 2 + length;
    }
    return false;
}

QSize fittedSize(const QSize &size)
{
    if (size.width() <= kLongestSide && size.height() <= kLongestSide)
        return size;
    return size.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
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
    QImageReader reader(path);
    // A decoder that cannot scale while it reads (PNG, TIFF) decodes the
    // whole picture first: a camera's size fits this limit, a larger PNG is
    // read row by row. The limit is checked below, not set on the readers:
    // theirs is one for the whole process, shared with other threads' reads.
    // A camera's picture stands as it was taken.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!QFileInfo(path).isFile() || !reader.canRead() || !size.isValid()) {
        out.refusal = QMLocalized("This file is not a picture.");
        out.detail = QStringLiteral("“%1”").arg(name);
        return out;
    }
    // Decoded at the size kept: the decoder scales while it reads, so the
    // whole picture is never held.
    if (const QSize kept = fittedSize(size); kept != size)
        reader.setScaledSize(kept);
    const bool scalesWhileReading = reader.format() == "jpeg";
    if (!scalesWhileReading && qint64(size.width()) * size.height() * 4 > qint64(kDecodeLimitMB) << 20)
        return reader.format() == "png" ? readLargePng(path, name, size, stop) : tooLarge(name, size);
    out.picture = reader.read();
    if (!out.picture.isNull() && scalesWhileReading && !jpegIsWhole(path)) {
        out.picture = QImage();
        out.refusal = QMLocalized("This picture could not be read.");
        out.detail = QMLocalized("“%1” is cut short.").arg(name);
    } else if (out.picture.isNull()) {
        out.refusal = QMLocalized("This picture could not be read.");
        out.detail = QStringLiteral("“%1”: %2").arg(name, reader.errorString());
    }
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
        out.picture = fitted(source.encoded.isEmpty() ? source.picture : QImage::fromData(source.encoded));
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
    QImageReader reader(path);
    return QFileInfo(path).isFile() && reader.canRead();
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
