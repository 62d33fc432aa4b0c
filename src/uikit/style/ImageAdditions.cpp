/*
 * Draws small round badges by stacking filled ovals, each later one covering the middle of the one
 * before so that only a ring of it stays visible. The public functions hand their drawing to
 * paint, which prepares a transparent pixmap and runs it at once. Coordinates are therefore in
 * points throughout, and only paint deals with device pixels.
 */
#include "uikit/style/ImageAdditions.h"

#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/QMColor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <functional>

namespace {

// The inset factors are single-precision values widened to double.
const double kTenth = double(0.1f);
const double kFifth = double(0.2f);

QPixmap paint(const QSizeF &size, qreal dpr, const std::function<void(QPainter &)> &fn)
{
    if (dpr <= 0)
        dpr = ImageAdditions::screenPixelRatio();
    // A size of 21 at ratio 2 gives 42 pixels; setting the ratio before the painter opens lets fn
    // keep drawing in 21 points.
    QPixmap pixmap((size * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    fn(p);
    return pixmap;
}

void fillOval(QPainter &p, const QRectF &rect, qreal insetX, qreal insetY, const QColor &color)
{
    p.setBrush(color);
    p.drawEllipse(rect.adjusted(insetX, insetY, -insetX, -insetY));
}

} // namespace

qreal ImageAdditions::screenPixelRatio()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QPixmap ImageAdditions::drawImageCircle(const QSizeF &size, const QColor &color, qreal dpr)
{
    return paint(size, dpr, [&](QPainter &p) {
        const qreal w = size.width(), h = size.height();
        fillOval(p, QRectF(0, 0, w, h), kTenth * w, kTenth * h, color);
    });
}

QPixmap ImageAdditions::drawImageCategory(const QSizeF &size, const QColor &color, qreal dpr)
{
    return paint(size, dpr, [&](QPainter &p) {
        const qreal w = size.width(), h = size.height();
        // For a 20 x 20 image the insets are 2, 1.8 and 3.2 within ever smaller squares, which
        // gives ovals 16, 14.4 and 9.6 wide.
        fillOval(p, QRectF(0, 0, w, h), kTenth * w, kTenth * h, QMColor::rgb255(129, 133, 141));
        fillOval(p, QRectF(1, 1, w - 2, h - 2), kTenth * (w - 2), kTenth * (h - 2), QMColor::rgb255(248, 248, 248));
        fillOval(p, QRectF(2, 2, w - 4, h - 4), kFifth * (w - 4), kFifth * (h - 4), color);
    });
}

QPixmap ImageAdditions::drawPriorityImage(int priority, qreal dpr)
{
    if (dpr <= 0)
        dpr = screenPixelRatio();
    static const char *const dots[] = {KitImages::PriorityHigh, KitImages::PriorityMedium, KitImages::PriorityLow};
    QPixmap dot;
    // Any other priority leaves the dot null, and the badge then shows its two rings alone. The
    // dot is fetched at twice the ratio to have pixels to spare when it is scaled into its 10.4
    // point square.
    if (priority >= 0 && priority <= 2)
        dot = ImageRegistry::pixmap(QLatin1String(dots[priority]), dpr * 2);
    return paint(QSizeF(21, 21), dpr, [&](QPainter &p) {
        fillOval(p, QRectF(0, 0, 21, 21), 2.1, 2.1, QMColor::rgb255(209, 209, 209));
        fillOval(p, QRectF(1, 1, 19, 19), 1.9, 1.9, QMColor::rgb255(251, 251, 251));
        if (!dot.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(QRectF(4, 4, 13, 13).adjusted(1.3, 1.3, -1.3, -1.3), dot, QRectF(dot.rect()));
        }
    });
}
