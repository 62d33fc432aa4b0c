/*
 * Draws a row of equal segments and turns pointer and keyboard input into one selection. Segment
 * positions come from m_itemWidth, which setItems derives from the present width and sizeToFit
 * from the titles; hit testing and painting share it, so both agree on the edges. Press, move and
 * release track m_enteredItem, the keys move m_keyItem, and both routes end in choose(), which
 * changes the selection and calls the block. pressedItem() picks which of the two shows pressed,
 * the pointer's going first.
 */
#include "uikit/controls/QMSegmentView.h"

#include "uikit/controls/ControlPainting.h"
#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

QMSegmentView::QMSegmentView(QWidget *parent) : QWidget(parent), m_font(QMFont::SFUIDisplayRegular14())
{
    setObjectName(QStringLiteral("segmentView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // A click does not take the focus, so the keyboard's pressed look does not appear after mouse
    // use.
    setFocusPolicy(Qt::TabFocus);
}

void QMSegmentView::setItems(const QStringList &items)
{
    m_items = items;
    // Taken from the width at this moment: a later resize leaves it alone until setItems or
    // sizeToFit runs again.
    m_itemWidth = m_items.isEmpty() ? 0 : width() / qreal(m_items.size());
    update();
}

void QMSegmentView::sizeToFit()
{
    const QFontMetricsF fm(m_font);
    qreal widest = 0;
    for (const QString &item : m_items)
        widest = std::max(widest, fm.horizontalAdvance(item) + 2 * kTextIndent);
    widest = std::ceil(widest);
    const int count = int(m_items.size());
    // Four titles whose widest cell is 81 would need 324, so the cells shrink to 75 and long
    // titles are elided when painted. Without items the test is 0 > 300, which also keeps the
    // division from a zero count.
    if (count * widest > kMaxWidth)
        widest = kMaxWidth / count;
    m_itemWidth = widest;
    resize(int(std::ceil(count * m_itemWidth)), height() > 0 ? height() : sizeHint().height());
    // sizeHint depends on m_itemWidth, so a layout must ask for it again.
    updateGeometry();
    update();
}

QSize QMSegmentView::sizeHint() const { return {int(std::ceil(m_items.size() * m_itemWidth)), 26}; }

int QMSegmentView::segmentAt(qreal x) const
{
    // The cast below truncates towards zero, so without the x < 0 test -0.5 would hit segment 0.
    if (m_items.isEmpty() || m_itemWidth <= 0 || x < 0)
        return -1;
    // An inner edge belongs to the segment on its right: with four cells of 75, 150 gives 2, while
    // 300 gives 4 and falls through to the last segment, 3.
    const int index = int(x / m_itemWidth);
    if (index < int(m_items.size()))
        return index;
    // The right edge itself still belongs to the last segment.
    return x <= m_items.size() * m_itemWidth ? int(m_items.size()) - 1 : -1;
}

QRectF QMSegmentView::cellRect(int index) const { return {index * m_itemWidth, 0, m_itemWidth, qreal(height())}; }

QRectF QMSegmentView::seperatorRect(int index) const
{
    // Rounded to a whole pixel because cell widths can be fractions: cells of 42.86 put the first
    // line at 43. One pixel stays free above and below for the frame.
    return {std::round((index + 1) * m_itemWidth), 1, 1, qreal(height() - 2)};
}

void QMSegmentView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath body = ControlPainting::bodyPath(rect());
    ControlPainting::paintBody(p, body);
    const int count = int(m_items.size());
    const int pressed = pressedItem();
    for (int i = 0; i < count; ++i) {
        if (i == pressed) {
            int corners = 0;
            if (i == 0)
                corners |= MYBezierPath::MinXMinY | MYBezierPath::MinXMaxY;
            else if (i == count - 1)
                corners |= MYBezierPath::MaxXMinY | MYBezierPath::MaxXMaxY;
            // The line after the previous segment lies on this cell's first pixel and is already
            // drawn; starting one pixel later keeps the pressed fill off it.
            const QRectF cell = cellRect(i).adjusted(1, 0, 0, 0);
            ControlPainting::paintPressed(
                p, MYBezierPath::bezierPathWithRoundedRect(cell, corners, {ControlPainting::kRadius, ControlPainting::kRadius}));
        }
        const QFontMetricsF fm(m_font);
        const qreal h = fm.height() + 4;
        const QRectF title(i * m_itemWidth + kTextIndent, (height() - h) / 2, m_itemWidth - 2 * kTextIndent, h);
        p.setFont(m_font);
        p.setPen(i == m_selectedIndex ? QMColor::controlButtonSelectText() : QMColor::controlButtonText());
        p.drawText(title, Qt::AlignCenter, fm.elidedText(m_items[i], Qt::ElideRight, title.width()));
        if (i < count - 1)
            ControlPainting::paintDivider(p, seperatorRect(i));
    }
    // The frame comes last so that pressed fills and dividers do not cover it.
    ControlPainting::paintBorder(p, body);
}

void QMSegmentView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Set even when no segment is under the pointer: the press is then tracked with -1, and
    // sliding onto a segment presses it.
    m_highlighted = true;
    m_enteredItem = segmentAt(event->position().x());
    update();
}

void QMSegmentView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_highlighted)
        return;
    const QPointF pos = event->position();
    const bool inside = pos.x() >= 0 && pos.x() <= width() && pos.y() >= 0 && pos.y() <= height();
    // Leaving the control gives -1, so a release outside chooses nothing; coming back presses the
    // segment again.
    const int entered = inside ? segmentAt(pos.x()) : -1;
    if (entered != m_enteredItem) {
        m_enteredItem = entered;
        update();
    }
}

void QMSegmentView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_highlighted)
        return;
    // The pointer at release decides.
    mouseMoveEvent(event);
    const int entered = m_enteredItem;
    // The press ends before choose() runs, so the block already finds the control at rest.
    m_highlighted = false;
    m_enteredItem = -1;
    update();
    choose(entered);
}

void QMSegmentView::choose(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    if (index == m_selectedIndex) {
        if (!m_haveNotSelect)
            return;
        // Clicking selected segment 2 again clears it, and the block receives -1.
        m_selectedIndex = -1;
    } else {
        m_selectedIndex = index;
    }
    update();
    // Called after the index is stored, so the block can read selectedIndex(). It is not called
    // for an index out of range or a click that changes nothing.
    if (m_selectBlock)
        m_selectBlock(m_selectedIndex);
}

int QMSegmentView::pressedItem() const
{
    if (m_highlighted)
        return m_enteredItem;
    return hasFocus() ? m_keyItem : -1;
}

void QMSegmentView::keyPressEvent(QKeyEvent *event)
{
    const int count = int(m_items.size());
    // The keypad's Enter and arrows carry KeypadModifier, so that one is let through; Shift, Ctrl
    // and the like leave the key to the base class.
    if (count == 0 || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        // Stops at the ends without wrapping, and moves the pressed look without touching the
        // selection.
        m_keyItem = std::clamp(m_keyItem + step, 0, count - 1);
        update();
        break;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key would otherwise switch the selection on and off when haveNotSelect is set.
        if (!event->isAutoRepeat())
            choose(m_keyItem);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void QMSegmentView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The keyboard starts on the chosen segment, or the first.
    m_keyItem = m_selectedIndex >= 0 ? m_selectedIndex : 0;
    update();
}

void QMSegmentView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // pressedItem() depends on the focus, so the keyboard's pressed look must be painted away.
    update();
}
