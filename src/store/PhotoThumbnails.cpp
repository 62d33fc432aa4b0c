#include "store/PhotoThumbnails.h"

#include "platform/PictureReader.h"
#include "platform/PrivateFiles.h"
#include "platform/ThreadPriority.h"
#include "store/IcloudManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <mutex>
#include <sys/stat.h>

namespace
{
constexpr quint32 kMagic = 0x514d5054; // "QMPT"
constexpr quint16 kVersion = 2;
// The head and the tail of a photo file are read into its fingerprint.
constexpr qint64 kEndBytes = 64 * 1024;

// Made on first use by whichever thread comes first (a photo reader's
// worker keeps what it read here).
QThreadPool &makers()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        // Work not begun is dropped when the app ends; a making under way
        // is waited for while the image plugins are still there.
        qAddPostRoutine([] {
            makers().clear();
            makers().waitForDone();
        });
        return made;
    }();
    return *pool;
}
} // namespace

QString PhotoThumbnails::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/photos");
}

QString PhotoThumbnails::fileOf(const QString &path)
{
    return folder() + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".thumb");
}

QByteArray PhotoThumbnails::fingerprintOf(const QString &path)
{
    // Opened without blocking, a regular file only.
    QFile file;
    if (!PictureReader::open(file, path))
        return {};
    struct stat st {
    };
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QCryptographicHash bytes(QCryptographicHash::Sha1);
    bytes.addData(file.read(kEndBytes));
    if (st.st_size > kEndBytes) {
        if (!file.seek(std::max<qint64>(kEndBytes, st.st_size - kEndBytes)))
            return {};
        bytes.addData(file.read(kEndBytes));
    }
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << path << qint64(st.st_size) << qint64(st.st_mtim.tv_sec) << qint64(st.st_mtim.tv_nsec)
      << qint64(st.st_ctim.tv_sec) << qint64(st.st_ctim.tv_nsec) << quint64(st.st_ino) << quint64(st.st_dev)
      << bytes.result();
    return out;
}

std::optional<QImage> PhotoThumbnails::kept(const QString &path, const QByteArray &fingerprint)
{
    if (fingerprint.isEmpty())
        return std::nullopt;
    QFile file(fileOf(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostFileBytes)
        return std::nullopt;
    const QByteArray all = file.readAll();
    QDataStream s(all);
    quint32 magic = 0;
    quint16 version = 0;
    QByteArray format, print, digest, payload;
    s >> magic >> version;
    if (s.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    s >> format >> print >> digest >> payload;
    if (s.status() != QDataStream::Ok || print != fingerprint ||
        digest != QCryptographicHash::hash(payload, QCryptographicHash::Sha1))
        return std::nullopt;
    if (format != "jpeg" && format != "png")
        return std::nullopt;
    // Its header before any decoding: a kept file never makes a large
    // picture nor a long read.
    const PictureReader::Header header = PictureReader::inspect(payload, format);
    if (header.verdict != PictureReader::Verdict::Fit || header.format != format ||
        header.size.width() > 16 * kSide || header.size.height() > 16 * kSide)
        return std::nullopt;
    const QImage thumbnail = PictureReader::readAt(payload, header, QSize(), nullptr);
    if (thumbnail.isNull() || thumbnail.width() > 16 * kSide || thumbnail.height() > 16 * kSide)
        return std::nullopt;
    return thumbnail;
}

bool PhotoThumbnails::keep(const QString &path, const QByteArray &fingerprint, const QImage &thumbnail)
{
    if (fingerprint.isEmpty() || thumbnail.isNull())
        return false;
    // A picture without transparency keeps well as a JPEG a tenth the size
    // of a PNG.
    const QByteArray format = thumbnail.hasAlphaChannel() ? "png" : "jpeg";
    QByteArray payload;
    {
        QBuffer buffer(&payload);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(thumbnail.hasAlphaChannel() ? -1 : 90);
        if (!writer.write(thumbnail))
            return false;
    }
    QByteArray all;
    {
        QDataStream s(&all, QIODevice::WriteOnly);
        s << kMagic << kVersion << format << fingerprint
          << QCryptographicHash::hash(payload, QCryptographicHash::Sha1) << payload;
    }
    if (all.size() > kMostFileBytes || !PrivateFiles::makeFolder(folder()).isEmpty())
        return false;
    QSaveFile out(fileOf(path));
    return out.open(QIODevice::WriteOnly) && out.write(all) == all.size() &&
           out.setPermissions(PrivateFiles::kFileMode) && out.commit();
}

std::optional<QImage> PhotoThumbnails::read(const QString &path, const QSize &cover)
{
    if (path.isEmpty() || !cover.isValid() || cover.isEmpty())
        return std::nullopt;
    // Without a kept file the photo's fingerprint (a hash of 128 KB of it)
    // is not worth taking: a miss costs only a look at the folder.
    if (!QFileInfo::exists(fileOf(path)))
        return std::nullopt;
    const auto thumbnail = kept(path, fingerprintOf(path));
    return thumbnail ? serve(*thumbnail, cover) : std::nullopt;
}

std::optional<QImage> PhotoThumbnails::serve(const QImage &thumbnail, const QSize &cover)
{
    if (thumbnail.isNull() || !cover.isValid() || cover.isEmpty())
        return std::nullopt;
    // A thumbnail smaller than the photo serves only sizes it covers
    // without being enlarged (a photo smaller than kSide is kept whole).
    const QSize covered = thumbnail.size().scaled(cover, Qt::KeepAspectRatioByExpanding);
    const bool whole = thumbnail.width() < kSide || thumbnail.height() < kSide;
    if (!whole && (covered.width() > thumbnail.width() || covered.height() > thumbnail.height()))
        return std::nullopt;
    return covering(thumbnail, cover);
}

QImage PhotoThumbnails::make(const QString &path)
{
    const Made made = decode(path);
    keep(path, made.fingerprint, made.thumbnail);
    return made.thumbnail;
}

PhotoThumbnails::Made PhotoThumbnails::decode(const QString &path)
{
    // The fingerprint is taken before the photo is read: a photo changed
    // meanwhile leaves a thumbnail that no longer matches it.
    const QByteArray fingerprint = fingerprintOf(path);
    if (fingerprint.isEmpty())
        return {};
    if (const auto thumbnail = kept(path, fingerprint))
        return {*thumbnail, {}};
    return {IcloudManager::readPictureCovering(path, QSize(kSide, kSide)), fingerprint};
}

void PhotoThumbnails::keepLater(const QString &path, const Made &made)
{
    if (made.fingerprint.isEmpty() || made.thumbnail.isNull())
        return;
    makers().start([path, made] {
        ThreadPriority::lowerForBackgroundWork();
        keep(path, made.fingerprint, made.thumbnail);
    });
}

void PhotoThumbnails::makeLater(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() <= kWorthBytes)
        return;
    makers().start([path] {
        ThreadPriority::lowerForBackgroundWork();
        make(path);
    });
}

void PhotoThumbnails::prepareReading()
{
    static std::once_flag once;
    std::call_once(once, [] {
        makers().start([] {
            ThreadPriority::lowerForBackgroundWork();
            QByteArray head("\xFF\xD8\xFF", 3);
            QBuffer buffer(&head);
            buffer.open(QIODevice::ReadOnly);
            QImageReader(&buffer, "jpeg").canRead();
        });
    });
}

void PhotoThumbnails::drop(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(fileOf(path));
}

QImage PhotoThumbnails::covering(const QImage &picture, const QSize &cover)
{
    if (picture.isNull() || picture.size() == cover)
        return picture;
    const QImage scaled = picture.scaled(cover, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - cover.width()) / 2, (scaled.height() - cover.height()) / 2,
                       cover.width(), cover.height());
}

void PhotoThumbnails::waitForMaking()
{
    makers().waitForDone();
}
