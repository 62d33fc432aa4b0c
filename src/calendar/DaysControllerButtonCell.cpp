/*
 * Holds the look and state of one cell and draws it when the control asks. Setters that change the
 * look ask the parent to repaint, since the cell has no paint event of its own. The exact
 * fractional frame serves hit tests and drawing, while the widget's geometry is a rounded copy of
 * it.
 */
#include "calendar/DaysControllerButtonCell.h"

#include "uikit/controls/ControlPainting.h"
#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

DaysControllerButtonCell::DaysControllerButtonCell(QWidget *parent) : QWidget(parent)
{
    // The control takes every mouse event and paints its cells itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DaysControllerButtonCell::redraw()
{
    // Updating the cell itself would show nothing new, as its pixels are drawn by the parent.
    if (parentWidget())
        parentWidget()->update();
}

void DaysControllerButtonCell::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    redraw();
}

void DaysControllerButtonCell::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    redraw();
}

void DaysControllerButtonCell::setBackgraunImage(const QPixmap &image)
{
    m_backgraunImage = image;
    redraw();
}

QFont DaysControllerButtonCell::font() const
{
    // The default applies until setFont() is called; titleRect() and paintCell() both read it
    // here, so measuring and drawing agree.
    return m_font.value_or(QMFont::SFUIDisplayRegular14());
}

void DaysControllerButtonCell::setFont(const QFont &font)
{
    m_font = font;
    redraw();
}

QColor DaysControllerButtonCell::fontColor() const
{
    return m_fontColor.value_or(QMColor::controlButtonText());
}

void DaysControllerButtonCell::setFontColor(const QColor &color)
{
    m_fontColor = color;
    redraw();
}

void DaysControllerButtonCell::setAlignment(int alignment)
{
    m_alignment = alignment;
    redraw();
}

void DaysControllerButtonCell::setCellFrame(const QRectF &frame)
{
    m_frame = frame;
    // The edges are rounded, not the width, so neighbours meet without a gap or overlap: at a
    // control width of 200 the cells span 0 to 36, 36 to 164 and 164 to 200.
    const int left = int(std::round(frame.left()));
    const int right = int(std::round(frame.right()));
    setGeometry(left, int(std::round(frame.top())), right - left, int(std::round(frame.height())));
}

bool DaysControllerButtonCell::containsPoint(const QPointF &point) const
{
    // With the right and bottom edges left out, a point on the edge between two cells belongs to
    // one of them only.
    return point.x() >= m_frame.left() && point.x() < m_frame.right() && point.y() >= m_frame.top() &&
           point.y() < m_frame.bottom();
}

QRectF DaysControllerButtonCell::titleRect() const
{
    const QFontMetricsF metrics(font());
    const qreal w = m_frame.width();
    const qreal h = m_frame.height();
    const qreal titleWidth = metrics.horizontalAdvance(m_title);
    const qreal titleHeight = metrics.height();
    // Left, and any value that is not a known alignment, keeps this inset of 15; Right uses the
    // same inset from the other side.
    qreal x = 15;
    if (m_alignment == Center)
        x = w / 2 - titleWidth / 2;
    else if (m_alignment == Right)
        x = w - titleWidth - 15;
    // The title sits one point above the middle: a height of 26 and a text height of 17 give a y
    // of 3.5.
    return {x, h / 2 - titleHeight / 2 - 1, titleWidth, titleHeight};
}

QRectF DaysControllerButtonCell::imageRect() const
{
    // The arrow is drawn at 5 by 9 whatever the pixmap's size; in a cell of 35.52 by 26 it starts
    // at 15.26, 8.5.
    return {(m_frame.width() - 5) / 2, (m_frame.height() - 9) / 2, 5, 9};
}

void DaysControllerButtonCell::paintCell(QPainter &p) const
{
    const QRectF bounds(0, 0, m_frame.width(), m_frame.height());
    if (m_selected) {
        // Only the outer corners are rounded: the left pair for a negative number, the right pair
        // for a positive one, none for 0.
        int corners = 0;
        if (m_number < 0)
            corners = MYBezierPath::MinXMinY | MYBezierPath::MinXMaxY;
        else if (m_number > 0)
            corners = MYBezierPath::MaxXMinY | MYBezierPath::MaxXMaxY;
        // One point is left free on each side of the pressed shape.
        const QRectF shrunk = bounds.adjusted(1, 1, -1, -1);
        p.save();
        ControlPainting::paintPressed(
            p, MYBezierPath::bezierPathWithRoundedRect(shrunk, corners,
                                                       {ControlPainting::kRadius, ControlPainting::kRadius}));
        // This tint covers the full bounds, square corners included, and relies on the control's
        // clip to stay inside the body.
        p.fillRect(bounds, QMColor::controlUpperSelect());
        p.restore();
    }
    // Title and image come after the pressed state, so that it does not cover them.
    if (!m_title.isEmpty()) {
        p.setFont(font());
        p.setPen(fontColor());
        p.drawText(titleRect(), Qt::AlignLeft | Qt::AlignTop, m_title);
    }
    if (!m_backgraunImage.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(imageRect(), m_backgraunImage, QRectF(m_backgraunImage.rect()));
        p.restore();
    }
}
