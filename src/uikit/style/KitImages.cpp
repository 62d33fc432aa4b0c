/*
 * Paints the kit's small images in code with QPainter. registerAll hands the image registry a
 * name, a size and a drawing function per image; the function gets a painter and a size and sets
 * the pen and brush it needs. Dots and pills go through shared helpers, while arrows, the plus and
 * the marks are drawn in place. The functions leave render hints alone and don't restore the
 * painter, so antialiasing and saved state are up to the caller.
 */
#include "uikit/style/KitImages.h"

#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"

#include <QPainter>
#include <QPainterPath>

namespace
{

// The inset is a tenth of the size on each side: at 8 x 8 the circle spans 0.8 to 7.2, a diameter
// of 6.4.
void dot(QPainter &p, const QSizeF &s, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(0, 0, s.width(), s.height())
                      .adjusted(s.width() * 0.1, s.height() * 0.1, -s.width() * 0.1, -s.height() * 0.1));
}

// A pill filling the image, rounded on the chosen ends.
void pill(QPainter &p, const QSizeF &s, const QColor &fill, const QColor &border, bool roundLeft,
          bool roundRight)
{
    // Half a unit comes off each side so that the 1-wide border, centred on the path, stays within
    // the image. At 30 x 20 the shape is 29 x 19 with a radius of 9.5, which makes the ends half
    // circles.
    const QRectF r = QRectF(0, 0, s.width(), s.height()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    QPainterPath path;
    // Winding fill counts overlapping shapes as inside; the default odd-even rule would cut the
    // overlap out.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(r, radius, radius);
    // An end is squared by laying a plain rectangle over its half. At 36 x 20 the left one runs
    // from 0.5 to 18 and covers both left corners.
    if (!roundLeft)
        path.addRect(QRectF(r.left(), r.top(), r.width() / 2, r.height()));
    if (!roundRight)
        path.addRect(QRectF(r.center().x(), r.top(), r.width() / 2, r.height()));
    // Merges the shapes into one outline; otherwise the border would also be stroked along the
    // edges inside the pill.
    path = path.simplified();
    p.setBrush(fill);
    // An invalid border colour, such as QColor(), means no outline.
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    p.drawPath(path);
}

} // namespace

QColor KitImages::sidebarBadgeFill()
{
    return QMColor::rgb255(74, 98, 122);
}

QColor KitImages::sidebarBadgeLightFill()
{
    return QMColor::rgb255(231, 237, 242);
}

void KitImages::registerAll()
{
    using R = ImageRegistry;
    R::registerImage(QLatin1String(PriorityHigh), {8, 8},
                     [](QPainter &p, const QSizeF &s) { dot(p, s, QMColor::rgb255(255, 93, 85)); });
    R::registerImage(QLatin1String(PriorityMedium), {8, 8},
                     [](QPainter &p, const QSizeF &s) { dot(p, s, QMColor::rgb255(255, 191, 41)); });
    R::registerImage(QLatin1String(PriorityLow), {8, 8},
                     [](QPainter &p, const QSizeF &s) { dot(p, s, QMColor::rgb255(38, 206, 63)); });

    // At 9 x 5 the points are (1, 0.9), (4.5, 4.1) and (8, 0.9). The margins exceed half the pen
    // width, 0.7, so the round caps stay inside the image.
    R::registerImage(QLatin1String(ArrowDown), {9, 5}, [](QPainter &p, const QSizeF &s) {
        QPen pen(QMColor::controlButtonText(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF{QPointF(1, 0.9), QPointF(s.width() / 2, s.height() - 0.9),
                                 QPointF(s.width() - 1, 0.9)});
    });
    R::registerImage(QLatin1String(ArrowUp), {9, 5}, [](QPainter &p, const QSizeF &s) {
        QPen pen(QMColor::controlButtonText(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF{QPointF(1, s.height() - 0.9), QPointF(s.width() / 2, 0.9),
                                 QPointF(s.width() - 1, s.height() - 0.9)});
    });
    R::registerImage(QLatin1String(ToolbarArrow), {7, 4}, [](QPainter &p, const QSizeF &s) {
        QPen pen(QMColor::controlButtonText(), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF{QPointF(0.8, 0.7), QPointF(s.width() / 2, s.height() - 0.7),
                                 QPointF(s.width() - 0.8, 0.7)});
    });
    R::registerImage(QLatin1String(NavbarAdd), {12, 12}, [](QPainter &p, const QSizeF &s) {
        QPen pen(QMColor::controlButtonText(), 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(s.width() / 2, 1.5), QPointF(s.width() / 2, s.height() - 1.5));
        p.drawLine(QPointF(1.5, s.height() / 2), QPointF(s.width() - 1.5, s.height() / 2));
    });

    // The pen reaches 0.6 beyond its path, so the ring's outer edge lies 2 units in, level with
    // the disc of CurrentSelected, and both marks look equally large.
    R::registerImage(QLatin1String(CurrentNotselected), {20, 20}, [](QPainter &p, const QSizeF &s) {
        p.setPen(QPen(QMColor::controlBorderColor(), 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(0, 0, s.width(), s.height()).adjusted(2.6, 2.6, -2.6, -2.6));
    });
    // The size is ignored: the points are fixed for 12 x 12 and must be changed along with it.
    R::registerImage(QLatin1String(MenuCheck), {12, 12}, [](QPainter &p, const QSizeF &) {
        p.setPen(QPen(Qt::black, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(1.8, 6.4), QPointF(4.8, 9.4), QPointF(10.2, 2.8)});
    });
    R::registerImage(QLatin1String(CurrentSelected), {20, 20}, [](QPainter &p, const QSizeF &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QMColor::controlButtonSelectText());
        p.drawEllipse(QRectF(0, 0, s.width(), s.height()).adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(6.4, 10.2), QPointF(8.8, 12.6), QPointF(13.6, 7.6)});
    });

    // Captured by value below, because these locals are gone once registerAll returns. The colours
    // are settled at registration, whereas the arrows ask QMColor when they are drawn.
    const QColor open = QMColor::controlButtonSelectText();
    const QColor doneFill = QMColor::rgb255(244, 245, 247);
    const QColor doneBorder = QMColor::rgb255(221, 224, 229);
    R::registerImage(QLatin1String(TasksOpenBundle), {30, 20},
                     [open](QPainter &p, const QSizeF &s) { pill(p, s, open, QColor(), true, true); });
    R::registerImage(QLatin1String(TasksDoneBundle), {30, 20},
                     [=](QPainter &p, const QSizeF &s) { pill(p, s, doneFill, doneBorder, true, true); });
    R::registerImage(QLatin1String(TasksOpenBundleLeft), {36, 20},
                     [open](QPainter &p, const QSizeF &s) { pill(p, s, open, QColor(), true, false); });
    R::registerImage(QLatin1String(TasksDoneBundleRight), {36, 20},
                     [=](QPainter &p, const QSizeF &s) { pill(p, s, doneFill, doneBorder, false, true); });

    const QColor slate = sidebarBadgeFill();
    const QColor light = sidebarBadgeLightFill();
    R::registerImage(QLatin1String(SidebarBundleSingle), {26, 17},
                     [slate](QPainter &p, const QSizeF &s) { pill(p, s, slate, QColor(), true, true); });
    R::registerImage(QLatin1String(SidebarBundleLeft), {24, 17},
                     [light](QPainter &p, const QSizeF &s) { pill(p, s, light, QColor(), true, false); });
    R::registerImage(QLatin1String(SidebarBundleRight), {24, 17},
                     [slate](QPainter &p, const QSizeF &s) { pill(p, s, slate, QColor(), false, true); });
}
