/*
 * Draws a bar of equally wide titled segments and lets the user pick one by mouse or arrow keys.
 * m_segmentWidth is the shared measure: painting, the segment rectangles and the mouse hit test
 * all use it. setItems() derives it from the widget's current width, sizeToFit() from the widest
 * title. A new choice is stored first and then reported to the delegate, whether it comes from a
 * click, a key or setSelectSegment().
 */
#include "calendar/CalendarSegment.h"

#include "uikit/controls/ControlPainting.h"
#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

CalendarSegment::CalendarSegment(QWidget *parent)
    : QWidget(parent), m_fontText(QMFont::SFUIDisplayRegular14()), m_colorText(QMColor::controlButtonText()),
      m_colorSelectText(QMColor::controlButtonSelectText())
{
    setObjectName(QStringLiteral("calendarSegment"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Tab gives the control the focus for its arrow keys; a click does not.
    setFocusPolicy(Qt::TabFocus);
}

void CalendarSegment::setItems(const QStringList &items)
{
    m_items = items;
    m_segmentWidth = m_items.isEmpty() ? 0 : width() / qreal(m_items.size());
    update();
}

// An index past the end or equal to the current one is ignored, so the delegate hears of changes
// only. The index is stored before the call, so a delegate that sets the same index again returns
// at once.
void CalendarSegment::setSelectSegment(int index)
{
    if (index >= int(m_items.size()) || index == m_selectItemIndex)
        return;
    m_selectItemIndex = index;
    // The delegate may delete this widget during the call; the guard keeps update() from running
    // on a destroyed object.
    QPointer<CalendarSegment> self(this);
    if (CalendarSegmentDelegate *d = m_delegate.get())
        d->segmentController(this, index);
    if (self)
        update();
}

void CalendarSegment::setFontText(const QFont &font)
{
    m_fontText = font;
    update();
}

void CalendarSegment::setColorText(const QColor &color)
{
    m_colorText = color;
    update();
}

void CalendarSegment::setColorSelectText(const QColor &color)
{
    m_colorSelectText = color;
    update();
}

// Measures with the current items and font, so call it again after changing either.
void CalendarSegment::sizeToFit()
{
    if (m_items.isEmpty())
        return;
    const QFontMetricsF metrics(m_fontText);
    qreal widest = 0;
    for (const QString &item : m_items)
        widest = std::max(widest, metrics.horizontalAdvance(item));
    const int count = int(m_items.size());
    m_segmentWidth = widest + 2 * kTextIndent;
    // Above the limit the segments share kMaxWidth equally, and paintEvent() shortens titles that
    // no longer fit.
    if (count * m_segmentWidth > kMaxWidth)
        m_segmentWidth = kMaxWidth / count;
    // Rounded up so that the last segment is not cut: a total of 240.4 gives a width of 241.
    setFixedWidth(int(std::ceil(count * m_segmentWidth)));
    if (height() <= 0)
        resize(width(), sizeHint().height());
    update();
}

QSize CalendarSegment::sizeHint() const
{
    return {int(std::ceil(m_items.size() * m_segmentWidth)), 26};
}

QRectF CalendarSegment::segmentRect(int index) const
{
    return {index * m_segmentWidth, 0, m_segmentWidth, qreal(height())};
}

QRectF CalendarSegment::titleRect(int index) const
{
    const qreal h = QFontMetricsF(m_fontText).height() + 4;
    const qreal left = index * m_segmentWidth + kTextIndent;
    const qreal right = (index + 1) * m_segmentWidth - kTextIndent;
    // A segment narrower than its two indents gives a width of 0, not a negative one.
    return {left, (height() - h) / 2, std::max<qreal>(0, right - left), h};
}

QRectF CalendarSegment::seperatorRect(int index) const
{
    return {(index + 1) * m_segmentWidth, 1, 1, qreal(height() - 2)};
}

void CalendarSegment::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath body = ControlPainting::bodyPath(rect());
    ControlPainting::paintBody(p, body);
    const int count = int(m_items.size());
    const QFontMetricsF metrics(m_fontText);
    p.setFont(m_fontText);
    for (int i = 0; i < count; ++i) {
        if (m_pressed && i == m_pressedSegment) {
            // Only the outer corners of the end segments are rounded; a single segment is both
            // first and last and gets all four.
            int corners = 0;
            if (i == 0)
                corners |= MYBezierPath::MinXMinY | MYBezierPath::MinXMaxY;
            if (i == count - 1)
                corners |= MYBezierPath::MaxXMinY | MYBezierPath::MaxXMaxY;
            // Starts one point in, leaving free the divider that seperatorRect() puts at the
            // segment's left edge.
            const QRectF part = segmentRect(i).adjusted(1, 0, 0, 0);
            p.save();
            p.setClipPath(body);
            ControlPainting::paintPressed(
                p, MYBezierPath::bezierPathWithRoundedRect(
                       part, corners, {ControlPainting::kRadius, ControlPainting::kRadius}));
            p.restore();
        }
        const QRectF title = titleRect(i);
        p.setPen(i == m_selectItemIndex ? m_colorSelectText : m_colorText);
        p.drawText(title, Qt::AlignCenter, metrics.elidedText(m_items[i], Qt::ElideRight, title.width()));
        if (i < count - 1)
            ControlPainting::paintDivider(p, seperatorRect(i));
    }
    ControlPainting::paintBorder(p, body);
}

void CalendarSegment::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // With segments 80 wide, x = 170 gives 170 / 80 = 2. In the rounded-up strip at the right edge
    // the result can equal the item count, which the release handler refuses.
    m_pressedSegment = m_segmentWidth > 0 ? int(event->position().x() / m_segmentWidth) : -1;
    update();
}

void CalendarSegment::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF pos = event->position();
    const bool inside = pos.x() >= 0 && pos.x() <= width() && pos.y() >= 0 && pos.y() <= height();
    // The pressed segment follows the pointer, so releasing over another segment picks that one,
    // and releasing outside (-1) picks none.
    const int segment = inside && m_segmentWidth > 0 ? int(pos.x() / m_segmentWidth) : -1;
    if (segment != m_pressedSegment) {
        m_pressedSegment = segment;
        update();
    }
}

void CalendarSegment::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    const int segment = m_pressedSegment;
    // The press is cleared before the delegate runs, so a repaint during the call no longer shows
    // it.
    m_pressed = false;
    m_pressedSegment = -1;
    QPointer<CalendarSegment> self(this);
    if (segment >= 0 && segment < int(m_items.size()) && segment != m_selectItemIndex) {
        m_selectItemIndex = segment;
        if (CalendarSegmentDelegate *d = m_delegate.get())
            d->segmentController(this, segment);
    }
    if (self)
        update();
}

void CalendarSegment::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Arrow keys may carry the keypad modifier, so it is let through; with other modifiers the key
    // goes to the base class.
    if (!step || (event->modifiers() & ~Qt::KeypadModifier) || m_items.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Stops at the ends without wrapping: with three items and 2 selected, Right gives 3, clamped
    // back to 2, and nothing is reported.
    const int to = std::clamp(m_selectItemIndex + step, 0, int(m_items.size()) - 1);
    if (to != m_selectItemIndex)
        setSelectSegment(to);
}
