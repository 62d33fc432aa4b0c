/*
 * Paints a popover's panel, arrow and edge, and keeps the content widget on the body. Body size,
 * arrow and opacity all feed bodyMargins, from which bodyRect, sizeHint and the painting are
 * derived, so their setters go through relayout to resize the widget and move the content
 * together. Painting then takes one of two paths: opaque, it fills the region from shape(), which
 * the window also uses as its mask; translucent, it copies an image kept by look() and redrawn by
 * drawnLook when its key changes. A tall body reuses one shorter image by repeating its middle
 * rows.
 */
#include "uikit/popover/PopoverFrame.h"

#include "uikit/chrome/OpaqueColor.h"
#include "uikit/style/QMColor.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

PopoverFrame::PopoverFrame(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PopoverFrame::setContentWidget(QWidget *content)
{
    // Without this return, setting the same widget again would schedule the content still in use
    // for deletion.
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->setGeometry(bodyRect());
        // setParent hides a widget, so the content has to be shown again.
        m_content->show();
    }
}

void PopoverFrame::relayout()
{
    updateGeometry();
    resize(sizeHint());
    // resize sends no resize event when the size stays the same, yet the body may have moved: an
    // arrow going from top to bottom changes the translucent top margin from 19 to 10 at equal
    // height.
    if (m_content)
        m_content->setGeometry(bodyRect());
    update();
}

void PopoverFrame::setBodySize(const QSize &size)
{
    // The body is at least 1 by 1, so an empty size still gives valid rectangles and a non-empty
    // image.
    m_bodySize = size.expandedTo(QSize(1, 1));
    relayout();
}

void PopoverFrame::setArrow(std::optional<PopoverEdge> popoverEdge, int offset)
{
    m_arrowEdge = popoverEdge;
    m_arrowOffset = offset;
    relayout();
}

void PopoverFrame::setOpaque(bool opaque)
{
    if (opaque == m_opaque)
        return;
    m_opaque = opaque;
    relayout();
}

void PopoverFrame::setBackgroundColor(const std::optional<QColor> &color)
{
    m_background = color;
    // The colour changes no margin, so a repaint is enough; it is part of the look's key, which
    // makes the next translucent paint redraw the image.
    update();
}

QColor PopoverFrame::defaultBackground() { return QMColor::rgb255(251, 251, 251); }

QColor PopoverFrame::borderColor() const
{
    return blendedOver(QMColor::divider(), m_background.value_or(defaultBackground()));
}

QMargins PopoverFrame::bodyMargins() const
{
    const int outer = outerMargin();
    QMargins m(outer, outer, outer, outer);
    if (!m_arrowEdge)
        return m;
    // The popover sits below its anchor: the arrow is on the body's top.
    // Opaque, the arrow starts on the border, its tip as far out as with
    // the shadow's room beside it.
    const int arrow = m_opaque ? kArrowHeight : outer + kArrowHeight;
    // With the arrow on top, the translucent top margin is 10 + 9 = 19 and the others stay 10;
    // opaque, it is 9 and the others 1.
    switch (*m_arrowEdge) {
    case PopoverEdge::Below:
        m.setTop(arrow);
        break;
    case PopoverEdge::Above:
        m.setBottom(arrow);
        break;
    case PopoverEdge::Right:
        m.setLeft(arrow);
        break;
    case PopoverEdge::Left:
        m.setRight(arrow);
        break;
    }
    return m;
}

QRect PopoverFrame::bodyRect() const
{
    const QMargins m = bodyMargins();
    return QRect(QPoint(m.left(), m.top()), m_bodySize);
}

QSize PopoverFrame::sizeHint() const
{
    const QMargins m = bodyMargins();
    return m_bodySize + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void PopoverFrame::resizeEvent(QResizeEvent *)
{
    // The body keeps m_bodySize whatever size the widget is given, so the content does not stretch
    // with the widget.
    if (m_content)
        m_content->setGeometry(bodyRect());
}

qreal PopoverFrame::arrowAlong(qreal span) const
{
    const qreal half = kArrowWidth / 2.0;
    // The tip stays 6 + 10 = 16 from either end: on a span of 200 the offset is held to 16 to 184.
    // The inner max keeps the upper bound from falling below the lower one on spans under 32,
    // where std::clamp would be undefined; the result there is 16.
    return std::clamp<qreal>(m_arrowOffset, kRadius + half, std::max(kRadius + half, span - kRadius - half));
}

QRegion PopoverFrame::shape() const
{
    if (!m_opaque)
        return QRegion();
    const QRect outer = bodyRect().adjusted(-kBorder, -kBorder, kBorder, kBorder);
    QRegion region(outer);
    if (!m_arrowEdge)
        return region;
    // A triangle from the border outwards, its tip on the widget's edge.
    const int half = kArrowWidth / 2;
    const bool horizontal = *m_arrowEdge == PopoverEdge::Below || *m_arrowEdge == PopoverEdge::Above;
    // The offset is counted from the body's edge, not from the border around it, so body.left() or
    // body.top() is added below.
    const int along = int(arrowAlong(horizontal ? bodyRect().width() : bodyRect().height()));
    const QRect body = bodyRect();
    QPolygon arrow;
    switch (*m_arrowEdge) {
    case PopoverEdge::Below:
        arrow << QPoint(body.left() + along - half, outer.top()) << QPoint(body.left() + along, 0)
              << QPoint(body.left() + along + half, outer.top());
        break;
    case PopoverEdge::Above:
        // QRect::bottom() is the last row inside, so the triangle's base starts one further. The
        // tip uses height(), which relies on the widget having its sizeHint size.
        arrow << QPoint(body.left() + along - half, outer.bottom() + 1)
              << QPoint(body.left() + along, height())
              << QPoint(body.left() + along + half, outer.bottom() + 1);
        break;
    case PopoverEdge::Right:
        arrow << QPoint(outer.left(), body.top() + along - half) << QPoint(0, body.top() + along)
              << QPoint(outer.left(), body.top() + along + half);
        break;
    case PopoverEdge::Left:
        arrow << QPoint(outer.right() + 1, body.top() + along - half) << QPoint(width(), body.top() + along)
              << QPoint(outer.right() + 1, body.top() + along + half);
        break;
    }
    return region.united(QRegion(arrow, Qt::WindingFill));
}

QPainterPath PopoverFrame::outline(const QRect &bodyRect) const
{
    // Half a pixel inwards, a pen one unit wide covers the body's outermost pixels instead of
    // straddling two rows.
    const QRectF body = QRectF(bodyRect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    if (!m_arrowEdge)
        return path;
    // The arrow's tip, kept clear of the rounded corners.
    const qreal half = kArrowWidth / 2.0;
    const bool horizontal = *m_arrowEdge == PopoverEdge::Below || *m_arrowEdge == PopoverEdge::Above;
    const qreal along = arrowAlong(horizontal ? body.width() : body.height());
    QPolygonF arrow;
    switch (*m_arrowEdge) {
    case PopoverEdge::Below:
        // The arrow's base reaches one unit into the body, so that united() merges both into a
        // single outline with no line between them.
        arrow << QPointF(body.left() + along - half, body.top() + 1)
              << QPointF(body.left() + along, body.top() - kArrowHeight)
              << QPointF(body.left() + along + half, body.top() + 1);
        break;
    case PopoverEdge::Above:
        arrow << QPointF(body.left() + along - half, body.bottom() - 1)
              << QPointF(body.left() + along, body.bottom() + kArrowHeight)
              << QPointF(body.left() + along + half, body.bottom() - 1);
        break;
    case PopoverEdge::Right:
        arrow << QPointF(body.left() + 1, body.top() + along - half)
              << QPointF(body.left() - kArrowHeight, body.top() + along)
              << QPointF(body.left() + 1, body.top() + along + half);
        break;
    case PopoverEdge::Left:
        arrow << QPointF(body.right() - 1, body.top() + along - half)
              << QPointF(body.right() + kArrowHeight, body.top() + along)
              << QPointF(body.right() - 1, body.top() + along + half);
        break;
    }
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    return path.united(tip);
}

void PopoverFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_opaque) {
        // Pixel-exact: the border is the shape's outermost pixels, so it
        // follows the window's cut along the arrow too.
        const QRegion shape = this->shape();
        // A pixel is inner only if its left, right, upper and lower neighbours all belong to the
        // shape; what remains is the border, one pixel wide.
        const QRegion inner = shape & shape.translated(1, 0) & shape.translated(-1, 0) &
                              shape.translated(0, 1) & shape.translated(0, -1);
        for (const QRect &r : shape - inner)
            p.fillRect(r, borderColor());
        for (const QRect &r : inner)
            p.fillRect(r, m_background.value_or(defaultBackground()));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QImage &look = this->look(dpr);
    const int lookHeight = int(look.height() / dpr);
    // Equal heights mean the image needs no stretching and is copied whole.
    if (lookHeight == height()) {
        p.drawImage(0, 0, look);
        return;
    }
    // Kept for another height: its top and bottom bands as they are, the
    // identical rows between them repeated in between.
    const auto device = [dpr](int logical) { return int(logical * dpr); };
    const QMargins m = bodyMargins();
    const int above = lookBandAbove(m), below = lookBandBelow(m);
    const int w = width(), deviceWidth = device(w);
    p.drawImage(QRect(0, 0, w, above), look, QRect(0, 0, deviceWidth, device(above)));
    // Target rectangles are in logical units, source rectangles in image pixels. With a top arrow
    // and a body 300 high, the widget is 329 high and the bands take 39 and 30: the 260 rows
    // between are four strips of 64 and one of 4.
    for (int y = above; y < height() - below; y += kLookMiddle) {
        const int rows = std::min(kLookMiddle, height() - below - y);
        p.drawImage(QRect(0, y, w, rows), look, QRect(0, device(above), deviceWidth, device(rows)));
    }
    p.drawImage(QRect(0, height() - below, w, below), look,
                QRect(0, device(lookHeight - below), deviceWidth, device(below)));
}

int PopoverFrame::lookBandAbove(const QMargins &m)
{
    // The margin, a corner, and the shadow's reach past it.
    return m.top() + int(std::ceil(kRadius)) + kShadow + 4;
}

int PopoverFrame::lookBandBelow(const QMargins &m)
{
    return m.bottom() + int(std::ceil(kRadius)) + kShadow + 4;
}

QImage PopoverFrame::drawnLook(int bodyHeight, qreal dpr) const
{
    // Drawn as the frame would be with that body height.
    const QRect body(bodyRect().topLeft(), QSize(m_bodySize.width(), bodyHeight));
    const QPainterPath path = outline(body);
    const QMargins m = bodyMargins();
    const QSize size = body.size() + QSize(m.left() + m.right(), m.top() + m.bottom());

    // The size comes from the body height passed in, not from m_bodySize, since the image may be
    // drawn shorter than the widget. With the pixel ratio set, the painter below works in logical
    // units.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow: a few widening, fading outlines under the body.
    for (int i = kShadow; i >= 1; i -= 2) {
        // Widths run 10, 8, 6, 4, 2 with alpha 2, 6, 11, 15, 19. The strokes overlap, so the
        // shadow is darkest next to the body.
        QColor shade(0, 0, 0, int(22.0 * (kShadow - i + 1) / kShadow));
        p.setPen(QPen(shade, i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path.translated(0, 2));
    }
    // The fill comes after the shadow strokes because half of each stroke falls inside the
    // outline.
    p.fillPath(path, m_background.value_or(defaultBackground()));
    p.setPen(QPen(QMColor::rgb255(0, 0, 0, 0.14), 1));
    p.drawPath(path);
    return image;
}

const QImage &PopoverFrame::look(qreal dpr)
{
    const QMargins m = bodyMargins();
    // The margins cancel out: without an arrow this is 30 + 30 + 64 - 10 - 10 = 104, and a top
    // arrow gives 39 + 30 + 64 - 19 - 10, again 104. The bands and one middle strip then fill the
    // image exactly.
    const int stretchedBody = lookBandAbove(m) + lookBandBelow(m) + kLookMiddle - m.top() - m.bottom();
    // Only rows of whole device pixels repeat exactly, and only a side
    // arrow breaks the rows between the bands.
    const bool sideArrow = m_arrowEdge == PopoverEdge::Left || m_arrowEdge == PopoverEdge::Right;
    // At a ratio of 1.5 a band of 39 rows would end at 58.5 device pixels, so fractional ratios
    // get an image of the body's real height.
    const bool stretch = !sideArrow && dpr == std::floor(dpr) && m_bodySize.height() >= stretchedBody;
    const LookKey key{m_bodySize.width(),
                      stretch ? -1 : m_bodySize.height(),
                      m_arrowEdge,
                      m_arrowOffset,
                      m_background.value_or(defaultBackground()).rgba(),
                      dpr};
    if (!(key == m_lookKey) || m_look.isNull()) {
        m_look = drawnLook(stretch ? stretchedBody : m_bodySize.height(), dpr);
        m_lookKey = key;
    }
    return m_look;
}
