/*
 * Keeps a map from names to paint functions and renders an image when it is first asked for at a
 * given pixel ratio. Each public call reaches ensureKitImages first, directly or through pixmap,
 * so lookups see the kit's images too. Tinted images and icons are built from the cached pixmaps
 * but are not cached themselves.
 */
#include "uikit/style/ImageRegistry.h"

#include "uikit/style/ImageAdditions.h"
#include "uikit/style/KitImages.h"

#include <QHash>
#include <QMap>
#include <QPainter>

namespace {

struct Entry {
    QSizeF size;
    ImageRegistry::Paint paint;
    // The ratio is rounded to a whole key, so 1.25 is stored under 125 and ratios that differ by
    // less than about 0.01 can share a rendering.
    QHash<int, QPixmap> rendered; // by pixel ratio x 100
};

QMap<QString, Entry> &entries()
{
    static QMap<QString, Entry> map;
    return map;
}

void ensureKitImages()
{
    // Main thread only; the flag is set first because registering calls back
    // into the registry.
    static bool done = false;
    if (done)
        return;
    done = true;
    KitImages::registerAll();
}

} // namespace

void ImageRegistry::registerImage(const QString &name, const QSizeF &size, Paint paint)
{
    ensureKitImages();
    // The new entry starts with no renderings, so replacing a name also drops the pixmaps cached
    // for its old paint function.
    entries().insert(name, Entry{size, std::move(paint), {}});
}

bool ImageRegistry::contains(const QString &name)
{
    ensureKitImages();
    return entries().contains(name);
}

QSizeF ImageRegistry::size(const QString &name)
{
    ensureKitImages();
    auto it = entries().constFind(name);
    return it == entries().constEnd() ? QSizeF() : it->size;
}

QStringList ImageRegistry::names()
{
    ensureKitImages();
    return entries().keys();
}

QPixmap ImageRegistry::pixmap(const QString &name, qreal dpr)
{
    ensureKitImages();
    auto it = entries().find(name);
    if (it == entries().end())
        return QPixmap();
    if (dpr <= 0)
        dpr = ImageAdditions::screenPixelRatio();
    const int key = qRound(dpr * 100);
    auto cached = it->rendered.constFind(key);
    if (cached != it->rendered.constEnd())
        return *cached;
    QPixmap pixmap((it->size * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the cache.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        it->paint(p, it->size);
    }
    it->rendered.insert(key, pixmap);
    return pixmap;
}

QPixmap ImageRegistry::tinted(const QString &name, const QColor &color, qreal dpr)
{
    QPixmap source = pixmap(name, dpr);
    if (source.isNull())
        return source;
    QPixmap out(source.size());
    out.setDevicePixelRatio(source.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, source);
    // SourceIn keeps the alpha already drawn and takes only the colour from the fill, so soft
    // edges survive and clear areas stay clear.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

QIcon ImageRegistry::icon(const QString &name)
{
    QIcon icon;
    // An unknown name adds nothing in either round and gives an empty icon.
    for (qreal dpr : {1.0, 2.0}) {
        const QPixmap p = pixmap(name, dpr);
        if (!p.isNull())
            icon.addPixmap(p);
    }
    return icon;
}
