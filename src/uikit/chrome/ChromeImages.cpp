/*
 * Hands the image registry a painter for each of the chrome's icons. Every icon goes through
 * registerMissing, which leaves a name alone when it is already there, so an icon set has to be
 * registered before the first registerAll to keep its own images. The painters draw in the
 * coordinates of the size they are registered with; where one ignores the size it is passed, its
 * fixed points fit only that size.
 */
#include "uikit/chrome/ChromeImages.h"

#include "uikit/chrome/ButtonHome.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
void registerMissing(const char *name, const QSizeF &size, ImageRegistry::Paint paint)
{
    const QString key = QLatin1String(name);
    if (!ImageRegistry::contains(key))
        ImageRegistry::registerImage(key, size, std::move(paint));
}
} // namespace

void ChromeImages::registerAll()
{
    static bool done = false;
    // Later calls end here and do not look for missing names again.
    if (done)
        return;
    done = true;

    registerMissing(IconNavbarSearch, {14, 14}, [](QPainter &p, const QSizeF &) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QMColor::controlButtonText(), 1.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(1.5, 1.5, 8, 8);
        p.drawEllipse(ring);
        // The ring has its centre at 5.5 and a radius of 4, so its line crosses the diagonal at
        // about 8.3. Starting at 8.6 the handle still touches the 1.5 wide stroke without reaching
        // into the ring.
        p.drawLine(QPointF(8.6, 8.6), QPointF(12.5, 12.5));
    });
    registerMissing(IconDelete, {14, 14}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QMColor::standartTextGrayColor());
        p.drawEllipse(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
        p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
        // At 14 x 14 this is a white bar from x 4 to 10 at y 7, across the middle of the disc.
        p.drawLine(QPointF(4, s.height() / 2), QPointF(s.width() - 4, s.height() / 2));
    });
    registerMissing(IconNophoto, {30, 30}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QMColor::headerRowCalendarsColor());
        p.drawRect(QRectF(0, 0, s.width(), s.height()));
        p.setBrush(QMColor::standartTextGrayColor());
        // Head and shoulders.
        p.drawEllipse(QRectF(10.5, 6.5, 9, 9));
        QPainterPath shoulders;
        // The outline starts and ends on the bottom edge, 9.5 to each side of the middle at x 15,
        // and peaks at y 18. The head ends at 15.5, which leaves a gap of 2.5.
        shoulders.moveTo(5.5, 30);
        shoulders.cubicTo(5.5, 21, 10, 18, 15, 18);
        shoulders.cubicTo(20, 18, 24.5, 21, 24.5, 30);
        shoulders.closeSubpath();
        p.drawPath(shoulders);
    });
    registerMissing(IconNext, {8, 14}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QMColor::controlButtonText(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // At 8 x 14 the points are (2, 2), (6, 7) and (2, 12); the margin of 2 leaves room for the
        // round ends of the stroke.
        p.drawPolyline(
            QPolygonF{QPointF(2, 2), QPointF(s.width() - 2, s.height() / 2), QPointF(2, s.height() - 2)});
    });
    registerMissing(IconHome, {16, 16}, [](QPainter &p, const QSizeF &) {
        p.setRenderHint(QPainter::Antialiasing);
        // The button's title colour, so that image and title match while the button is not
        // pressed.
        p.setPen(QPen(ButtonHome::titleColor(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(1.5, 7.5), QPointF(8, 1.8), QPointF(14.5, 7.5)});
        // The roof passes x 3.5 at about y 5.75. Walls that start at 6.2 overlap its 1.4 wide
        // stroke, so no gap shows.
        p.drawPolyline(
            QPolygonF{QPointF(3.5, 6.2), QPointF(3.5, 14.3), QPointF(12.5, 14.3), QPointF(12.5, 6.2)});
        // The door is centred on x 8 like the roof's tip, and stands on the floor line at 14.3.
        p.drawPolyline(QPolygonF{QPointF(6.6, 14.3), QPointF(6.6, 10), QPointF(9.4, 10), QPointF(9.4, 14.3)});
    });
}
