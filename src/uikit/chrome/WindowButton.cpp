/*
 * Paints one round title bar button: a coloured or grey circle with a rim, and over it a symbol
 * while the pointer is on the group. Inside a StandartWindowButtonsView the hover comes from that
 * parent, so pointing at one button shows the symbols of all of them.
 */
#include "uikit/chrome/WindowButton.h"

#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/style/QMColor.h"

#include <QPainter>

WindowButton::WindowButton(Kind kind, QWidget *parent) : QAbstractButton(parent), m_kind(kind)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
}

bool WindowButton::groupHovered() const
{
    // The group's view answers whether the pointer is over the group.
    if (auto *group = qobject_cast<const StandartWindowButtonsView *>(parentWidget()))
        return group->mouseInGroup();
    // Under another parent the button knows only its own hover.
    return underMouse();
}

void WindowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = groupHovered();
    // Hovering colours the buttons of an inactive window too; a disabled button stays grey.
    const bool lit = isEnabled() && (window()->isActiveWindow() || hovered);

    QColor fill, rim, symbol;
    switch (m_kind) {
    case Kind::Close:
        fill = QMColor::rgb255(255, 95, 87);
        rim = QMColor::rgb255(226, 70, 63);
        symbol = QMColor::rgb255(77, 0, 0);
        break;
    case Kind::Minimize:
        fill = QMColor::rgb255(254, 188, 46);
        rim = QMColor::rgb255(223, 158, 35);
        symbol = QMColor::rgb255(153, 87, 0);
        break;
    case Kind::Zoom:
        fill = QMColor::rgb255(40, 200, 64);
        rim = QMColor::rgb255(29, 173, 43);
        symbol = QMColor::rgb255(0, 100, 0);
        break;
    }
    if (!lit) {
        fill = QMColor::rgb255(206, 206, 208);
        rim = QMColor::rgb255(186, 186, 189);
    }
    if (isDown())
        fill = fill.darker(118);

    // The one-pixel pen reaches half a pixel outside the circle, so an inset of 1.5 leaves a clear
    // pixel on each side.
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(rim, 1));
    p.setBrush(fill);
    p.drawEllipse(circle);

    if (!(hovered && isEnabled()))
        return;
    const QPointF c = circle.center();
    p.setPen(QPen(symbol, 1.2, Qt::SolidLine, Qt::RoundCap));
    const qreal d = 2.6;
    switch (m_kind) {
    case Kind::Close:
        p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
        break;
    case Kind::Minimize:
        p.drawLine(c + QPointF(-3.2, 0), c + QPointF(3.2, 0));
        break;
    case Kind::Zoom: {
        // Two small triangles pointing away from each other.
        p.setPen(Qt::NoPen);
        p.setBrush(symbol);
        // Right-angled triangles with legs of 4, each the other turned half round the centre;
        // their long sides face each other across a diagonal gap.
        QPolygonF upper{c + QPointF(-2.8, 1.2), c + QPointF(-2.8, -2.8), c + QPointF(1.2, -2.8)};
        QPolygonF lower{c + QPointF(2.8, -1.2), c + QPointF(2.8, 2.8), c + QPointF(-1.2, 2.8)};
        p.drawPolygon(upper);
        p.drawPolygon(lower);
        break;
    }
    }
}
