#include "uikit/popover/PopoverFrame.h"

#include "uikit/style/QMColor.h"

#include <QPainter>
#include <QPainterPath>

PopoverFrame::PopoverFrame(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PopoverFrame::setContentWidget(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->setGeometry(bodyRect());
        m_content->show();
    }
}

void PopoverFrame::setBodySize(const QSize &size)
{
    m_bodySize = size.expandedTo(QSize(1, 1));
    updateGeometry();
    resize(sizeHint());
    if (m_content)
        m_content->setGeometry(bodyRect());
    update();
}

void PopoverFrame::setArrow(std::optional<PopoverEdge> popoverEdge, int offset)
{
    m_arrowEdge = popoverEdge;
    m_arrowOffset = offset;
    updateGeometry();
    resize(sizeHint());
    if (m_content)
        m_content->setGeometry(bodyRect());
    update();
}

void PopoverFrame::setBackgroundColor(const std::optional<QColor> &color)
{
    m_background = color;
    update();
}

QColor PopoverFrame::defaultBackground() { return QMColor::rgb255(251, 251, 251); }

QMargins PopoverFrame::bodyMargins() const
{
    QMargins m(kShadow, kShadow, kShadow, kShadow);
    if (!m_arrowEdge)
        return m;
    // The popover sits below its anchor: the arrow is on the body's top.
    switch (*m_arrowEdge) {
    case PopoverEdge::Below:
        m.setTop(m.top() + kArrowHeight);
        break;
    case PopoverEdge::Above:
        m.setBottom(m.bottom() + kArrowHeight);
        break;
    case PopoverEdge::Right:
        m.setLeft(m.left() + kArrowHeight);
        break;
    case PopoverEdge::Left:
        m.setRight(m.right() + kArrowHeight);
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
    if (m_content)
        m_content->setGeometry(bodyRect());
}

QPainterPath PopoverFrame::outline() const
{
    const QRectF body = QRectF(bodyRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    if (!m_arrowEdge)
        return path;
    // The arrow's tip, kept clear of the rounded corners.
    const qreal half = kArrowWidth / 2.0;
    const bool horizontal = *m_arrowEdge == PopoverEdge::Below || *m_arrowEdge == PopoverEdge::Above;
    const qreal span = horizontal ? body.width() : body.height();
    const qreal along = std::clamp<qreal>(m_arrowOffset, kRadius + half, span - kRadius - half);
    QPolygonF arrow;
    switch (*m_arrowEdge) {
    case PopoverEdge::Below:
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
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline();
    // A soft shadow: a few widening, fading outlines under the body.
    for (int i = kShadow; i >= 1; i -= 2) {
        QColor shade(0, 0, 0, int(22.0 * (kShadow - i + 1) / kShadow));
        p.setPen(QPen(shade, i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path.translated(0, 2));
    }
    p.fillPath(path, m_background.value_or(defaultBackground()));
    p.setPen(QPen(QMColor::rgb255(0, 0, 0, 0.14), 1));
    p.drawPath(path);
}
